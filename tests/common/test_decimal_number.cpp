// The one number spelling: how much of a text reads as a number, and whether all of it does.
#include "player/common/DecimalNumber.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below. A row holds both answers because they can differ: a text can begin
// with a number without being one, as "12abc" does with 2 and false.
struct Case
{
    const char *text;
    qsizetype prefix;  // numberPrefixLength
    bool whole;        // isDecimalNumber
};

TEST(DecimalNumber, PrefixAndWholeText)
{
    // An exponent counts only once a digit follows it, so "2e+" stops at 1 while "1.E-2" runs to
    // 5. A mantissa needs a digit on at least one side of the point, so "." gives 0. Surrounding
    // spaces stop the prefix at 0 yet still pass the whole-text check, as " 03 " shows; a tab
    // passes neither.
    const Case cases[] = {
        {"", 0, false},          {"7", 1, true},          {"-2.5", 4, true},      {"+.5", 3, true},
        {"5.", 2, true},         {".", 0, false},         {"-", 0, false},        {"+.", 0, false},
        {"1e3", 3, true},        {"1.E-2", 5, true},      {"2e+", 1, false},      {"2e", 1, false},
        {"3e+x", 1, false},      {"12abc", 2, false},     {"1.2.3", 3, false},    {"0x10", 1, false},
        {" 03 ", 0, true},       {"  -1e3  ", 0, true},   {"\t7", 0, false},      {"7\t", 1, false},
        {"1,5", 1, false},       {"abc", 0, false},       {"--1", 0, false},      {"1e3e4", 3, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(common::numberPrefixLength(text), c.prefix) << '"' << c.text << '"';
        EXPECT_EQ(common::isDecimalNumber(text), c.whole) << '"' << c.text << '"';
    }
}

TEST(DecimalNumber, OnlyAsciiDigitsCount)
{
    // Arabic-Indic and full-width digits are digits to Unicode, not to this spelling.
    for (const char16_t digit : {u'\u0663', u'\uff13', u'\u00b2'}) {
        const QString text = QString(QChar(digit));
        EXPECT_EQ(common::numberPrefixLength(text), 0) << int(digit);
        EXPECT_FALSE(common::isDecimalNumber(text)) << int(digit);
        // A leading ASCII digit proves that the scan stops at the foreign digit instead of
        // rejecting the text.
        EXPECT_EQ(common::numberPrefixLength(QStringLiteral("1") + text), 1) << int(digit);
    }
}

TEST(DecimalNumber, ANulByteEndsTheNumber)
{
    // QString stores NULs as ordinary characters, so this text is four long and the prefix must
    // stop at 2.
    const QString padded = QStringLiteral("42") + QChar(0) + QChar(0);
    EXPECT_EQ(common::numberPrefixLength(padded), 2);
    EXPECT_FALSE(common::isDecimalNumber(padded));
}

} // namespace
