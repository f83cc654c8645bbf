#pragma once
// A text as screen readers are given it. Tags pad their fields with NUL bytes, which the window
// never draws and which an accessibility bus cannot carry in a string; runs of white space read as
// one pause anyway. What goes over the bus is bounded as what is drawn is.
#include "player/common/TextBound.h"

#include <QString>

namespace common {

inline QString spokenText(const QString &text)
{
    QString spoken = text;
    spoken.replace(QChar(0), QLatin1Char(' '));
    return boundedText(spoken.simplified());
}

} // namespace common
