#pragma once
// Making one playlist row from one path: the row-making of AddSong as a function of the path alone.
// It keeps no state between calls and shares nothing, so many can run at once on different threads
// (the tag reads of a big list run in parallel through RowReader).
#include "player/playlist/PlaylistModel.h"

#include <QString>

// The types the playlist accepts (the song kinds of common/FileKindTable.h): by the last three
// characters of the name, no dot needed. A name holding a NUL is of no type.
enum class SongType { None, Mp3, WaveOrMidi };
SongType SongTypeOf(const QString &name);

// The row for path: an MP3's title and artist from its tags (or, without one, from its name; see
// Mp3SongTexts for which tag wins, preferId3v2 being "Prefer ID3v2 tags"), a wave or MIDI file's
// title from its path with artist "Unknown". The path must be of an accepted type. Reads the file
// afresh on every call.
PlaylistSong MakeSong(const QString &path, bool preferId3v2 = false);
