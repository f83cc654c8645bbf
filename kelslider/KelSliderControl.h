#pragma once
// The slider's widget: the black background with the two track lines, the knob picture `Slider` and
// the knob's label `lblPercent`, which takes the mouse. Thin: every decision is SliderLogic's.
#include "KelSlider.h"
#include "SliderLogic.h"

#include <QPixmap>
#include <QSize>
#include <QWidget>

class QLabel;

class KelSliderControl final : public QWidget, public KelSlider, private SliderSurface
{
    Q_OBJECT
public:
    explicit KelSliderControl(QWidget *parent = nullptr);

    QWidget *widget() override { return this; }

    int Percent() const override { return logic_.Percent(); }
    void setPercent(int NewPercent) override;
    int Max() const override { return logic_.Max(); }
    void setMax(int Max) override { logic_.setMax(Max); }
    int Min() const override { return logic_.Min(); }
    void setMin(int Min) override { logic_.setMin(Min); }
    float Value() const override { return logic_.Value(); }
    void setValue(float Value) override;
    void setButtonBitmap(const QString &BitmapFilename) override;
    void SetLabel(int16_t Percent) override;

    void onChange(ChangeHandler handler) override { logic_.onChange(std::move(handler)); }
    void onMoved(MovedHandler handler) override { logic_.onMoved(std::move(handler)); }
    void onPercentChanged(PropertyChangedHandler handler) override
    {
        logic_.onPercentChanged(std::move(handler));
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The track beside the knob: a press seeks to the pointer, and the knob follows the pointer
    // until the button is released (the control holds the mouse from the press on).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeKnob(double leftTwips, double topTwips) override;
    void drawKnobLook(bool pressed) override;
    void setKnobImage(const QImage &image);
    void layOutIfResized();
    void valueShown();

    // Built before Slider exists; that works because its constructor only stores the surface
    // reference and draws nothing.
    SliderLogic logic_;
    QLabel *Slider = nullptr;
    QLabel *lblPercent = nullptr;
    QPixmap knobImage_;
    QPixmap knobPressedImage_;
    // Starts as an invalid size, so the first layOutIfResized always does the layout.
    QSize laidOutSize_;
};
