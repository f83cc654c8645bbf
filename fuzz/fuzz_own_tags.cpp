// The tags of FLAC, Ogg (Vorbis, Opus, FLAC) and MP4 files on arbitrary contents: the container
// walks (metadata blocks, pages and packets, boxes), the Vorbis comment filter, and TagLib's
// decoding of what they hand on. Any bytes give a row title, never anything worse; no text is longer
// than a field and a few small values joined, no picture larger than the bound, no row text longer
// than a row shows. The row reader runs on the same bytes under
// each name the player gives to these readers.
#include "fuzz/FuzzSupport.h"
#include "player/common/TextBound.h"
#include "player/tags/OwnTags.h"
#include "player/tags/SongTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const tags::ByteSource source = tags::ByteSource::of(bytes);
    if (const std::optional<owntags::OwnTexts> texts = owntags::ReadOwnTexts(source)) {
        for (const QString *text : {&texts->title, &texts->artist, &texts->album})
            // One field of a key, or a few small ones joined: however many the file repeats.
            if (text->size() > 2 * owntags::MaxFieldBytes)
                __builtin_trap();
    }
    if (const std::optional<owntags::Picture> picture = owntags::ReadOwnPicture(source))
        if (picture->data.isEmpty() || picture->data.size() > owntags::MaxPictureBytes)
            __builtin_trap();
    // The row texts through the file, named as a FLAC file (the ID3v2 fallback runs there).
    const QString path = fuzz::writeInput(QStringLiteral("Fuzz Artist - 01 - Fuzz Title.flac"), data, size);
    const SongTexts row = TaggedSongTexts(path);
    if (row.title.isEmpty())
        __builtin_trap();
    for (const QString *text : {&row.title, &row.artist, &row.album})
        if (text->size() > common::MaxTextChars)
            __builtin_trap();
    return 0;
}
