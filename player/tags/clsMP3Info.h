#pragma once
// The tag reader: for one audio file, its title, artist, album, year, comment and genre, taken from
// the ID3v1 tag (the last 128 bytes of an MP3 file) or, for an MP3 without one, from its path.
//
// One instance is meant to be reused for many files in a row (the playlist assigns thousands), so an
// assignment costs one open, one stat, one 128-byte read at the end and one close, and nothing else.
#include "player/tags/TagFields.h"

#include <QString>

class clsMP3Info {
public:
    // Stores the path and fills all six fields from the file. A path that does not name an existing
    // file (one holding a NUL byte never does), or that does not contain ".mp3", ".mp2" or ".mp1"
    // (any case), gives six empty fields.
    // A file that exists but cannot be read throws std::runtime_error naming the file; the fields are
    // then empty. Every assignment reads afresh, also for the same path.
    void setFilename(const QString &path);

    // The path last assigned, exactly as given.
    QString Filename() const { return m_filename; }

    // The fields, with spaces (only spaces) removed at both ends. They never touch the file.
    QString Title() const;
    QString Artist() const;
    QString Album() const;
    QString Year() const;
    QString Comment() const;
    QString Genre() const;

    // The name test: the path contains ".mp3", ".mp2" or ".mp1" anywhere, ignoring case. Whether the
    // file exists is learnt from opening it, which costs nothing extra. The tag editor asks it too:
    // a tag is only worth writing where this reader will read it back.
    static bool IsMP3File(const QString &path);

private:
    QString m_filename;
    TagFields m_fields;
};
