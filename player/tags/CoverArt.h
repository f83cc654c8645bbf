#pragma once
// The picture the desktop's panels and lock screens show for a song: the front cover embedded in
// the file (a FLAC, Ogg or M4A file's own picture, an MP3 file's ID3v2 APIC frame), else a
// "cover.jpg" or "folder.jpg" beside it (any letter case; a regular file of at most
// owntags::MaxPictureBytes, never a device, a pipe or a link to one).
//
// An embedded picture is kept in the given cache folder as a small copy (at most MaxCoverSide
// pixels on its longer side, re-encoded as JPEG, or PNG when it has transparency), named by the
// SHA-1 of the embedded bytes, so every song of an album shares one file and a second look finds
// it there. A picture that does not decode is not offered. Reads the song file bounded, as the row
// readers do, and never writes it.
//
// The cache folder is the user's alone: made 0700, used only when it is a real folder (not a link)
// owned by the user. A file goes into it only as a new file created there and renamed into place,
// so a name planted in it (a link to another file) is replaced, never written through. The cache
// is bounded: beyond MaxCacheFiles files or MaxCacheBytes bytes the least recently used copies go
// (each look at a copy counts as a use).
//
// Any number of threads (and players) may call these at once: every write is a rename of a whole
// file.
#include <QString>

namespace coverart {

inline constexpr int MaxCoverSide = 1024;
inline constexpr int MaxCacheFiles = 300;
inline constexpr qint64 MaxCacheBytes = 48LL * 1024 * 1024;

// The local file that shows the song's cover, or empty when there is none (or the cache cannot be
// written and there is no picture beside the song).
QString CoverFile(const QString &songPath, const QString &cacheFolder);

// Removes the least recently used copies beyond the bounds, and what an interrupted write left;
// files of other names are left alone. Nothing when the folder is missing or not the user's.
void TrimCache(const QString &cacheFolder);

// The user's cache folder for these pictures (the desktop's cache folder, "quenlo/art" in it).
QString DefaultCacheFolder();

} // namespace coverart
