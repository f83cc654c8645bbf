// The M3U reader on arbitrary bytes, as UTF-8 (.m3u8) and in two one-byte encodings (.m3u in such a
// locale; the first input byte picks): every path absolute (or a station's address), none holding
// a NUL, and each one saved to an .m3u8 and read back unchanged.
#include "fuzz/PlaylistChecks.h"
#include "player/common/FileKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QByteArray codesets[] = {"UTF-8", "ISO-8859-1", "CP1252"};
    const QByteArray &codeset = codesets[data[0] % 3];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QStringList paths = playlist_formats::ReadM3u(bytes, fuzz::kPlaylistFolder, codeset);
    for (const QString &path : paths)
        if (!path.startsWith(QLatin1Char('/')) && !file_kinds::IsStreamUrl(path))
            __builtin_trap();
    fuzz::checkPlaylistPaths(playlist_formats::Format::M3u8, paths, [](const QByteArray &written) {
        return playlist_formats::ReadM3u(written, fuzz::kPlaylistFolder, "UTF-8");
    });
    return 0;
}
