// The slider's writes, layout, label and failures, seen through the host's interface. Knob positions
// are checked in pixels (15 twips each, rounded halves to even).
#include "SliderHost.h"

#include <QImage>
#include <QTemporaryDir>

#include "tests/support/Fixtures.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// ---- Percent writes -------------------------------------------------------------------------

struct PercentCase
{
    // Becomes the test's suffix through the name generator at the end of the suite, so it must be
    // unique within the suite and hold only letters, digits or underscores.
    const char *name;
    // Sets the length of the track. 10 px is 150 twips, less than the knob's 225, so (150 - 225) /
    // 100 would be negative; the rows for 10 and 15 px expect the write to be accepted with the
    // knob at 0, not left of the control.
    int widthPixels;
    int percent;
    int knobX;    // knob's left edge afterwards, pixels
    // When false, the write must leave the earlier percentage and knob position, and knobX is not
    // compared.
    bool accepted;
};

class PercentWrite : public ::testing::TestWithParam<PercentCase>
{
};

// The starting 30 % is a value no row writes, so a refused write can be told from one that was
// stored or clamped: 101 must leave 30, not 100, and raise no error.
TEST_P(PercentWrite, MovesTheKnobAndRaisesChangeThenTheNotice)
{
    const PercentCase &c = GetParam();
    SliderHost host(c.widthPixels);
    host.slider->setPercent(30);
    const int knobBefore = host.knob()->x();
    // Drops what the setup write logged, so the log read further down holds the events of one
    // write.
    host.takeLog();

    host.slider->setPercent(c.percent);
    if (c.accepted) {
        EXPECT_EQ(host.slider->Percent(), c.percent);
        EXPECT_EQ(host.knob()->x(), c.knobX);
        // Comparing the whole log fixes order and count together: a second Change, or the notice
        // ahead of it, fails the row.
        EXPECT_EQ(host.takeLog(), (Log{"Change " + std::to_string(c.percent), "PercentChanged"}));
    } else {
        EXPECT_EQ(host.slider->Percent(), 30);
        EXPECT_EQ(host.knob()->x(), knobBefore);
        EXPECT_TRUE(host.takeLog().empty());
    }
}

// 249 px = 3735 twips: UnitsPerPercent (3735 - 225) / 100 = 35.1. 135 px = 2025 twips: 18.
INSTANTIATE_TEST_SUITE_P(
    Slider, PercentWrite,
    ::testing::Values(PercentCase{"Half", 249, 50, 117, true},      // 1755 twips
                      PercentCase{"Full", 249, 100, 234, true},     // right edge on the control's
                      PercentCase{"Zero", 249, 0, 0, true},
                      PercentCase{"RoundsToPixel", 249, 33, 77, true}, // 1158.3 twips = 77.2 px
                      PercentCase{"DesignWidth", 135, 50, 60, true},   // 900 twips
                      PercentCase{"Above100", 249, 101, 0, false},
                      PercentCase{"Negative", 249, -1, 0, false},
                      PercentCase{"NarrowerThanKnob", 10, 50, 0, true},
                      PercentCase{"AsWideAsKnob", 15, 100, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Value writes ---------------------------------------------------------------------------

struct ValueCase
{
    const char *name;
    int min;
    int max;
    float value;
    // The expected result of value * 100 / (max - min), rounded halves to even.
    std::optional<int> percent; // none: the write moves nothing
    // Compared only when percent is set; the other rows are checked against 70, where 30 % left
    // the knob.
    int knobX;
};

class ValueWrite : public ::testing::TestWithParam<ValueCase>
{
};

// The rows pin the arithmetic. In 0 to 200, a value of 3 gives 1.5 % and becomes 2, while 5 gives
// 2.5 % and also becomes 2. The minimum counts towards the range but is not taken off the value,
// so -50 in -100 to 100 gives -25 %, not 25 %.
TEST_P(ValueWrite, StoresTheValueAndPlacesTheKnobWhenInRange)
{
    const ValueCase &c = GetParam();
    SliderHost host;
    host.slider->setPercent(30); // knob at 1053 twips = 70.2 px
    // The bounds can follow the 30 % write because changing them does not move the knob, which
    // MaxAndMinWritesMoveNothing checks.
    host.slider->setMin(c.min);
    host.slider->setMax(c.max);
    host.takeLog();

    host.slider->setValue(c.value);
    // NaN compares unequal to itself, so EXPECT_EQ would fail even when the value was stored
    // correctly.
    if (std::isnan(c.value))
        EXPECT_TRUE(std::isnan(host.slider->Value()));
    else
        EXPECT_EQ(host.slider->Value(), c.value);
    EXPECT_EQ(host.slider->Min(), c.min);
    EXPECT_EQ(host.slider->Max(), c.max);
    if (c.percent) {
        // The 0 to 100 limit of setPercent does not hold on this path. 150 in 100 to 200 lies
        // within its bounds and gives 150 %, which puts the knob at 5265 twips = 351 px, past the
        // right edge of the control.
        EXPECT_EQ(host.slider->Percent(), *c.percent);
        EXPECT_EQ(host.knob()->x(), c.knobX);
        EXPECT_EQ(host.takeLog(), (Log{"Change " + std::to_string(*c.percent), "PercentChanged"}));
    } else {
        // Reached for a value outside its bounds, for NaN and for an empty or reversed range. 7 in
        // 7 to 7 is within bounds, but the range is 0 and gives nothing to divide by. The value is
        // stored all the same, as checked above.
        EXPECT_EQ(host.slider->Percent(), 30);
        EXPECT_EQ(host.knob()->x(), 70);
        EXPECT_TRUE(host.takeLog().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Slider, ValueWrite,
    ::testing::Values(
        ValueCase{"Quarter", 0, 240, 60, 25, 58},            // 877.5 twips = 58.5 px, to even
        ValueCase{"Top", 0, 240, 240, 100, 234},
        ValueCase{"Bottom", 0, 240, 0, 0, 0},
        ValueCase{"AboveMax", 0, 240, 241, std::nullopt, 0},
        ValueCase{"BelowMin", 0, 240, -1, std::nullopt, 0},
        ValueCase{"QuarterPercent", 0, 200, 0.5f, 0, 0},
        ValueCase{"HalfPercentToEvenZero", 0, 200, 1, 0, 0},
        ValueCase{"OneAndAHalfToTwo", 0, 200, 3, 2, 5},      // 70.2 twips = 4.68 px
        ValueCase{"TwoAndAHalfToTwo", 0, 200, 5, 2, 5},
        ValueCase{"ThreeAndAHalfToFour", 0, 200, 7, 4, 9},   // 140.4 twips
        ValueCase{"MinNotSubtracted", -100, 100, -50, -25, -58},
        ValueCase{"PercentAbove100", 100, 200, 150, 150, 351},
        ValueCase{"EmptyRange", 0, 0, 0, std::nullopt, 0},
        ValueCase{"EmptyRangeElsewhere", 7, 7, 7, std::nullopt, 0},
        ValueCase{"ReversedRange", 10, 0, 5, std::nullopt, 0},
        ValueCase{"NotANumber", 0, 240, std::numeric_limits<float>::quiet_NaN(), std::nullopt, 0},
        ValueCase{"Infinite", 0, 240, std::numeric_limits<float>::infinity(), std::nullopt, 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct OverflowCase
{
    const char *name;
    int min;
    int max;
    float value;
};

class ValueOverflow : public ::testing::TestWithParam<OverflowCase>
{
};

// Unlike a value out of range, which is ignored quietly, arithmetic that leaves 32 bits raises an
// error. The value is stored before the percentage is worked out, so it stays after the throw,
// while percentage, knob and log are untouched.
TEST_P(ValueOverflow, FailsAfterStoringTheValueAndMovesNothing)
{
    const OverflowCase &c = GetParam();
    SliderHost host;
    host.slider->setPercent(30);
    host.slider->setMin(c.min);
    host.slider->setMax(c.max);
    host.takeLog();
    try {
        host.slider->setValue(c.value);
        // Leaves the test at once, so the state checks further down run only after the expected
        // exception.
        FAIL() << "no overflow";
    } catch (const std::overflow_error &e) {
        EXPECT_NE(std::string(e.what()).find("Overflow"), std::string::npos) << e.what();
    }
    EXPECT_EQ(host.slider->Value(), c.value);
    EXPECT_EQ(host.slider->Percent(), 30);
    EXPECT_EQ(host.knob()->x(), 70);
    EXPECT_TRUE(host.takeLog().empty());
}

// 2000000000 - (-2000000000) is 4000000000, past the largest int, 2147483647, so the range itself
// overflows. In the last row the range is just 1, and it is the percentage, 2000000000 * 100 / 1,
// that does not fit.
INSTANTIATE_TEST_SUITE_P(
    Slider, ValueOverflow,
    ::testing::Values(OverflowCase{"RangeBeyond32Bits", -2000000000, 2000000000, 5},
                      OverflowCase{"WidestRange", std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max(), 0},
                      OverflowCase{"PercentBeyond32Bits", 2000000000, 2000000001, 2000000000}),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart to ValueOverflow: 2147483647 - 0 is the widest range that still fits an int, so
// it must not be taken for an overflow.
TEST(Slider, RangeAtTheEdgeOf32BitsIsAccepted)
{
    SliderHost host;
    host.slider->setMin(0);
    host.slider->setMax(std::numeric_limits<int>::max());
    host.slider->setValue(1073741824.0f); // 2^30: exactly half of 2^31 - 1 rounds to 50
    EXPECT_EQ(host.slider->Percent(), 50);
}

// New bounds do not rescale the stored percentage; only a later value write uses them.
TEST(Slider, MaxAndMinWritesMoveNothing)
{
    SliderHost host;
    host.slider->setPercent(40);
    const int knobX = host.knob()->x();
    host.takeLog();
    host.slider->setMax(500);
    host.slider->setMin(-20);
    EXPECT_EQ(host.slider->Percent(), 40);
    EXPECT_EQ(host.knob()->x(), knobX);
    EXPECT_TRUE(host.takeLog().empty());
}

// Change hands over the percentage by reference, and what a handler assigns becomes the stored
// one. The knob is not placed again for it, so Percent and knob can disagree afterwards: 77 is
// stored while the knob stands at 50 * 35.1 = 1755 twips = 117 px.
TEST(Slider, ChangeHandlerAssignmentIsKeptAndTheKnobStays)
{
    SliderHost host;
    host.slider->onChange([](int &percent) { percent = 77; });
    host.slider->setPercent(50);
    EXPECT_EQ(host.slider->Percent(), 77);
    EXPECT_EQ(host.knob()->x(), 117); // where 50 put it
    // The host's logging handler, registered first, saw the value before the assignment.
    EXPECT_EQ(host.takeLog(), (Log{"Change 50", "PercentChanged"}));
}

TEST(Slider, HandlerExceptionsFromAWriteReachTheWriter)
{
    SliderHost host;
    host.slider->onChange([](int &) { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(host.slider->setPercent(10), std::runtime_error);
    // The percentage is stored before Change is raised, so a throwing handler does not undo the
    // write.
    EXPECT_EQ(host.slider->Percent(), 10);
}

// ---- Layout ---------------------------------------------------------------------------------

struct ResizeCase
{
    int width;
    int height;
    // In pixels, and negative when the control is lower than the knob needs: the knob then sticks
    // out above it.
    int knobTop;
};

class Resize : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(Resize, PlacesTheKnobAndTheTrackFollowsTheWidth)
{
    const ResizeCase &c = GetParam();
    SliderHost host(100, 20);
    // Qt holds back the resize event of a hidden widget until it is shown, so the window must be
    // visible for the layout to follow the resize below at once.
    host.show();
    host.slider->setPercent(100);
    host.slider->widget()->resize(c.width, c.height);
    EXPECT_EQ(host.knob()->y(), c.knobTop);
    // Resizing recomputes UnitsPerPercent; a write then puts the knob's right edge on the control's.
    host.slider->setPercent(100);
    // The second write repeats the stored 100 and still has to move the knob, so equal values must
    // not be skipped. At 135 px: 100 * 18 = 1800 twips = 120 px, plus the knob's 15 gives 135.
    EXPECT_EQ(host.knob()->x() + host.knob()->width(), c.width);
}

// Knob top = H / 2 - 120 twips.
INSTANTIATE_TEST_SUITE_P(Slider, Resize,
                         ::testing::Values(ResizeCase{249, 17, 0},   // 7.5 twips: 0.5 px, to even
                                           ResizeCase{135, 32, 8},   // 120 twips
                                           ResizeCase{400, 40, 12},  // 180 twips
                                           ResizeCase{60, 10, -3},   // -45 twips
                                           ResizeCase{1000, 17, 0}));

// At 400 px a percent is (6000 - 225) / 100 = 57.75 twips, so 50 % would belong at about 192 px.
// The knob stays at 117 until the next write.
TEST(Slider, ResizeKeepsTheKnobWhereItWas)
{
    SliderHost host;
    host.slider->setPercent(50);
    host.slider->widget()->resize(400, 17);
    EXPECT_EQ(host.knob()->x(), 117);
    EXPECT_EQ(host.slider->Percent(), 50);
}

TEST(Slider, KeyboardIsIgnored)
{
    SliderHost host;
    host.show();
    host.slider->setPercent(50);
    host.takeLog();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp}) {
        QTest::keyClick(host.slider->widget(), key);
        // The label gets the same keys as the slider, so neither may act on them.
        QTest::keyClick(host.label(), key);
    }
    EXPECT_EQ(host.slider->Percent(), 50);
    EXPECT_EQ(host.knob()->x(), 117);
    EXPECT_TRUE(host.takeLog().empty());
    EXPECT_FALSE(host.slider->widget()->hasFocus());
}

// ---- SetLabel -------------------------------------------------------------------------------

struct LabelCase
{
    const char *name;
    // Needed because a percentage above 100 leaves the label's left as the earlier call set it:
    // 150 after 100 stays at 2, 101 after 50 stays at 0.
    int before; // stored percentage at an earlier SetLabel
    int percent;
    // Padded by size, not by length: below 10 gets two spaces, 10 to 99 one, from 100 none.
    // Negative numbers count as below 10, so -25 becomes five characters.
    const char *text;
    int left; // pixels
};

class SetLabel : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(SetLabel, WritesTheStoredPercentWhateverTheArgument)
{
    const LabelCase &c = GetParam();
    SliderHost host;
    int forced = 0;
    // Any stored value, also outside 0-100, through Change's by-reference argument.
    host.slider->onChange([&forced](int &percent) { percent = forced; });
    // The written 0 passes the range check, and the handler then replaces it with forced.
    // ASSERT_EQ needs a function returning void and leaves only this lambda, not the test.
    const auto store = [&](int value) {
        forced = value;
        host.slider->setPercent(0);
        ASSERT_EQ(host.slider->Percent(), value);
    };
    store(c.before);
    host.slider->SetLabel(0);
    store(c.percent);
    // An argument unlike any stored value in the rows: were it used, the text would show it.
    host.slider->SetLabel(-1234);
    EXPECT_EQ(host.label()->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(host.label()->x(), c.left);
    EXPECT_EQ(host.label()->y(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Slider, SetLabel,
    ::testing::Values(LabelCase{"Seven", 0, 7, "7  ", 0}, LabelCase{"Zero", 0, 0, "0  ", 0},
                      LabelCase{"Nine", 100, 9, "9  ", 0}, LabelCase{"Ten", 100, 10, "10 ", 0},
                      LabelCase{"NinetyNine", 100, 99, "99 ", 0},
                      LabelCase{"Hundred", 0, 100, "100", 2}, // 30 twips
                      LabelCase{"Negative", 100, -5, "-5  ", 0},
                      LabelCase{"NegativeTwoDigits", 100, -25, "-25  ", 0},
                      LabelCase{"AboveHundredKeepsLeft", 100, 150, "150", 2},
                      LabelCase{"AboveHundredKeepsLeftZero", 50, 101, "101", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Percent writes do not touch the label; the owner has to call SetLabel after them.
TEST(Slider, LabelStaysEmptyUntilSetLabel)
{
    SliderHost host;
    host.slider->setPercent(42);
    EXPECT_TRUE(host.label()->text().isEmpty());
    host.slider->SetLabel(0);
    EXPECT_EQ(host.label()->text(), QStringLiteral("42 "));
}

// ---- ButtonBitmap ---------------------------------------------------------------------------

class ButtonBitmap : public ::testing::Test
{
protected:
    // The format is passed explicitly, so the file's extension does not decide how it is encoded.
    // A failed save is recorded, but the path is still returned.
    QString saveImage(const QString &name, QSize size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        const QString path = temp.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << path.toStdString();
        return path;
    }

    // Declared before host, so it is destroyed after it: the directory and its images outlive the
    // slider.
    QTemporaryDir temp;
    SliderHost host;
};

TEST_F(ButtonBitmap, KnobTakesTheImagesSizeAndTheTrackFollowsAtOnce)
{
    for (const char *format : {"BMP", "PNG", "JPEG", "ICO"}) {
        SCOPED_TRACE(format);
        const QSize size(20, 10);
        host.slider->setButtonBitmap(saveImage(QStringLiteral("knob.") + format, size, format));
        EXPECT_EQ(host.knob()->size(), size);
        // (3735 - 300) / 100 twips a percent: 100 % puts the knob's right edge on the control's.
        host.slider->setPercent(100);
        EXPECT_EQ(host.knob()->x(), 229);
        // Takes the knob away from 229, so the next format has to bring it there again by its own
        // write.
        host.slider->setPercent(0);
    }
}

TEST_F(ButtonBitmap, ImageThatDoesNotLoadFailsAndTheKnobKeepsItsImage)
{
    // Starts with the two letters that mark a BMP file, so a look at the signature alone would
    // accept it.
    const QString garbage = temp.filePath(QStringLiteral("garbage.bmp"));
    ASSERT_TRUE(fixtures::writeAll(garbage, QByteArray("BM this is no bitmap at all")));
    const QString truncated = temp.filePath(QStringLiteral("truncated.png"));
    // 40 bytes cover the PNG signature (8) and the header chunk (25), so the size can be read but
    // the pixels are missing.
    ASSERT_TRUE(fixtures::writeAll(
        truncated, fixtures::readAll(saveImage(QStringLiteral("whole.png"), {30, 30}, "PNG")).left(40)));
    const QString missing = temp.filePath(QStringLiteral("missing.bmp"));
    // A FIFO is never opened as a picture, whatever a writer would hand it.
    const QString fifoPath = temp.filePath(QStringLiteral("fifo.bmp"));
    // The pipe offers a complete bitmap, so a refusal has to come from the kind of file and not
    // from its contents.
    fixtures::FeedingFifo fifo(fifoPath, fixtures::readAll(saveImage(QStringLiteral("fed.bmp"), {20, 10}, "BMP")));
    ASSERT_TRUE(fifo.ok());

    const QPixmap before = host.knob()->grab();
    for (const QString &path : {garbage, truncated, missing, temp.path(), fifoPath}) {
        SCOPED_TRACE(path.toStdString());
        try {
            host.slider->setButtonBitmap(path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            // The error must name the path, so that the message tells which image failed.
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
        }
        EXPECT_EQ(host.knob()->size(), QSize(15, 15));
        EXPECT_EQ(host.knob()->grab().toImage(), before.toImage());
        host.slider->setPercent(100);
        // 100 * 35.1 = 3510 twips = 234 px: the failed load left UnitsPerPercent at the old knob
        // width too.
        EXPECT_EQ(host.knob()->x(), 234);
    }
}

} // namespace
