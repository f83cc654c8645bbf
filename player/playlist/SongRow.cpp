#include "player/playlist/SongRow.h"

#include "player/tags/clsMP3Info.h"

#include <stdexcept>

namespace {

// Text of the given length from a 0-based start; a negative length (names too short for the
// arithmetic) takes everything from the start.
QString cut(const QString &text, qsizetype start, qsizetype length)
{
    return length < 0 ? text.mid(start) : text.mid(start, length);
}

} // namespace

SongType SongTypeOf(const QString &name)
{
    const QString type = name.right(3).toLower();
    if (type == QLatin1String("mp3"))
        return SongType::Mp3;
    if (type == QLatin1String("wav") || type == QLatin1String("mid"))
        return SongType::WaveOrMidi;
    return SongType::None;
}

PlaylistSong MakeSong(const QString &path)
{
    PlaylistSong song{path, {}, {}};
    const qsizetype p = path.lastIndexOf(QLatin1Char('/')) + 1;  // 1-based position of the last "/"
    if (SongTypeOf(path) == SongType::Mp3) {
        // A reader of its own for every call: one reader object costs nothing beside the file read,
        // and none is shared between the threads that make rows at once.
        clsMP3Info SongInfo;
        try {
            SongInfo.setFilename(path);
            song.title = SongInfo.Title();
            song.artist = SongInfo.Artist();
        } catch (const std::runtime_error &) {
            // A file that cannot be read is listed like a missing one: by its name. Playing it
            // later is the media engine's business.
            song.title.clear();
            song.artist.clear();
        }
        if (song.title.isEmpty())
            song.title = cut(path, p, path.size() - p - 4);  // the file name without ".mp3"
    } else {
        // The whole path without its last four characters; a name too short for that keeps the
        // whole file name.
        song.title = path.size() >= 4 ? path.left(path.size() - 4) : path.mid(p);
        song.artist = QStringLiteral("Unknown");
    }
    return song;
}
