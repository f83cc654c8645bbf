// Colour values: red in the low byte, and system colours (top bit set) shown from the palette.
#include "player/settings/ColorValue.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// A palette whose every role has its own colour, so a wrong role shows.
QPalette distinctPalette()
{
    QPalette palette;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        // NoRole lies inside the range that NColorRoles counts, but it names no colour.
        if (role == QPalette::NoRole)
            continue;
        // Role 3 becomes (27, 234, 100) and role 4 (36, 227, 100). The channels stay within 0 to
        // 255 up to role 28, where they are 252 and 59.
        palette.setColor(QPalette::All, QPalette::ColorRole(role), QColor(role * 9, 255 - role * 7, 100));
    }
    // Must follow the loop, which writes all groups and would overwrite it. It makes the disabled
    // text differ from the active one, so picking the wrong group shows as well.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(1, 2, 3));
    return palette;
}

struct PlainCase
{
    quint32 value;
    QColor color;
};

class PlainColors : public ::testing::TestWithParam<PlainCase>
{
};

TEST_P(PlainColors, RedIsTheLowByte)
{
    // Checked in both directions. For 0x00123456 the low byte 0x56 is red, 0x34 green and 0x12
    // blue.
    EXPECT_EQ(ColorFromValue(qint32(GetParam().value), distinctPalette()), GetParam().color);
    EXPECT_EQ(ValueFromColor(GetParam().color), qint32(GetParam().value));
}

// The first three cases fill one channel each, so any two swapped channels fail.
INSTANTIATE_TEST_SUITE_P(Values, PlainColors,
                         ::testing::Values(PlainCase{0x000000FF, QColor(255, 0, 0)},
                                           PlainCase{0x0000FF00, QColor(0, 255, 0)},
                                           PlainCase{0x00FF0000, QColor(0, 0, 255)},
                                           PlainCase{0x00FFFFFF, QColor(255, 255, 255)},
                                           PlainCase{0x00000000, QColor(0, 0, 0)},
                                           PlainCase{0x00123456, QColor(0x56, 0x34, 0x12)}));

struct SystemCase
{
    // Unsigned, because a literal such as 0x80000005 doesn't fit a qint32 and would be a narrowing
    // error in the braces; the test casts it.
    quint32 value;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

class SystemColors : public ::testing::TestWithParam<SystemCase>
{
};

TEST_P(SystemColors, TopBitNamesAPaletteRole)
{
    const QPalette palette = distinctPalette();
    // There is no check of the way back, since different values can give one colour: 0x80000005
    // and 0x800000FF both show as Window.
    EXPECT_EQ(ColorFromValue(qint32(GetParam().value), palette),
              palette.color(GetParam().group, GetParam().role));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SystemColors,
    ::testing::Values(SystemCase{0x80000005, QPalette::Active, QPalette::Window},
                      SystemCase{0x80000008, QPalette::Active, QPalette::WindowText},
                      SystemCase{0x8000000F, QPalette::Active, QPalette::Button},
                      SystemCase{0x80000010, QPalette::Active, QPalette::Dark},
                      SystemCase{0x80000011, QPalette::Disabled, QPalette::WindowText},
                      SystemCase{0x80000012, QPalette::Active, QPalette::ButtonText},
                      SystemCase{0x80000014, QPalette::Active, QPalette::Light},
                      SystemCase{0x8000000D, QPalette::Active, QPalette::Highlight},
                      SystemCase{0x80000018, QPalette::Active, QPalette::ToolTipBase},
                      // A number the system doesn't have shows as the window colour.
                      SystemCase{0x800000FF, QPalette::Active, QPalette::Window}));

TEST(ColorValue, DefaultPaletteIsTheApplications)
{
    // Leaves the palette argument out, so the default has to be the application's own.
    EXPECT_EQ(ColorFromValue(qint32(0x80000012)), QGuiApplication::palette().color(QPalette::ButtonText));
}

} // namespace
