#pragma once
// A tag field keeps the NUL bytes that pad it on disk (the reader hands a field over exactly as it
// is stored), but a NUL has no picture: Qt draws one as a box. Everything that puts a song's texts
// on screen draws them through this and leaves the stored text as it is. What is drawn is bounded
// too (texts may also come from playlist files and paths): a display connection breaks under a
// request for millions of glyphs.
#include "player/common/TextBound.h"

#include <QString>

inline QString DrawnText(QString text)
{
    text.remove(QChar(u'\0'));
    return common::boundedText(std::move(text));
}
