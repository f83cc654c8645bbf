/*
 * Turns a path or station address into one playlist row, with SongTypeOf deciding where the texts
 * come from: the file's tags, the address or the path itself. MakeSong takes the full route and
 * reads tags; UnreadSong gives the same row for wave, MIDI and stream entries, but only a
 * provisional one, named after the file, for songs with tags. SongAlbum repeats MakeSong's choice
 * of tag reader for the album alone.
 */
#include "player/playlist/SongRow.h"

#include "player/common/FileKinds.h"
#include "player/tags/SongTexts.h"

SongType SongTypeOf(const QString &name)
{
    switch (file_kinds::KindOf(name)) {
    case file_kinds::Kind::Mp3: return SongType::Mp3;
    case file_kinds::Kind::Wave:
    case file_kinds::Kind::Midi: return SongType::WaveOrMidi;
    case file_kinds::Kind::None: return SongType::None;
    case file_kinds::Kind::Stream: return SongType::Stream;
    // Any further kind that IsSong accepts becomes Tagged, so it needs no case of its own here.
    default: return file_kinds::IsSong(file_kinds::KindOf(name)) ? SongType::Tagged : SongType::None;
    }
}

PlaylistSong MakeSong(const QString &path, bool preferId3v2)
{
    const SongType type = SongTypeOf(path);
    if (type == SongType::Stream)
        return StationRow(path);
    // None lands here too, so a path of no accepted type gets a row without a tag read.
    if (type != SongType::Mp3 && type != SongType::Tagged)
        return NamedSong(path);
    // The tag layer keeps nothing between calls, so the threads that make rows at once share
    // nothing either.
    SongTexts texts = type == SongType::Mp3 ? Mp3SongTexts(path, preferId3v2) : TaggedSongTexts(path);
    return PlaylistSong{path, std::move(texts.title), std::move(texts.artist), std::move(texts.album)};
}

QString SongAlbum(const QString &path, bool preferId3v2)
{
    // An unreadable file has none.
    switch (SongTypeOf(path)) {
    case SongType::Mp3: return Mp3SongTexts(path, preferId3v2).album;
    case SongType::Tagged: return TaggedSongTexts(path).album;
    default: return {};
    }
}

PlaylistSong StationRow(const QString &url)
{
    return StationSong(url, {});
}

PlaylistSong StationSong(const QString &url, const QString &station)
{
    return PlaylistSong{url, station.isEmpty() ? url : station, QStringLiteral("Radio")};
}

PlaylistSong UnreadSong(const QString &path)
{
    if (SongTypeOf(path) == SongType::WaveOrMidi)
        return NamedSong(path);
    if (SongTypeOf(path) == SongType::Stream)
        return StationRow(path);
    const qsizetype p = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the name's first character: "/m/a.b/song" (p 7, dot 4) stays "song"
    // and "/m/.flac" (both 3) stays ".flac", while "/m/x.flac" gives "x".
    return PlaylistSong{path, dot > p ? path.mid(p, dot - p) : path.mid(p), {}};
}

PlaylistSong NamedSong(const QString &path)
{
    // The whole path without its last four characters; a name too short for that keeps the
    // whole file name.
    return PlaylistSong{path,
                        path.size() >= 4 ? path.left(path.size() - 4) : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1),
                        QStringLiteral("Unknown")};
}
