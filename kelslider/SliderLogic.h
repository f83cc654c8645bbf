#pragma once
// What the slider knows and decides, without any widget: its state, the knob's place in twips, the
// arithmetic of writes and drags, and the events. The widget turns pixels and mouse events into calls
// here and places its parts where this says.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The control's own unit: 1/1440 inch, 15 to a (device-independent) pixel.
inline constexpr int TwipsPerPixel = 15;

// Nearest integer, halves to the even neighbour, whatever the floating-point rounding mode is.
double RoundHalfEven(double x);

// The drawing that the logic asks for; the widget provides it.
class SliderSurface
{
public:
    virtual void placeKnob(double leftTwips, double topTwips) = 0;
    virtual void drawKnobLook(bool pressed) = 0;

protected:
    ~SliderSurface() = default;
};

// A horizontal line of the track, in twips, drawn thicknessPixels thick.
struct SliderLine
{
    double x1 = 0;
    double x2 = 0;
    double y = 0;
    int thicknessPixels = 1;
};

// What SetLabel puts on the knob's label: a new left edge (none: unchanged) and the text.
struct SliderLabel
{
    std::optional<double> leftTwips;
    QString text;
};

class SliderLogic
{
public:
    SliderLogic(SliderSurface &surface, double knobWidthTwips);

    int Percent() const { return percent_; }
    void setPercent(int NewPercent);
    int Max() const { return max_; }
    void setMax(int Max) { max_ = Max; }
    int Min() const { return min_; }
    void setMin(int Min) { min_ = Min; }
    float Value() const { return value_; }
    void setValue(float Value);

    float UnitsPerPercent() const { return unitsPerPercent_; }
    int ValueRange() const { return valueRange_; }
    bool KnobDragging() const { return bKnobDrag_; }
    double knobLeft() const { return knobLeft_; }
    double knobTop() const { return knobTop_; }
    const SliderLine &line1() const { return line1_; }
    const SliderLine &line2() const { return line2_; }

    // The control's inner size changed (and when it is first placed).
    void resize(double widthTwips, double heightTwips);
    // The knob got a new image; the track length per percent follows at once, so later writes and
    // drags never run the knob past the track.
    void setKnobWidth(double widthTwips);

    // Mouse on the knob's label; x is the pointer's position within the knob, in twips.
    void press(double xTwips);
    void move(double xTwips);
    void release();
    // Mouse on the track beside the knob; x is the pointer's position within the control, in twips
    // (a pixel's left edge). The knob is grabbed at its middle and dragged under the pointer at once,
    // so the press seeks there and raises what a drag to that point raises; later moves carry on as
    // that drag.
    void pressTrack(double xTwips);

    SliderLabel SetLabel() const;

    void onChange(std::function<void(int &)> handler) { changeHandlers_.push_back(std::move(handler)); }
    void onMoved(std::function<void()> handler) { movedHandlers_.push_back(std::move(handler)); }
    void onPercentChanged(std::function<void()> handler)
    {
        percentChangedHandlers_.push_back(std::move(handler));
    }

private:
    void dragKnobTo(int64_t leftTwips);
    double knobMiddleTwips() const;
    void moveKnobTo(double leftTwips);
    double knobLeftFor(int percent) const;
    void computeUnitsPerPercent();
    void raiseChange();
    void raiseMoved();
    void notifyPercentChanged();

    SliderSurface &surface_;

    int percent_ = 0;
    int max_ = 0;
    int min_ = 0;
    float value_ = 0;
    int valueRange_ = 0;
    float unitsPerPercent_ = 0;
    bool bKnobDrag_ = false;
    float knobGrabX_ = 0;
    int knobLeftAtDrag_ = 0; // KnobLeft: the knob's left edge as the press or the last drag step set it

    double width_ = 0;
    double height_ = 0;
    double knobWidth_ = 0;
    double knobLeft_ = 0;
    double knobTop_ = 0;
    SliderLine line1_;
    SliderLine line2_;

    std::vector<std::function<void(int &)>> changeHandlers_;
    std::vector<std::function<void()>> movedHandlers_;
    std::vector<std::function<void()>> percentChangedHandlers_;
};
