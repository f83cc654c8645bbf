// The slider control as a screen reader finds it through Qt's accessibility interfaces: one slider,
// named "Seek" unless the host names it, whose value is the control's Value within Min-Max, after
// writes and drags alike. (The value-change events need a live accessibility bridge:
// tests/desktop/test_accessibility.py sees them.)
#include "SliderHost.h"

#include <QAccessible>
#include <QAccessibleValueInterface>

#include <string>

namespace {

TEST(SliderAccessible, IsOneSliderNamedSeek)
{
    SliderHost host;
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(host.slider->widget());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Slider);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Seek"));
    EXPECT_EQ(read->childCount(), 0) << "the knob and its label are drawn parts of the control";
    host.slider->widget()->setAccessibleName(QStringLiteral("Position"));
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Position"));
}

struct ValueCase
{
    const char *name;
    int min;
    int max;
    float value;
};

class SliderAccessibleValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(SliderAccessibleValue, IsTheControlsValueInItsRange)
{
    const ValueCase &c = GetParam();
    SliderHost host;
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(host.slider->widget())->valueInterface();
    ASSERT_NE(value, nullptr);
    host.slider->setMin(c.min);
    host.slider->setMax(c.max);
    host.slider->setValue(c.value);
    EXPECT_EQ(value->minimumValue().toInt(), c.min);
    EXPECT_EQ(value->maximumValue().toInt(), c.max);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.value);

    // Written from outside, the value stays: only the host moves the song.
    value->setCurrentValue(double(c.max));
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.value);
}

// A song of 3:20 as the player sets it (seconds); a range that does not start at 0; the start.
INSTANTIATE_TEST_SUITE_P(Slider, SliderAccessibleValue,
                         ::testing::Values(ValueCase{"SongSeconds", 0, 200, 57.0f}, ValueCase{"Offset", 10, 30, 20.0f},
                                           ValueCase{"Start", 0, 200, 0.0f}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SliderAccessible, FollowsADrag)
{
    SliderHost host;
    host.show();
    host.slider->setMax(200);
    host.slider->setValue(0); // a Value write takes the range in
    host.press(5);
    host.moveTo(120);
    host.release(120);
    const double dragged = host.slider->Value();
    EXPECT_GT(dragged, 0);
    EXPECT_DOUBLE_EQ(QAccessible::queryAccessibleInterface(host.slider->widget())->valueInterface()->currentValue().toDouble(),
                     dragged);
}

} // namespace
