// The PLS reader on arbitrary bytes: every path absolute (or a station's address), none holding a
// NUL, and each one saved to a .pls and read back unchanged.
#include "fuzz/PlaylistChecks.h"
#include "player/common/FileKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList paths = playlist_formats::ReadPls(bytes, fuzz::kPlaylistFolder, "UTF-8");
    for (const QString &path : paths)
        if (!path.startsWith(QLatin1Char('/')) && !file_kinds::IsStreamUrl(path))
            __builtin_trap();
    fuzz::checkPlaylistPaths(playlist_formats::Format::Pls, paths, [](const QByteArray &written) {
        return playlist_formats::ReadPls(written, fuzz::kPlaylistFolder, "UTF-8");
    });
    return 0;
}
