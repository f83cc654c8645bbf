// A press on the track beside the knob: the knob's middle goes under the pointer at once, the press
// raises what a drag of the knob to that point raises, and the knob follows the pointer until the
// button is released. The control is the player's 249 x 17 pixel seek bar (35.1 twips a percent,
// knob 15 px, so its middle pixel is 7 px = 105 twips from its left edge) unless a case says otherwise.
#include "SliderHost.h"

namespace {

constexpr int TrackY = 8; // the knob's middle row; off the knob horizontally means on the track

void pressTrack(SliderHost &host, int x, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(host.slider->widget(), button, {}, {x, TrackY});
}
void moveOnControl(SliderHost &host, int x)
{
    QTest::mouseMove(host.slider->widget(), {x, TrackY});
}
void releaseOnControl(SliderHost &host, int x, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(host.slider->widget(), button, {}, {x, TrackY});
}

// ---- The arithmetic of a press ---------------------------------------------------------------

struct PressCase
{
    const char *name;
    int widthPixels;
    int startPercent; // where the knob sits before the press
    int pressX;       // pointer, control pixels
    int knobX;        // knob's left edge afterwards, pixels
    int percent;
};

class TrackPress : public ::testing::TestWithParam<PressCase>
{
};

TEST_P(TrackPress, PutsTheKnobsMiddleUnderThePointerAndRaisesChangeThenMoved)
{
    const PressCase &c = GetParam();
    SliderHost host(c.widthPixels);
    host.show();
    host.slider->setPercent(c.startPercent);
    host.takeLog();

    pressTrack(host, c.pressX);
    EXPECT_EQ(host.knob()->x(), c.knobX);
    EXPECT_EQ(host.slider->Percent(), c.percent);
    EXPECT_EQ(host.takeLog(), (Log{"Change " + std::to_string(c.percent), "Moved"}));

    releaseOnControl(host, c.pressX);
    EXPECT_TRUE(host.takeLog().empty()); // no property-change notice, as after a drag
    EXPECT_EQ(host.knob()->x(), c.knobX);
}

// Knob left = pointer * 15 - 105 twips, kept within 0 .. width - knob; percent = left / 35.1, down.
INSTANTIATE_TEST_SUITE_P(
    Slider, TrackPress,
    ::testing::Values(PressCase{"RightOfTheKnob", 249, 0, 100, 93, 39},  // 1395 twips, 39.7 %
                      PressCase{"FarRight", 249, 0, 200, 193, 82},       // 2895 twips, 82.5 %
                      PressCase{"Middle", 249, 0, 124, 117, 50},         // 1755 twips
                      PressCase{"LeftOfTheKnob", 249, 80, 40, 33, 14},   // 495 twips, 14.1 %
                      PressCase{"NearTheLeftEnd", 249, 50, 3, 0, 0},     // 45 - 105 < 0
                      PressCase{"NearTheRightEnd", 249, 0, 247, 234, 100}, // past 3510 twips
                      PressCase{"DesignWidth", 135, 0, 67, 60, 50}),     // 18 twips a percent: 900
    [](const ::testing::TestParamInfo<PressCase> &info) { return std::string(info.param.name); });

// ---- A press is the drag to that point --------------------------------------------------------

struct DragCase
{
    int startPercent; // 0 and 50 put the knob on whole pixels (0 and 1755 twips)
    int target;
};

class PressLikeADrag : public ::testing::TestWithParam<DragCase>
{
};

TEST_P(PressLikeADrag, PressOnTheTrackEndsWhereADragOfTheKnobsMiddleEnds)
{
    const int target = GetParam().target;
    SliderHost dragged;
    SliderHost pressed;
    dragged.show();
    pressed.show();
    for (SliderHost *host : {&dragged, &pressed}) {
        host->slider->setMax(240);
        host->slider->setValue(240.0f * GetParam().startPercent / 100);
        host->takeLog();
    }

    dragged.press(dragged.knob()->x() + 7); // held by its middle pixel
    dragged.moveTo(target);
    pressTrack(pressed, target);

    EXPECT_EQ(pressed.knob()->x(), dragged.knob()->x());
    EXPECT_EQ(pressed.slider->Percent(), dragged.slider->Percent());
    EXPECT_FLOAT_EQ(pressed.slider->Value(), dragged.slider->Value());
    EXPECT_EQ(pressed.takeLog(), dragged.takeLog());
    dragged.release(target);
    releaseOnControl(pressed, target);
}

INSTANTIATE_TEST_SUITE_P(Slider, PressLikeADrag,
                         ::testing::Values(DragCase{0, 20}, DragCase{0, 120}, DragCase{0, 240},
                                           DragCase{50, 5}, DragCase{50, 100}, DragCase{50, 180}));

// ---- After the press --------------------------------------------------------------------------

TEST(TrackPress, KnobFollowsThePointerUntilTheButtonIsReleased)
{
    SliderHost host;
    host.show();
    pressTrack(host, 100); // knob at 93 px
    host.takeLog();

    moveOnControl(host, 150); // 1395 + (150 - 93) * 15 - 105 = 2145 twips, 61.1 %
    EXPECT_EQ(host.knob()->x(), 143);
    EXPECT_EQ(host.slider->Percent(), 61);
    EXPECT_EQ(host.takeLog(), (Log{"Change 61", "Moved"}));

    moveOnControl(host, 400); // past the right end
    EXPECT_EQ(host.knob()->x(), 234);
    EXPECT_EQ(host.slider->Percent(), 100);
    EXPECT_EQ(host.takeLog(), (Log{"Change 100", "Moved"}));

    moveOnControl(host, 60); // and back: the knob's middle under the pointer again
    EXPECT_EQ(host.knob()->x(), 53);
    EXPECT_EQ(host.takeLog(), (Log{"Change 22", "Moved"})); // 795 twips, 22.6 %

    releaseOnControl(host, 60);
    moveOnControl(host, 200); // no button: the knob stays
    EXPECT_EQ(host.knob()->x(), 53);
    EXPECT_TRUE(host.takeLog().empty());
}

TEST(TrackPress, PressOnTheKnobItselfMovesNothing)
{
    SliderHost host;
    host.show();
    host.slider->setPercent(50); // knob at 117 .. 131 px
    host.takeLog();
    host.press(120);
    EXPECT_EQ(host.knob()->x(), 117);
    EXPECT_TRUE(host.takeLog().empty());
    host.release(120);
}

TEST(TrackPress, SecondButtonDuringTheDragChangesNothing)
{
    SliderHost host;
    host.show();
    pressTrack(host, 100);
    pressTrack(host, 200, Qt::RightButton);
    EXPECT_EQ(host.knob()->x(), 93);
    host.takeLog();
    moveOnControl(host, 110); // still held at the knob's middle
    EXPECT_EQ(host.knob()->x(), 103);
    releaseOnControl(host, 110, Qt::RightButton);
    releaseOnControl(host, 110);
}

TEST(TrackPress, FailingHandlerDoesNotStopThePressNorItsEnd)
{
    SliderHost host;
    host.show();
    host.slider->onMoved([] { throw std::runtime_error("handler failed"); });
    pressTrack(host, 100);
    EXPECT_EQ(host.knob()->x(), 93);
    moveOnControl(host, 110);
    EXPECT_EQ(host.knob()->x(), 103);
    releaseOnControl(host, 110);
    moveOnControl(host, 50);
    EXPECT_EQ(host.knob()->x(), 103);
}

} // namespace
