#pragma once
// Making one playlist row from one path: the row-making of AddSong as a function of the path alone.
// It keeps no state between calls and shares nothing, so many can run at once on different threads
// (the tag reads of a big list run in parallel through RowReader).
#include "player/playlist/PlaylistModel.h"

#include <QString>

// The types the playlist accepts (the song kinds of common/FileKindTable.h): MP3, wave and MIDI by
// the last three characters of the name, no dot needed; FLAC, Ogg, Opus and M4A (Tagged: their
// texts come from their own tags) by their whole extension. A name holding a NUL is of no type.
// Which of them an add takes is the playlist's business (the option for the Tagged ones).
// A station's address (http or https) is a Stream: its row is made from the address alone.
enum class SongType { None, Mp3, WaveOrMidi, Tagged, Stream };
SongType SongTypeOf(const QString &name);

// The row for path: an MP3's title and artist from its tags (or, without one, from its name; see
// Mp3SongTexts for which tag wins, preferId3v2 being "Prefer ID3v2 tags"), a wave or MIDI file's
// title from its path with artist "Unknown", a FLAC, Ogg, Opus or M4A file's from its tags (or its
// name: TaggedSongTexts). The path must be of an accepted type. Reads the file
// afresh on every call.
PlaylistSong MakeSong(const QString &path, bool preferId3v2 = false);
// The album the song's tag names (the tag that names its row), or nothing; reads the file.
QString SongAlbum(const QString &path, bool preferId3v2 = false);
// A station's row before it has told its name: the address as the title, artist "Radio". The name
// it tells while it plays (StationSong) takes the title's place.
PlaylistSong StationRow(const QString &url);
PlaylistSong StationSong(const QString &url, const QString &station);
// The row from the path alone, as a wave or MIDI file's is made: no file is read.
PlaylistSong NamedSong(const QString &path);
// The row of a song whose file is not read yet: a wave or MIDI file's as it stays (NamedSong); a
// song with tags titled by its file name without the extension, no artist, until MakeSong reads it.
PlaylistSong UnreadSong(const QString &path);
