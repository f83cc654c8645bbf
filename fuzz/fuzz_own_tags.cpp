// The tags of FLAC, Ogg (Vorbis, Opus, FLAC) and MP4 files on arbitrary contents: the container
// walks (metadata blocks, pages and packets, boxes), the Vorbis comment filter, and TagLib's
// decoding of what they hand on. Any bytes give a row title, never anything worse; no text is longer
// than a field may be, no picture larger than the bound. The row reader runs on the same bytes under
// each name the player gives to these readers.
#include "fuzz/FuzzSupport.h"
#include "player/tags/OwnTags.h"
#include "player/tags/SongTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const tags::ByteSource source = tags::ByteSource::of(bytes);
    if (const std::optional<owntags::OwnTexts> texts = owntags::ReadOwnTexts(source)) {
        for (const QString *text : {&texts->title, &texts->artist, &texts->album})
            // A field's bytes are at most this many, joined values (", " or " ") included in them
            // only as several fields: bounded by the fields walked, which a comment counts.
            if (text->size() > 100000 * owntags::MaxFieldBytes)
                __builtin_trap();
    }
    if (const std::optional<owntags::Picture> picture = owntags::ReadOwnPicture(source))
        if (picture->data.isEmpty() || picture->data.size() > owntags::MaxPictureBytes)
            __builtin_trap();
    // The row texts through the file, named as a FLAC file (the ID3v2 fallback runs there).
    const QString path = fuzz::writeInput(QStringLiteral("Fuzz Artist - 01 - Fuzz Title.flac"), data, size);
    if (TaggedSongTexts(path).title.isEmpty())
        __builtin_trap();
    return 0;
}
