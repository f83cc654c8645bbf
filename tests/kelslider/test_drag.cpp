// Dragging the knob with the mouse on lblPercent, and what the control looks like. The control is the
// player's 249 x 17 pixel seek bar: 3735 twips wide, 35.1 twips a percent, knob 15 px at the top.
#include "SliderHost.h"

#include <QImage>

#include <stdexcept>

namespace {

class Drag : public ::testing::Test
{
protected:
    void SetUp() override { host.show(); }

    int knobX() const { return host.knob()->x(); }

    SliderHost host;
};

TEST_F(Drag, GrabPointStaysUnderThePointerAndEveryMoveRaisesChangeThenMoved)
{
    host.press(5); // grabbed 5 px (75 twips) into the knob
    EXPECT_TRUE(host.takeLog().empty());

    host.moveTo(100); // knob left 1500 - 75 = 1425 twips = 95 px; 1425 / 35.1 = 40.6
    EXPECT_EQ(knobX(), 95);
    EXPECT_EQ(host.slider->Percent(), 40);
    EXPECT_EQ(host.takeLog(), (Log{"Change 40", "Moved"}));

    host.moveTo(160); // 2325 twips; 66.2 %
    EXPECT_EQ(knobX(), 155);
    EXPECT_EQ(host.slider->Percent(), 66);
    EXPECT_EQ(host.takeLog(), (Log{"Change 66", "Moved"}));

    host.moveTo(160); // no movement, still both events
    EXPECT_EQ(knobX(), 155);
    EXPECT_EQ(host.takeLog(), (Log{"Change 66", "Moved"}));

    host.moveTo(31); // back left: 390 twips, 11.1 %
    EXPECT_EQ(knobX(), 26);
    EXPECT_EQ(host.slider->Percent(), 11);
    EXPECT_EQ(host.takeLog(), (Log{"Change 11", "Moved"}));

    host.release(31);
    EXPECT_TRUE(host.takeLog().empty()); // a drag sends no property-change notice, release nothing
}

TEST_F(Drag, KnobStopsAtBothEnds)
{
    host.press(7);
    host.moveTo(600);
    EXPECT_EQ(knobX() + host.knob()->width(), 249); // right edge on the control's right edge
    EXPECT_EQ(host.slider->Percent(), 100);
    EXPECT_EQ(host.takeLog(), (Log{"Change 100", "Moved"}));

    host.moveTo(-300);
    EXPECT_EQ(knobX(), 0);
    EXPECT_EQ(host.slider->Percent(), 0);
    EXPECT_EQ(host.takeLog(), (Log{"Change 0", "Moved"}));

    host.moveTo(300); // from the left end straight past the right one
    EXPECT_EQ(knobX(), 234);
    host.release(300);
}

TEST_F(Drag, ValueFollowsTheFractionOfTheLastAcceptedRange)
{
    host.press(5);
    host.moveTo(100);
    EXPECT_EQ(host.slider->Value(), 0.0f); // no Value write yet: the range is 0
    host.release(100);

    host.slider->setMax(240);
    host.slider->setValue(120); // 50 %: knob at 1755 twips = 117 px
    ASSERT_EQ(knobX(), 117);
    host.slider->setMax(1000); // not used until the next accepted Value write
    host.takeLog();

    host.press(117 + 3);
    host.moveTo(130); // 1755 + (13 - 3) * 15 = 1905 twips
    EXPECT_EQ(knobX(), 127);
    EXPECT_EQ(host.slider->Percent(), 54);
    EXPECT_NEAR(host.slider->Value(), 1905 / 35.1 / 100 * 240, 1e-3);
    EXPECT_EQ(host.takeLog(), (Log{"Change 54", "Moved"}));
    host.release(130);
}

TEST_F(Drag, ValueWriteWhosePercentOverflowsStillSetsTheRangeForLaterDrags)
{
    host.slider->setMax(240);
    host.slider->setValue(120);
    ASSERT_EQ(knobX(), 117);
    // A range of 1 and a value of 2e9 make a percentage far beyond 32 bits: the write fails, but only
    // after the range was taken up.
    host.slider->setMin(2000000000);
    host.slider->setMax(2000000001);
    EXPECT_THROW(host.slider->setValue(2000000000.0f), std::overflow_error);
    host.takeLog();

    host.press(117 + 3);
    host.moveTo(130); // 1905 twips, as in the drag above, now a fraction of a range of 1
    EXPECT_EQ(knobX(), 127);
    EXPECT_NEAR(host.slider->Value(), 1905 / 35.1 / 100 * 1, 1e-5);
    host.release(130);
}

TEST_F(Drag, ValueWriteDuringADragMovesTheKnobAndTheDragContinuesFromItsLastStep)
{
    host.press(5);
    host.moveTo(100); // drag step at 1425 twips
    host.slider->setMax(240);
    host.slider->setValue(60); // 25 %: 877.5 twips, shown at 58 px
    EXPECT_EQ(knobX(), 58);
    EXPECT_EQ(host.slider->Percent(), 25);
    host.takeLog();

    // The pointer is measured within the knob where the write put it, added to the last step:
    // 1425 + (150 - 58) * 15 - 75 = 2730 twips.
    host.moveTo(150);
    EXPECT_EQ(knobX(), 182);
    EXPECT_EQ(host.slider->Percent(), 77);
    host.release(150);
}

TEST_F(Drag, PressDuringADragChangesNothingAndAnyReleaseEndsIt)
{
    host.press(5);
    host.moveTo(100);
    host.press(105, Qt::RightButton); // a second grab point would be 10 px, not 5
    host.moveTo(120);
    EXPECT_EQ(knobX(), 115);
    host.takeLog();

    host.release(120, Qt::RightButton); // any button ends the drag
    host.moveTo(200);                   // left button still held: nothing happens
    EXPECT_EQ(knobX(), 115);
    EXPECT_TRUE(host.takeLog().empty());
    host.release(200);

    host.press(118, Qt::MiddleButton); // any button starts a drag
    host.moveTo(128);
    EXPECT_EQ(knobX(), 125);
    host.release(128, Qt::MiddleButton);
}

TEST_F(Drag, ChangeHandlerAssignmentKeepsTheKnobWhereTheDragPutIt)
{
    host.slider->onChange([](int &percent) { percent = 7; });
    host.press(5);
    host.moveTo(100);
    EXPECT_EQ(host.slider->Percent(), 7);
    EXPECT_EQ(knobX(), 95);
    host.release(100);
}

TEST_F(Drag, FailingHandlerDoesNotStopTheDragNorItsEnd)
{
    host.slider->onMoved([] { throw std::runtime_error("handler failed"); });
    host.press(5);
    host.moveTo(100);
    host.moveTo(110);
    EXPECT_EQ(knobX(), 105);
    host.release(110);
    host.takeLog();
    host.moveTo(50);
    EXPECT_EQ(knobX(), 105);
    EXPECT_TRUE(host.takeLog().empty());
}

TEST_F(Drag, DoubleClickGrabsTheKnobAgain)
{
    // The second press of a double click comes as a double-click event; it grabs like any press.
    QTest::mouseClick(host.label(), Qt::LeftButton, {}, host.onLabel(5));
    QTest::mouseDClick(host.label(), Qt::LeftButton, {}, host.onLabel(5));
    host.moveTo(40);
    EXPECT_EQ(knobX(), 35);
    host.release(40);
}

TEST(NarrowDrag, ControlNoWiderThanItsKnobKeepsItAtZero)
{
    for (const int width : {15, 10}) {
        SCOPED_TRACE(width);
        SliderHost host(width, 17);
        host.show();
        host.slider->setMax(100);
        host.slider->setValue(50);
        EXPECT_EQ(host.knob()->x(), 0);
        host.takeLog();
        host.press(3);
        host.moveTo(40);
        EXPECT_EQ(host.knob()->x(), 0);
        EXPECT_EQ(host.slider->Percent(), 0);
        EXPECT_EQ(host.slider->Value(), 0.0f);
        EXPECT_EQ(host.takeLog(), (Log{"Change 0", "Moved"}));
        host.release(40);
    }
}

// ---- Pictures -------------------------------------------------------------------------------

bool isGrey(QRgb pixel)
{
    return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
}

TEST(Picture, ShowsTheTrackLinesAndTheKnobOnBlack)
{
    SliderHost host;
    host.show();
    const QImage picture = host.slider->widget()->grab().toImage();
    ASSERT_EQ(picture.size(), QSize(249, 17));
    const QPalette &palette = host.slider->widget()->palette();
    const QRgb black = qRgb(0, 0, 0);
    const QRgb shadow = palette.color(QPalette::Dark).rgb();
    const QRgb highlight = palette.color(QPalette::Light).rgb();
    ASSERT_NE(shadow, black);
    ASSERT_NE(highlight, black);
    ASSERT_NE(shadow, highlight);

    // H / 2 = 8.5 px: Line1 3 px thick over rows 7-9 to W - 20 twips (248 px), Line2 one row
    // lower by 30 twips, row 10, to the full width.
    for (const int x : {20, 100, 247}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.pixel(x, 6), black);
        EXPECT_EQ(picture.pixel(x, 7), shadow);
        EXPECT_EQ(picture.pixel(x, 8), shadow);
        EXPECT_EQ(picture.pixel(x, 9), shadow);
        EXPECT_EQ(picture.pixel(x, 10), highlight);
        EXPECT_EQ(picture.pixel(x, 11), black);
        EXPECT_EQ(picture.pixel(x, 2), black);
        EXPECT_EQ(picture.pixel(x, 15), black);
    }
    EXPECT_EQ(picture.pixel(248, 8), black);
    EXPECT_EQ(picture.pixel(248, 10), highlight);

    // The knob covers the lines at the left: a grey disc, lit towards the upper left, black corners.
    const QRgb centre = picture.pixel(7, 7);
    EXPECT_TRUE(isGrey(centre));
    EXPECT_GT(qRed(centre), 100);
    EXPECT_GT(qRed(picture.pixel(5, 5)), qRed(picture.pixel(10, 11)));
    EXPECT_EQ(picture.pixel(0, 0), black);
    EXPECT_EQ(picture.pixel(14, 14), black);
}

TEST(Picture, KnobLooksPressedWhileHeld)
{
    SliderHost host;
    host.show();
    const QImage released = host.knob()->grab().toImage();
    host.press(5);
    const QImage pressed = host.knob()->grab().toImage();
    EXPECT_LT(qRed(pressed.pixel(7, 7)), qRed(released.pixel(7, 7)));
    EXPECT_EQ(pressed.pixel(0, 0), qRgb(0, 0, 0));
    host.moveTo(50);
    EXPECT_EQ(host.knob()->grab().toImage(), pressed);
    host.release(50);
    EXPECT_EQ(host.knob()->grab().toImage(), released);
}

TEST(Picture, KnobMovesInThePicture)
{
    SliderHost host;
    host.show();
    host.slider->setPercent(100);
    const QImage picture = host.slider->widget()->grab().toImage();
    EXPECT_TRUE(isGrey(picture.pixel(234 + 7, 7)));
    EXPECT_GT(qRed(picture.pixel(234 + 7, 7)), 100);
    EXPECT_EQ(picture.pixel(100, 8), host.slider->widget()->palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(picture.pixel(7, 8), host.slider->widget()->palette().color(QPalette::Dark).rgb());
}

} // namespace
