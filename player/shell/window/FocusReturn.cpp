#include "player/shell/window/FocusReturn.h"

#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

FocusReturn::FocusReturn(QWidget &window) : QObject(&window)
{
    window.installEventFilter(this);
}

void FocusReturn::watch(QObject *widget)
{
    widget->removeEventFilter(this); // once, however often it is seen
    widget->installEventFilter(this);
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        // A dialog is a child of what it stands over, and a window of its own.
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && child->isWindow())
            watch(child);
        return false;
    }
    auto *dialog = qobject_cast<QWidget *>(watched);
    if (event->type() != QEvent::Hide || !dialog || !dialog->isWindow() || !dialog->parentWidget())
        return false;
    // After the hide has gone to the window system, so that the focus asked for is not lost with the
    // dialog's; and only while nothing else of the player holds the keyboard.
    QPointer<QWidget> over = dialog->parentWidget()->window();
    QTimer::singleShot(0, over, [over] {
        if (!over || !over->isVisible() || over->isMinimized())
            return;
        QWidget *active = QApplication::activeWindow();
        if (active && active != over)
            return; // another window (another dialog) has the keyboard
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != over)
            return;
        over->activateWindow();
    });
    return false;
}
