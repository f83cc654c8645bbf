#pragma once
// The picture the desktop's panels and lock screens show for a song: the front cover embedded in
// the file (a FLAC, Ogg or M4A file's own picture, an MP3 file's ID3v2 APIC frame), else a
// "cover.jpg" or "folder.jpg" beside it (any letter case). An embedded picture is written once into
// the given cache folder, named by the SHA-1 of its bytes, so that every song of an album shares
// one file and a second look finds it there; a picture larger than owntags::MaxPictureBytes is left
// where it is. Reads the song file bounded, as the row readers do, and never writes it.
//
// Pure apart from the cache folder (written atomically, so threads and players that write the same
// picture at once leave one whole file): any number of threads may call it at once.
#include <QString>

namespace coverart {

// The local file that shows the song's cover, or empty when there is none (or the cache cannot be
// written and there is no picture beside the song).
QString CoverFile(const QString &songPath, const QString &cacheFolder);

// The user's cache folder for these pictures (the desktop's cache folder, "quenlo/art" in it).
QString DefaultCacheFolder();

} // namespace coverart
