#pragma once
// Questions about file kinds, answered from the one table of FileKindTable.h.
#include "player/common/FileKindTable.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace file_kinds {

// Whether a name is the address of an internet radio station (kStreamSchemes, any letter case,
// something after the scheme). A stream's address is a song of Kind::Stream, whatever it ends in.
bool IsStreamUrl(QStringView name);
inline bool IsStream(Kind kind) { return kind == Kind::Stream; }

// The kind a name shows by its end (any letter case), or Stream for a station's address. A name holding a NUL is of no kind: the system
// would see only the part before it ("/music/notes.txt\0.mp3" is not an MP3).
Kind KindOf(QStringView name);

// The entry of the table for a kind other than None.
const FileKind &Entry(Kind kind);

inline bool IsSong(Kind kind) { return kind != Kind::None && Entry(kind).song; }
inline bool IsPlaylist(Kind kind) { return kind != Kind::None && !Entry(kind).song; }
inline bool IsSongName(QStringView name) { return IsSong(KindOf(name)); }
inline bool IsPlaylistName(QStringView name) { return IsPlaylist(KindOf(name)); }
// A song type taken only while "Play FLAC, Ogg, Opus and M4A files" is on.
inline bool IsByOption(Kind kind) { return IsSong(kind) && Entry(kind).byOption; }
// Whether an add of the playlist (a walk, a drop, the open dialog, another player's list) takes
// songs of the kind: the three first song types always, the others with moreFormats.
inline bool Takes(Kind kind, bool moreFormats) { return IsSong(kind) && (moreFormats || !Entry(kind).byOption); }

// Every MIME type of every kind, in the table's order, each once.
QStringList MimeTypes();

// The playlist's open dialog filter: one entry per song type (the types taken by the option under
// one entry, only with moreFormats), the playlist types (other players' lists under one entry),
// then "All Files (*.*)"; entries separated by ";;" as QFileDialog takes them.
QString OpenFilter(bool moreFormats = false);
// The save dialog's filter: the types the player writes.
QString SaveFilter();

} // namespace file_kinds
