#pragma once
// The main window as the desktop side sees it (player/desktop/DesktopHost.h).
#include "player/desktop/DesktopHost.h"

#include <QObject>

#include <functional>

class frmMain;

class frmMainDesktop : public QObject, public DesktopHost
{
    Q_OBJECT
public:
    // `closing` runs when the window starts its shut-down, before anything is saved.
    frmMainDesktop(frmMain &window, std::function<void()> closing);

    void OpenPaths(const QStringList &paths, bool play) override;
    void RaiseWindow() override;
    void ExitPlayer() override;
    bool Busy() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmMain &window_;
    std::function<void()> closing_;
};
