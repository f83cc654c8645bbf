#pragma once
// How long a song file plays, as its headers tell it (TagLib's audio properties: the frame count of
// a FLAC, Ogg or M4A file, a wave file's data size, an MP3's Xing or VBRI frame or its bit rate and
// size), without decoding it; a MIDI file's from its events, through its tempo changes (see
// MidiFileCheck.h). Nothing for a file that cannot be read, or a damaged one.
// Pure and reentrant, as the tag reads are.
#include <QString>

#include <optional>

std::optional<qint64> SongLengthMs(const QString &path);
