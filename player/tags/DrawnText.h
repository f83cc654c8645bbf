#pragma once
// A tag field keeps the NUL bytes that pad it on disk (the reader hands a field over exactly as it
// is stored), but a NUL has no picture: Qt draws one as a box. Everything that puts a song's texts
// on screen draws them through this and leaves the stored text as it is.
#include <QString>

inline QString DrawnText(QString text)
{
    text.remove(QChar(u'\0'));
    return text;
}
