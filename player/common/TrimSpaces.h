#pragma once
// The program's one rule for trimming texts read from files (song tags, names, settings values).
#include <QString>

namespace common {

// Only the space character is trimmed, at both ends: tabs and NUL bytes are part of the text.
inline QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace common
