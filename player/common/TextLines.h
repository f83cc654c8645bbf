#pragma once
// The program's one rule for cutting the text files it reads (playlist files, skin.ini) into lines.
//
// The player ends every line it writes with CR LF, and file names on this system may hold a line
// feed. So in a file that holds a CR anywhere, only CR LF and a lone CR end a line, and a lone LF
// is part of the line's text: a name with a line feed in it comes back whole. A file without any CR
// was written by another tool; there a LF ends a line.
#include <QByteArray>
#include <QList>

namespace common {

// The lines of `bytes`, without their endings. A last line without an ending counts like the
// others; the ending of the last line does not start another, empty one.
QList<QByteArray> splitLines(const QByteArray &bytes);

} // namespace common
