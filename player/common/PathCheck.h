#pragma once
// The one test every place that takes a path from outside (playlist files, drops, dialogs, the
// command line) and every place that opens one applies.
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
