#pragma once
// The texts of an MP3 file's playlist row: title and artist (and the album, for whoever shows it),
// from the file's ID3v1 tag, its ID3v2 tag, or its name, in this order:
//   - the ID3v1 tag, when it has a title (its texts trimmed of spaces, as the ID3v1 reader gives
//     them);
//   - otherwise the ID3v2 tag, when it has a title (its texts exactly as the tag has them);
//   - otherwise what the names of the file and its folders give (TagsFromFilename, when there is no
//     ID3v1 tag), and the file name without its last four characters when that leaves the title
//     empty.
// With preferId3v2 the ID3v2 tag comes first, also when the ID3v1 tag has a title.
//
// A file that is missing, or cannot be read, is shown by its file name. Nothing is written.
//
// Pure and reentrant: it keeps no state between calls and shares none, so any number of threads
// may call it at once (the playlist reads tags on several).
#include <QString>

#include <optional>

struct SongTexts
{
    QString title;
    QString artist;
    QString album;
};

SongTexts Mp3SongTexts(const QString &path, bool preferId3v2);

// The ID3v2 tag's texts when, by the order above, they make the row; nothing when the ID3v1 tag's
// title comes first, when there is no ID3v2 title, or when the file cannot be read. The tag editor's
// refresh asks it, so a row that shows an ID3v2 title keeps it after an edit of the ID3v1 tag.
std::optional<SongTexts> Id3v2RowTexts(const QString &path, bool preferId3v2);

// The texts of a FLAC, Ogg (Vorbis, Opus or FLAC inside) or M4A file's row: from the file's own tag,
// else what its name gives, as for an untagged MP3 (TagsFromFilename, and the file name without its
// extension when that leaves the title empty). A file that is missing or cannot be read is shown by
// its name. Nothing is written. Pure and reentrant, as Mp3SongTexts.
SongTexts TaggedSongTexts(const QString &path);
