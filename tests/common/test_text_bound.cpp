// The one bound on a song's texts, as they are kept, drawn and spoken: a text is cut to its first
// MaxTextChars characters, never inside a surrogate pair; shorter texts stay as they are.
#include "player/common/SpokenText.h"
#include "player/common/TextBound.h"

#include <gtest/gtest.h>

namespace {

const QString kGuitar = QString::fromUtf8("\xF0\x9F\x8E\xB8");  // one character, two UTF-16 units
constexpr qsizetype Max = common::MaxTextChars;

TEST(TextBound, CutsLongTextsBetweenCharacters)
{
    const struct
    {
        const char *what;
        QString text;
        QString bounded;
    } cases[] = {
        {"empty", QString(), QString()},
        {"short", QStringLiteral("A Song"), QStringLiteral("A Song")},
        {"exactly the bound", QString(Max, QLatin1Char('x')), QString(Max, QLatin1Char('x'))},
        {"one more", QString(Max + 1, QLatin1Char('x')), QString(Max, QLatin1Char('x'))},
        {"a pair across the bound", QString(Max - 1, QLatin1Char('x')) + kGuitar, QString(Max - 1, QLatin1Char('x'))},
        {"a pair just inside", QString(Max - 2, QLatin1Char('x')) + kGuitar + QStringLiteral("yy"),
         QString(Max - 2, QLatin1Char('x')) + kGuitar},
        {"millions", kGuitar.repeated(3'000'000), kGuitar.repeated(Max / 2)},
    };
    for (const auto &c : cases) {
        const QString bounded = common::boundedText(c.text);
        EXPECT_TRUE(bounded == c.bounded) << c.what << ": " << bounded.size() << " units";
        EXPECT_LE(bounded.size(), Max) << c.what;
    }
}

// A screen reader is given the text without NULs, its spaces run together, and bounded.
TEST(TextBound, SpokenTextsAreBoundedToo)
{
    EXPECT_EQ(common::spokenText(QString::fromLatin1("Title\0\0  of it", 14)), QStringLiteral("Title of it"));
    const QString huge = QStringLiteral("Word ").repeated(1'000'000);
    const QString spoken = common::spokenText(huge);
    EXPECT_EQ(spoken.size(), Max);
    EXPECT_TRUE(spoken == huge.left(Max));
}

} // namespace
