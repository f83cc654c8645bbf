#pragma once
// The tag writer: puts an ID3v1 tag (the last 128 bytes of the file) into a song file, over the
// file's existing tag or appended after its last byte.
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

// The characters of text that ISO-8859-1 has not (once accents written as separate marks are
// composed), each once, in the order they come: a save would write "?" in their place, so the tag
// editor refuses such a text rather than lose it.
QString CharactersOutsideLatin1(const QString &text);

// Writes record into the ID3v1 tag of the existing file at path. The bytes before the tag are never
// touched, and a file that already has a tag keeps its length, so saving again never adds a second
// tag. Fails with a description naming the file, and leaves the file as it was, when the file is
// missing (it is never created), its name holds a NUL byte, is not a regular file, cannot be opened
// for writing, or the write fails or comes up short.
common::Outcome<> WriteTag(const QString &path, const TagRecord &record);
