#include "KelSliderControl.h"

#include "KelSliderAccessible.h"
#include "KnobImages.h"

#include <QAccessible>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the knob's image file for reading, and only a regular file: a FIFO named like the knob would
// otherwise keep the open waiting for a writer. The open never waits, and the type is checked on
// the opened file itself. An empty text says why not.
QString openImageFile(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return QStringLiteral("not a regular file");
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}

// Design positions in twips: left, top, width, height.
struct TwipRect
{
    int left, top, width, height;
};
constexpr TwipRect ControlDesign{0, 0, 2025, 480};
constexpr TwipRect KnobDesign{0, 120, 225, 225};
constexpr TwipRect LabelDesign{0, 0, 450, 345};

// Twips to whole pixels, kept within what a widget position can hold.
int toPixels(double twips)
{
    const double pixels = RoundHalfEven(twips / TwipsPerPixel);
    return static_cast<int>(std::clamp(pixels, -1.0e6, 1.0e6));
}

QRect toPixels(const TwipRect &r)
{
    return {toPixels(r.left), toPixels(r.top), toPixels(r.width), toPixels(r.height)};
}

// The mouse position within the knob in twips; the label that takes the mouse may sit off the
// knob's left edge (SetLabel moves it).
double knobX(const QLabel &label, const QMouseEvent &event)
{
    return (label.x() + event.position().x()) * TwipsPerPixel;
}

// Events run the host's handlers; an exception must not unwind through Qt's event dispatch.
template <typename Action> void guarded(Action action)
{
    try {
        action();
    } catch (const std::exception &e) {
        qWarning("KelSlider: an event handler failed: %s", e.what());
    } catch (...) {
        qWarning("KelSlider: an event handler failed");
    }
}

} // namespace

KelSliderControl::KelSliderControl(QWidget *parent)
    : QWidget(parent), logic_(*this, KnobDesign.width)
{
    setObjectName(QStringLiteral("KelSlider"));
    setFocusPolicy(Qt::NoFocus); // the control ignores the keyboard
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Slider = new QLabel(this);
    Slider->setObjectName(QStringLiteral("Slider"));
    Slider->setFocusPolicy(Qt::NoFocus);
    Slider->setAutoFillBackground(true); // black behind the image
    Slider->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Slider->setGeometry(toPixels(KnobDesign));

    lblPercent = new QLabel(Slider); // a child of the knob, so the knob clips it
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setFocusPolicy(Qt::NoFocus);
    lblPercent->setAutoFillBackground(false);
    lblPercent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    lblPercent->setFont(font);
    lblPercent->setGeometry(toPixels(LabelDesign));
    lblPercent->installEventFilter(this);

    setKnobImage(BuiltInKnobImage());
    resize(toPixels(ControlDesign).size());
    layOutIfResized();
    kelslider_accessible::install();
}

void KelSliderControl::setPercent(int NewPercent)
{
    layOutIfResized();
    logic_.setPercent(NewPercent);
    valueShown();
}

void KelSliderControl::setValue(float Value)
{
    layOutIfResized();
    try {
        logic_.setValue(Value);
    } catch (...) {
        valueShown(); // the value is stored before the overflow is raised
        throw;
    }
    valueShown();
}

void KelSliderControl::setButtonBitmap(const QString &BitmapFilename)
{
    const auto fail = [&BitmapFilename](const QString &why) {
        return std::runtime_error(
            QStringLiteral("Cannot load the knob image \"%1\": %2").arg(BitmapFilename, why).toStdString());
    };
    QFile file;
    if (const QString why = openImageFile(file, BitmapFilename); !why.isEmpty())
        throw fail(why);
    // A Windows bitmap is read by the toolkit's own reader at once: asked by name, the toolkit
    // would first load every picture plug-in it has to ask each whether it knows the file.
    QImage image;
    if (file.peek(2) == "BM") {
        QImageReader bitmap(&file, "bmp");
        bitmap.setAutoDetectImageFormat(false);
        image = bitmap.read();
        file.seek(0);
    }
    QImageReader reader(&file);
    if (image.isNull())
        image = reader.read();
    if (image.isNull())
        throw fail(reader.errorString());
    layOutIfResized();
    setKnobImage(image);
}

void KelSliderControl::SetLabel(int16_t)
{
    const SliderLabel label = logic_.SetLabel();
    if (label.leftTwips)
        lblPercent->move(toPixels(*label.leftTwips), lblPercent->y());
    lblPercent->setText(label.text);
}

void KelSliderControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    const auto draw = [&painter](const SliderLine &line, const QColor &colour) {
        const int middle = static_cast<int>(std::floor(line.y / TwipsPerPixel));
        const int top = middle - (line.thicknessPixels - 1) / 2;
        const int left = toPixels(line.x1);
        const int right = toPixels(line.x2);
        painter.fillRect(QRect(left, top, std::max(0, right - left), line.thicknessPixels), colour);
    };
    draw(logic_.line1(), colours.color(QPalette::Dark));  // button shadow
    draw(logic_.line2(), colours.color(QPalette::Light)); // 3-D highlight
}

void KelSliderControl::resizeEvent(QResizeEvent *)
{
    layOutIfResized();
}

bool KelSliderControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lblPercent)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // a quick second press still grabs the knob
        const double x = knobX(*lblPercent, *static_cast<QMouseEvent *>(event));
        guarded([&] {
            layOutIfResized();
            logic_.press(x);
        });
        valueShown();
        return true;
    }
    case QEvent::MouseMove: {
        const double x = knobX(*lblPercent, *static_cast<QMouseEvent *>(event));
        guarded([&] {
            layOutIfResized();
            logic_.move(x);
        });
        valueShown();
        return true;
    }
    case QEvent::MouseButtonRelease:
        logic_.release();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Screen readers follow the value through this event (Qt drops it when no bridge listens).
void KelSliderControl::valueShown()
{
    QAccessibleValueChangeEvent event(this, double(logic_.Value()));
    QAccessible::updateAccessibility(&event);
}

void KelSliderControl::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A strip of the knob that its label leaves uncovered is still the knob.
    const bool onKnob = Slider->geometry().contains(at);
    // The track answers the left button only; another button beside the knob is the host's (a
    // right click is a menu's, never a seek).
    if (!onKnob && event->button() != Qt::LeftButton && !logic_.KnobDragging()) {
        event->ignore();
        return;
    }
    guarded([&] {
        layOutIfResized();
        if (onKnob)
            logic_.press((at.x() - Slider->x()) * TwipsPerPixel);
        else
            logic_.pressTrack(at.x() * TwipsPerPixel);
    });
    valueShown();
    event->accept();
}

void KelSliderControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event); // a quick second press on the track seeks as the first one did
}

void KelSliderControl::mouseMoveEvent(QMouseEvent *event)
{
    // Measured within the knob, as moves on the knob's label are.
    const double x = (event->position().x() - Slider->x()) * TwipsPerPixel;
    guarded([&] {
        layOutIfResized();
        logic_.move(x);
    });
    valueShown();
    event->accept();
}

void KelSliderControl::mouseReleaseEvent(QMouseEvent *event)
{
    logic_.release();
    event->accept();
}

void KelSliderControl::placeKnob(double leftTwips, double topTwips)
{
    Slider->move(toPixels(leftTwips), toPixels(topTwips));
}

void KelSliderControl::drawKnobLook(bool pressed)
{
    Slider->setPixmap(pressed ? knobPressedImage_ : knobImage_);
}

void KelSliderControl::setKnobImage(const QImage &image)
{
    knobImage_ = QPixmap::fromImage(image);
    knobPressedImage_ = QPixmap::fromImage(PressedKnobLook(image));
    drawKnobLook(logic_.KnobDragging());
    Slider->resize(image.size()); // the knob takes the image's size
    logic_.setKnobWidth(image.width() * TwipsPerPixel);
}

// A hidden widget gets its resize event only when it is shown; the track must follow the size at
// once, so every entry point lays the parts out when the size moved on since the last time.
void KelSliderControl::layOutIfResized()
{
    if (size() == laidOutSize_)
        return;
    laidOutSize_ = size();
    logic_.resize(width() * TwipsPerPixel, height() * TwipsPerPixel);
    update();
}
