#pragma once
// The tag editor's texts into a song file's own tag, through TagLib:
//   - an MP3 file gets an ID3v2.4 tag in UTF-8 (made when it has none, else updated: only the
//     title, artist, album, date and comment frames change; pictures, other comments, user texts
//     and every other frame stay), and its ID3v1 tag as the ID3v1 writer writes it (Latin-1, "?"
//     for what that cannot hold, the same 128-byte layout, the genre byte kept);
//   - a FLAC, Ogg Vorbis, Opus or Ogg FLAC file its Vorbis comment (TITLE, ARTIST, ALBUM, DATE,
//     COMMENT or the DESCRIPTION it uses instead), an M4A file its MP4 items; every other field,
//     picture and item stays.
// An empty text removes its field. The kind is told by the bytes (an MP3 by its name, as the
// playlist tells one), so a FLAC named ".ogg" is saved as the FLAC it is.
//
// Saves go through EditThroughCopy: TagLib edits a copy beside the file through a stream whose
// every write is checked, the copy is read back and must show the texts saved, and only then it
// takes the file's place. A failure of any kind (a file TagLib cannot make sense of, a read-only
// file, a full disk, a size limit) leaves the file byte for byte as it was and says why.
#include "player/common/Outcome.h"

#include <QString>

#include <atomic>
#include <optional>

struct SongTagTexts
{
    QString title;
    QString artist;
    QString album;
    QString year;
    QString comment;
};

// Where a file keeps the tag the editor edits; None for a wave or MIDI file, and for a file whose
// bytes are none of these kinds.
enum class TagHome { None, Mp3, Flac, OggVorbis, OggOpus, OggFlac, Mp4 };

// Reads the first bytes of the file (not at all for a wave, MIDI or MP3 name); a file that cannot
// be read is None.
TagHome TagHomeOf(const QString &path);

// The five texts and the genre of the file's own tag as TagLib reads them (the ID3v2 tag of an
// MP3; its ID3v1 tag is read by clsMP3Info), or nothing when there is no such tag or TagLib
// cannot read the file. Reads only.
struct OwnTagTexts
{
    SongTagTexts texts;
    QString genre;
};
std::optional<OwnTagTexts> ReadOwnTagTexts(const QString &path, TagHome home);

// Saves `texts` into the file's tag as above. Blocks on the disk (run it beside the window's
// thread); `cancel`, when set meanwhile, ends it with the file as it was, unless the copy has
// already taken its place.
common::Outcome<> WriteSongTags(const QString &path, const SongTagTexts &texts,
                                const std::atomic<bool> *cancel = nullptr);
