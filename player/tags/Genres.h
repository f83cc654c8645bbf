#pragma once
// The ID3v1 genre table. The names are kept as the tag format's users know them, spelling included.
#include <QString>

// All genre names, index order, joined by "|".
extern const char GenreList[];

// Number of entries in the table (indexes 0 .. GenreCount - 1).
inline constexpr int GenreCount = 148;

// The genre name for an ID3v1 genre byte; empty text for a byte outside the table.
QString GenreName(int index);
