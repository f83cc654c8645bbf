#include "player/shell/frmMainDesktop.h"

#include "player/shell/frmMain.h"

#include <QApplication>
#include <QEvent>

void frmMain::OpenPaths(const QStringList &paths, bool play)
{
    const int before = playlist_.model().Count();
    // In order, as one drop takes them: a song added, a folder walked, a playlist file loaded as
    // Open loads it; one progress box and one message for the lot.
    playlist_.DropFiles(paths);
    if (play && playlist_.model().Count() > before)
        guarded([&] { PlaySong(int16_t(before + 1)); });
}

frmMainDesktop::frmMainDesktop(frmMain &window, std::function<void()> closing)
    : window_(window), closing_(std::move(closing))
{
    window_.installEventFilter(this);
}

void frmMainDesktop::OpenPaths(const QStringList &paths, bool play)
{
    window_.OpenPaths(paths, play);
}

void frmMainDesktop::RaiseWindow()
{
    if (window_.isMinimized())
        window_.showNormal();
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void frmMainDesktop::ExitPlayer()
{
    // Exit closes the window, whose shut-down saves what the options say; the program then ends
    // even when a message box or a dialog of its own is still open.
    window_.close();
    QCoreApplication::exit(0);
}

bool frmMainDesktop::Busy() const
{
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr
           || window_.sliding();
}

bool frmMainDesktop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &window_ && event->type() == QEvent::Close && closing_) {
        const auto closing = std::move(closing_);
        closing_ = nullptr;
        closing();
    }
    return QObject::eventFilter(watched, event);
}
