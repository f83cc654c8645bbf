#pragma once
// The test every place that hands a path to the system (opening, writing, listing a file) applies.
// Paths from outside are refused for the same reason when they are read (LocalPath.h), and a name
// holding a NUL is of no file kind (FileKinds.h), so no such path gets into the playlist; these
// places hold on to the rule for every other way a path can reach them.
//
// The system calls see a path only up to its first NUL byte, so "/music/notes.txt\0.mp3" would pass
// every test made on the whole text (it ends in "mp3") and then read or write "/music/notes.txt".
// No file name can hold a NUL, so such a path never names a song and is refused outright.
#include <QString>

namespace common {

inline bool holdsNul(const QString &path)
{
    return path.contains(QChar(u'\0'));
}

} // namespace common
