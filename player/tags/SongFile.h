#pragma once
// Read-only access to a song file for the tag readers: one open, one stat, and reads at given
// places, with the errors sorted into "no such file" and "the file is there but cannot be read".
// The ID3v1 reader and the row texts share it, so both treat missing, special and unreadable files
// alike. Each object is used by one thread; separate objects may be used from many at once.
#include "player/tags/TagFields.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace songfile {

constexpr int Id3v1Size = 128;

// What opening found.
enum class Kind {
    Missing,  // no such file, a folder, or a path holding a NUL (which names no file)
    Special,  // there, but not a regular file (its size means nothing), or an unreadable file too
              // short for an ID3v1 tag: nothing is read from it
    Regular,  // a regular file, open for reading
};

class SongFile
{
public:
    // Opens path read-only and without waiting (a FIFO named like a song cannot hang the caller).
    // A file that exists but cannot be opened or stat'ed throws std::runtime_error naming the file,
    // except when it is too short to hold an ID3v1 tag or is no regular file (then it is Special:
    // nothing would be read from it anyway).
    explicit SongFile(const QString &path);
    ~SongFile();
    SongFile(const SongFile &) = delete;
    SongFile &operator=(const SongFile &) = delete;

    Kind kind() const { return kind_; }
    off_t size() const { return size_; }

    // Reads up to `count` bytes at `offset`; fewer only at the end of the file (or when it shrank
    // meanwhile). Throws std::runtime_error naming the file when the read fails.
    qsizetype readAt(off_t offset, char *into, qsizetype count) const;

    // The last 128 bytes when they are an ID3v1 tag (they begin with "TAG").
    bool readId3v1(char (&block)[Id3v1Size]) const;

private:
    QString path_;
    int fd_ = -1;
    Kind kind_ = Kind::Missing;
    off_t size_ = 0;
};

// The six fields of an ID3v1 block, untrimmed, each at its full width (NUL padding from other
// writers stays part of the text).
TagFields Id3v1Fields(const char (&block)[Id3v1Size]);

// One text field of the block (offset 3 title, 33 artist, 63 album; 30 bytes each), with spaces
// (only spaces) removed at both ends: what the ID3v1 reader's getters give for it, made in one step.
QString TrimmedId3v1Field(const char (&block)[Id3v1Size], int offset);
inline constexpr int Id3v1TitleAt = 3, Id3v1ArtistAt = 33, Id3v1AlbumAt = 63;

} // namespace songfile
