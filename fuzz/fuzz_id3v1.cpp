// The ID3v1 reader on arbitrary file contents: any bytes give six texts or a clean read error.
#include "fuzz/FuzzSupport.h"
#include "player/tags/clsMP3Info.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("input.mp3"), data, size);
    clsMP3Info info;
    try {
        info.setFilename(path);
    } catch (const std::runtime_error &) {
        return 0;
    }
    // Every field once, so that the trimming runs over whatever the tag held.
    const qsizetype total = info.Title().size() + info.Artist().size() + info.Album().size()
                          + info.Year().size() + info.Comment().size() + info.Genre().size();
    if (total < 0)
        __builtin_trap();
    return 0;
}
