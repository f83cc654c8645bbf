// The song and status labels as a screen reader finds them through Qt's accessibility interfaces:
// status bars named by their text as it is spoken. (That each new text goes out as a name change
// needs a live accessibility bridge: tests/desktop/test_accessibility.py sees the events.)
#include "player/skin/widgets/LiveLabel.h"

#include <QAccessible>
#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase
{
    const char *name;
    QString shown;
    QString spoken;
};

class LiveLabelText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(LiveLabelText, IsAStatusBarNamedByItsTextAsSpoken)
{
    const TextCase &c = GetParam();
    LiveLabel label;
    label.setText(QStringLiteral("Stopped 0:00/0:00"));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::StatusBar);
    label.setText(c.shown);
    EXPECT_EQ(read->text(QAccessible::Name), c.spoken);
    EXPECT_EQ(label.text(), c.shown) << "the label keeps its text as it was set";
}

INSTANTIATE_TEST_SUITE_P(
    LiveLabel, LiveLabelText,
    ::testing::Values(
        TextCase{"Status", QStringLiteral("Playing 0:07/2:00"), QStringLiteral("Playing 0:07/2:00")},
        // ID3v1 fields padded with NULs: drawn as nothing, read as nothing.
        TextCase{"PaddedTag", QStringLiteral("Current Song: Tone") + QString(3, QChar(0)) + QStringLiteral(" by Band")
                                  + QString(2, QChar(0)),
                 QStringLiteral("Current Song: Tone by Band")},
        TextCase{"Empty", QString(), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
