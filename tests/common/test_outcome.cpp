// The one form of a subsystem's answer: a value or the message for the user, never both.
#include "player/common/Outcome.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

common::Outcome<QStringList> lines(bool works)
{
    if (!works)
        return common::Failure{QStringLiteral("Unable to read the list")};
    return QStringList{QStringLiteral("a"), QStringLiteral("b")};
}

TEST(Outcome, HoldsAValueOrAMessage)
{
    const common::Outcome<QStringList> good = lines(true);
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(bool(good));
    EXPECT_EQ(*good, (QStringList{"a", "b"}));
    EXPECT_EQ(good->size(), 2);
    EXPECT_EQ(good.message(), QString());

    const common::Outcome<QStringList> bad = lines(false);
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bool(bad));
    EXPECT_EQ(bad.message(), QStringLiteral("Unable to read the list"));

    // The value can be moved out.
    QStringList taken = *lines(true);
    EXPECT_EQ(taken.size(), 2);
}

TEST(Outcome, WithoutAValue)
{
    const common::Outcome<> done = common::Done;
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(done.message(), QString());
    const common::Outcome<> failed = common::Failure{QStringLiteral("Disk full")};
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), QStringLiteral("Disk full"));
    // A failure with an empty message is still a failure.
    EXPECT_FALSE(common::Outcome<>(common::Failure{}).ok());
}

} // namespace
