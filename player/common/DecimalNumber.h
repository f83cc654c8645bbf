#pragma once
// The one spelling of a number the program accepts in text it reads (settings values, the numeric
// parts of file names): an optional sign, digits with an optional point and fraction (at least one
// digit in all), and an optional exponent. "7", "-2.5", ".5", "5.", "1e3", "+1.5E-2". ASCII digits
// only, no thousands separators, the same in every locale.
#include <QString>

namespace common {

// The length of the longest prefix of `text` that is such a number; 0 when none is. An exponent
// marker without digits after it is not part of the number ("1e" gives 1).
qsizetype numberPrefixLength(const QString &text);

// The whole text, once the spaces around it are trimmed, is such a number.
bool isDecimalNumber(const QString &text);

} // namespace common
