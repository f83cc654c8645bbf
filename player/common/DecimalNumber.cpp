/*
 * Reads a number from the start of a text by moving an index over sign, digits, fraction and
 * exponent. The fraction and the exponent are scanned ahead with a second index, and the first
 * moves only once that part proves complete. The whole-text test trims and checks that the prefix
 * reaches the end.
 */
#include "player/common/DecimalNumber.h"

#include "player/common/TrimSpaces.h"

namespace common {

qsizetype numberPrefixLength(const QString &text)
{
    const auto isDigit = [&](qsizetype i) {
        return i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
    };
    const auto isSign = [&](qsizetype i) {
        return i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'));
    };
    qsizetype i = 0;
    if (isSign(i))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        // "5." and ".5" both give 2, but "." alone leaves i at the point and ends as 0.
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (isDigit(j)) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        // "1e+" gives 1: i still stands at the marker when no digit follows the sign.
        qsizetype j = i + 1;
        if (isSign(j))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    return i;
}

bool isDecimalNumber(const QString &text)
{
    const QString trimmed = trimSpaces(text);
    const qsizetype length = numberPrefixLength(trimmed);
    return length > 0 && length == trimmed.size();
}

} // namespace common
