#pragma once
// Title, artist and sometimes album worked out from a song's path, for MP3 files that carry no tag.
// It follows common naming habits: "Some_Title", "(Artist) Title", "Artist - Album - 03 - Title",
// and when the file name alone gives no title, it treats the folders above as more " - " parts.
// Paths are POSIX paths; "/" is the only folder separator. Nothing here touches the file system.
#include "player/tags/TagFields.h"

#include <QString>

// The record for a path. Texts come back untrimmed, exactly as cut (e.g. "Artist " with the space that
// stood before a dash); Comment, Year and Genre are always empty, and Title may be empty.
TagFields TagsFromFilename(const QString &path);

// How many times separator occurs in text, counted as the pieces a split gives less one
// (non-overlapping, left to right); 0 for an empty text or separator.
int CountSeparators(const QString &text, const QString &separator);

// Folds the last folder name into the file name: "/Music/Artist/03 - Title.mp3" becomes
// "/Music/Artist - 03 - Title.mp3". The path must contain a "/".
QString JoinFolderName(const QString &path);
