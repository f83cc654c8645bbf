#pragma once
// What every playlist reader must give for any bytes at all, checked by the playlist fuzz targets:
// no path holding a NUL, and paths that the format's writer stores and its reader gives back
// unchanged (all but those the writer reports as left out, names with a line break).
#include "player/playlist/PlaylistFormats.h"

#include <QByteArray>
#include <QStringList>

namespace fuzz {

inline const QString kPlaylistFolder = QStringLiteral("/music/lists");

// The paths a writer can store: all but those holding a line break (a CR only, for .mpl files).
inline QStringList storable(playlist_formats::Format format, const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths) {
        const bool lineBreak = path.contains(QLatin1Char('\r'))
                               || (format != playlist_formats::Format::Mpl && path.contains(QLatin1Char('\n')));
        if (!lineBreak)
            kept << path;
    }
    return kept;
}

// Traps (a finding) unless the paths hold no NUL and come back through the format's writer and
// reader as they are.
inline void checkPlaylistPaths(playlist_formats::Format format, const QStringList &paths,
                               QStringList (*readBack)(const QByteArray &))
{
    for (const QString &path : paths)
        if (path.contains(QChar(u'\0')))
            __builtin_trap();
    const playlist_formats::Written written =
        playlist_formats::WritePlaylist(format, paths, kPlaylistFolder, "UTF-8");
    const QStringList kept = storable(format, paths);
    if (written.leftOut != paths.size() - kept.size())
        __builtin_trap();
    if (readBack(written.bytes) != kept)
        __builtin_trap();
}

} // namespace fuzz
