#pragma once
// The seek-bar control as a host sees it: the only header of the control library that a host includes.
//
// The library is a Qt plugin. Its root object implements KelSliderFactory (interface id
// "KelSlider.KelSlider"), which makes controls. Both interfaces are pure abstract classes and the
// events reach the host through callbacks it registers, not through Qt signals: a class with signals
// in a header compiled on both sides would carry two copies of its meta-object, and typed connect()
// calls made in the host would then not match the plugin's signals.
//
// Errors raised to the host are standard exception types (std::overflow_error, std::runtime_error),
// whose type information lives in the C++ runtime that host and library share, so the host can catch
// them whatever way the library was loaded.
#include <QString>
#include <QtPlugin>
#include <cstdint>
#include <functional>

class QWidget;

// One slider control: a horizontal track with a draggable knob that reports its position as a
// percentage. Every call is made on the GUI thread; events are raised synchronously, inside the
// property write or the mouse event that causes them.
class KelSlider
{
public:
    // The argument is the control's stored percentage itself: assigning to it changes what Percent()
    // reads afterwards (the knob is not moved again).
    using ChangeHandler = std::function<void(int &Percent)>;
    using MovedHandler = std::function<void()>;
    using PropertyChangedHandler = std::function<void()>;

    virtual ~KelSlider() = default;

    // The control's widget, for placing and sizing it (it is a child of the parent it was made with
    // and dies with it).
    virtual QWidget *widget() = 0;

    // Knob position as a percentage of the track. A write outside 0-100 is ignored; a write inside
    // moves the knob, raises Change and then the "Percent" property-change notice.
    virtual int Percent() const = 0;
    virtual void setPercent(int NewPercent) = 0;

    // The value range; writes are stored and move nothing.
    virtual int Max() const = 0;
    virtual void setMax(int Max) = 0;
    virtual int Min() const = 0;
    virtual void setMin(int Min) = 0;

    // The position in range units. A write is always stored; inside Min-Max it moves the knob to
    // Value / (Max - Min) as a percentage and raises Change and then the "Percent" notice. Throws
    // std::overflow_error (after storing the value) when Max - Min or that percentage does not fit in
    // 32 bits.
    virtual float Value() const = 0;
    virtual void setValue(float Value) = 0;

    // Loads the knob's image from any image file Qt reads; the knob takes the image's size. Throws
    // std::runtime_error naming the file when it does not load; the knob then keeps its image.
    virtual void setButtonBitmap(const QString &BitmapFilename) = 0;

    // Shows the stored Percent on the knob's label; the argument is not used.
    virtual void SetLabel(int16_t Percent) = 0;

    // Event handlers, called in the order they were added. Change: the percentage changed (writes and
    // drags). Moved: the user dragged the knob (after Change, on every move of a drag). PercentChanged:
    // the property-change notice for "Percent", sent after Change by Percent and Value writes that
    // moved the knob, never by a drag.
    virtual void onChange(ChangeHandler handler) = 0;
    virtual void onMoved(MovedHandler handler) = 0;
    virtual void onPercentChanged(PropertyChangedHandler handler) = 0;
};

// The library's root object. create() returns a new control whose widget is a child of parent and
// owned by it; with no parent the caller owns the control and deletes it.
class KelSliderFactory
{
public:
    virtual ~KelSliderFactory() = default;
    virtual KelSlider *create(QWidget *parent) = 0;
};

#define KelSlider_iid "KelSlider.KelSlider"
Q_DECLARE_INTERFACE(KelSliderFactory, KelSlider_iid)
