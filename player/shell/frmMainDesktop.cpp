#include "player/shell/frmMainDesktop.h"

#include "player/shell/frmMain.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>

void frmMain::OpenPaths(const QStringList &paths, bool play)
{
    const int before = playlist_.model().Count();
    // Songs and folders in a row go in as one drop would take them (one progress box, one "full"
    // message); a playlist file in between is loaded where it stands, as Open loads it.
    QStringList run;
    const auto addRun = [&] {
        if (!run.isEmpty())
            playlist_.DropFiles(run);
        run.clear();
    };
    for (const QString &path : paths) {
        if (Playlist::IsPlaylistFile(path) && !QFileInfo(path).isDir()) {
            addRun();
            guarded([&] { playlist_.LoadPlaylist(path); });
        } else {
            run.append(path);
        }
    }
    addRun();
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
