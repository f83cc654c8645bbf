#include "SliderLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double Int32Low = std::numeric_limits<int32_t>::min();
constexpr double Int32High = std::numeric_limits<int32_t>::max();
// A drag works with 16-bit knob positions, which bounds the track to 32767 twips.
constexpr int64_t DragPositionHigh = std::numeric_limits<int16_t>::max();

int toInt32Clamped(double x)
{
    return static_cast<int>(std::clamp(x, Int32Low, Int32High));
}

} // namespace

double RoundHalfEven(double x)
{
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

SliderLogic::SliderLogic(SliderSurface &surface, double knobWidthTwips)
    : surface_(surface), knobWidth_(knobWidthTwips)
{
}

void SliderLogic::setPercent(int NewPercent)
{
    if (NewPercent < 0 || NewPercent > 100)
        return;
    percent_ = NewPercent;
    moveKnobTo(knobLeftFor(percent_));
    raiseChange();
    notifyPercentChanged();
}

void SliderLogic::setValue(float Value)
{
    value_ = Value;
    // Compared as doubles: a float cannot hold every 32-bit bound exactly. NaN lies in no range.
    const double v = Value;
    if (std::isnan(v) || v < min_ || v > max_)
        return;
    const int64_t range = int64_t{max_} - int64_t{min_};
    if (range > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("Overflow: the slider's range (Max - Min) does not fit in 32 bits");
    // The range is taken up before the percentage is worked out, so a write whose percentage then
    // fails still leaves later drags on the new range.
    valueRange_ = static_cast<int>(range);
    // Max equal to Min leaves nothing to divide by; the value is kept and nothing moves.
    if (range == 0)
        return;
    const double percent = RoundHalfEven(v / static_cast<double>(range) * 100.0);
    if (percent < Int32Low || percent > Int32High)
        throw std::overflow_error("Overflow: the slider's percentage does not fit in 32 bits");
    percent_ = static_cast<int>(percent);
    moveKnobTo(knobLeftFor(percent_));
    raiseChange();
    notifyPercentChanged();
}

void SliderLogic::resize(double widthTwips, double heightTwips)
{
    width_ = widthTwips;
    height_ = heightTwips;
    line1_ = {0, width_ - 20, height_ / 2, 3};
    line2_ = {0, width_, height_ / 2 + 30, 1};
    knobTop_ = height_ / 2 - 120;
    computeUnitsPerPercent();
    surface_.placeKnob(knobLeft_, knobTop_);
}

void SliderLogic::setKnobWidth(double widthTwips)
{
    knobWidth_ = widthTwips;
    computeUnitsPerPercent();
}

void SliderLogic::press(double xTwips)
{
    surface_.drawKnobLook(true);
    if (bKnobDrag_)
        return; // a second button during a drag changes nothing of the drag
    knobGrabX_ = static_cast<float>(xTwips);
    knobLeftAtDrag_ = toInt32Clamped(RoundHalfEven(knobLeft_));
    bKnobDrag_ = true;
}

void SliderLogic::move(double xTwips)
{
    if (!bKnobDrag_)
        return;
    // x is measured within the knob, which moves with every step: adding the offset from the grab
    // point to the knob's last place keeps the grab point under the pointer.
    const double step = std::floor(std::clamp(xTwips - knobGrabX_, Int32Low, Int32High));
    dragKnobTo(int64_t{knobLeftAtDrag_} + static_cast<int64_t>(step));
}

void SliderLogic::pressTrack(double xTwips)
{
    surface_.drawKnobLook(true);
    if (bKnobDrag_)
        return; // as on the knob: a second button during a drag changes nothing of the drag
    knobGrabX_ = static_cast<float>(knobMiddleTwips());
    bKnobDrag_ = true;
    dragKnobTo(static_cast<int64_t>(std::floor(std::clamp(xTwips - knobGrabX_, Int32Low, Int32High))));
}

// Pointer positions are pixels' left edges, so the knob's middle is the left edge of its middle pixel:
// a knob held there and a pointer on the same pixel put the knob exactly where a drag of the knob by
// that pixel puts it.
double SliderLogic::knobMiddleTwips() const
{
    return std::floor(knobWidth_ / TwipsPerPixel / 2) * TwipsPerPixel;
}

void SliderLogic::dragKnobTo(int64_t n)
{
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(RoundHalfEven(width_ - knobWidth_)),
                                           DragPositionHigh);
    if (n < 0)
        n = 0;
    if (n > last)
        n = last;
    // A control no wider than its knob has no track: the knob stays at 0.
    if (last <= 0 || unitsPerPercent_ <= 0)
        n = 0;
    knobLeftAtDrag_ = static_cast<int>(n);
    moveKnobTo(static_cast<double>(n));
    if (unitsPerPercent_ > 0) {
        const float fraction = static_cast<float>(n) / unitsPerPercent_;
        percent_ = static_cast<int>(std::floor(fraction));
        value_ = static_cast<float>(static_cast<double>(fraction / 100.0f) * valueRange_);
    } else {
        percent_ = 0;
        value_ = 0;
    }
    raiseChange();
    raiseMoved();
}

void SliderLogic::release()
{
    // The drag must end whatever happens while drawing.
    try {
        surface_.drawKnobLook(false);
    } catch (...) {
    }
    bKnobDrag_ = false;
}

SliderLabel SliderLogic::SetLabel() const
{
    const QString number = QString::number(percent_);
    if (percent_ < 10)
        return {0.0, number + QStringLiteral("  ")};
    if (percent_ < 100)
        return {0.0, number + QStringLiteral(" ")};
    if (percent_ == 100)
        return {30.0, number};
    return {std::nullopt, number};
}

void SliderLogic::moveKnobTo(double leftTwips)
{
    knobLeft_ = leftTwips;
    surface_.placeKnob(knobLeft_, knobTop_);
}

double SliderLogic::knobLeftFor(int percent) const
{
    if (unitsPerPercent_ <= 0)
        return 0; // no track to move along
    return static_cast<double>(unitsPerPercent_) * percent;
}

void SliderLogic::computeUnitsPerPercent()
{
    unitsPerPercent_ = static_cast<float>(width_ - knobWidth_) / 100.0f;
}

// Handlers are copied before the call so that one may add further handlers while it runs.
void SliderLogic::raiseChange()
{
    for (std::size_t i = 0; i < changeHandlers_.size(); ++i) {
        const auto handler = changeHandlers_[i];
        handler(percent_);
    }
}

void SliderLogic::raiseMoved()
{
    for (std::size_t i = 0; i < movedHandlers_.size(); ++i) {
        const auto handler = movedHandlers_[i];
        handler();
    }
}

void SliderLogic::notifyPercentChanged()
{
    for (std::size_t i = 0; i < percentChangedHandlers_.size(); ++i) {
        const auto handler = percentChangedHandlers_[i];
        handler();
    }
}
