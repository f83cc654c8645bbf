// The .mpl reader on arbitrary bytes: every line is a path, none holds a NUL, and what it gives is
// saved and read back unchanged.
#include "fuzz/PlaylistChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList paths = playlist_formats::ReadMpl(bytes);
    fuzz::checkPlaylistPaths(playlist_formats::Format::Mpl, paths,
                             [](const QByteArray &written) { return playlist_formats::ReadMpl(written); });
    return 0;
}
