// The row texts of an MP3 file on arbitrary file contents, which covers the ID3v2 layer (header and
// frame walk, TagLib's decoding), the ID3v1 tag and the names fallback: any bytes give a title, never
// anything worse, and no row text longer than a row shows. The bytes-only parse runs on the same
// input, and so does the cover lookup's picture reader (its frame walk, bounded inflating, TagLib's
// picture frames): no picture larger than the bound.
#include "fuzz/FuzzSupport.h"
#include "player/common/TextBound.h"
#include "player/tags/Id3v2Texts.h"
#include "player/tags/SongTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("Fuzz Artist - 01 - Fuzz Title.mp3"), data, size);
    for (bool prefer : {false, true}) {
        // There is always a title: the file name when nothing better is found.
        const SongTexts row = Mp3SongTexts(path, prefer);
        if (row.title.isEmpty() || row.title.size() > common::MaxTextChars || row.artist.size() > common::MaxTextChars)
            __builtin_trap();
    }
    const std::optional<Id3v2Texts> texts =
        id3v2::ParseId3v2(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // A compressed frame is inflated no further than an uncompressed one may reach, however far its
    // stream would go (zlib's greatest ratio is about 1,032 to 1).
    if (texts) {
        for (const QString *text : {&texts->title, &texts->artist, &texts->album})
            if (text->size() > id3v2::MaxTextFrameBytes)
                __builtin_trap();
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<owntags::Picture> picture = id3v2::ReadId3v2Picture(tags::ByteSource::of(bytes)))
        if (picture->data.isEmpty() || picture->data.size() > owntags::MaxPictureBytes)
            __builtin_trap();
    return 0;
}
