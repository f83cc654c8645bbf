#include "player/shell/app/FirstPaint.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches the window until it paints, then hands the step to the event loop and goes: the paint
// event comes before the window's children paint and the frame is handed over, so the step runs
// after both.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget &window, std::function<void()> step, int latestMs)
        : QObject(&window), window_(&window), step_(std::move(step))
    {
        window.installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (!step_)
            return;
        const std::function<void()> step = std::move(step_);
        step_ = nullptr;
        deleteLater();
        step();
    }

    QPointer<QWidget> window_;
    std::function<void()> step_;
};

} // namespace

void AfterFirstPaint(QWidget &window, std::function<void()> step, int latestMs)
{
    new FirstPaintWatch(window, std::move(step), latestMs);
}
