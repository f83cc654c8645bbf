#pragma once
// The ID3v1 tag writer: puts an ID3v1 tag (the last 128 bytes of the file) into a song file, over
// the file's existing tag or appended after its last byte. The tag editor saves through
// SongTagWriter, which writes an MP3's ID3v1 tag with it.
#include "player/common/Outcome.h"

#include <QString>

#include <cstdint>
#include <optional>

// What a save writes. Each text is cut to its field's width and padded with spaces; characters are
// written as one ISO-8859-1 byte each, "?" for a character outside it.
struct TagRecord {
    QString Title;    // 30
    QString Artist;   // 30
    QString Album;    // 30
    QString Year;     // 4
    QString Comment;  // 30
    // The genre byte. Without one a save keeps the genre of the file's existing tag, and a new tag
    // gets 255 ("no genre"), so an edit never changes a song's genre behind the user's back.
    std::optional<std::uint8_t> Genre;
};

// Writes record into the ID3v1 tag at the end of the open file `fd` (read and write): over the
// file's tag when its last 128 bytes are one, else appended. The bytes before the tag are never
// touched, and a file that already has a tag keeps its length, so saving again never adds a second
// tag. An ID3v1.1 track number stays while the new comment leaves it room. Fails, saying why (a
// short write: the disk full, a file-size limit), when the write fails or comes up short; the
// file may then hold part of a tag, so it is only ever called on a copy (EditThroughCopy).
common::Outcome<> PutId3v1Tag(int fd, const TagRecord &record);

// Writes record into the ID3v1 tag of the existing file at path, through a copy beside it
// (EditThroughCopy): the file is never created, and a failure (missing, not a regular file,
// read-only, the disk full, a size limit) leaves it byte for byte as it was, and says why.
common::Outcome<> WriteTag(const QString &path, const TagRecord &record);
