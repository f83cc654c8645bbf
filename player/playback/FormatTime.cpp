#include "player/playback/FormatTime.h"

#include <cmath>
#include <limits>

QString FormatTime(double seconds)
{
    // Lengths are whole seconds in 32 bits; anything beyond (or NaN) must not turn into UB.
    double whole = std::trunc(std::fabs(seconds));
    if (!(whole >= 0))
        whole = 0;
    const double cap = std::numeric_limits<int32_t>::max();
    const auto w = static_cast<int64_t>(whole > cap ? cap : whole);
    const int64_t minutes = w / 60;
    const int64_t secs = w % 60;
    return QString::number(minutes) + QLatin1Char(':') + (secs < 10 ? QStringLiteral("0") : QString())
           + QString::number(secs);
}

QString StatusWord(int mediaState)
{
    QString word;
    switch (mediaState) {
    case 0: word = QStringLiteral("Stopped"); break;
    case 1: word = QStringLiteral("Paused"); break;
    case 2: word = QStringLiteral("Playing"); break;
    case 6: word = QStringLiteral("No file selected"); break;
    default: return {};
    }
    return word.leftJustified(24, QLatin1Char(' '));
}

double RoundHalfEven(double x)
{
    // The default floating-point environment rounds to nearest, ties to even; nothing in the player
    // changes it.
    return std::nearbyint(x);
}

int32_t RoundToInt32(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = RoundHalfEven(x);
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}
