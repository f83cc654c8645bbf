#pragma once
// The player as the desktop side sees it (player/desktop/DesktopHost.h): a later start's files,
// its wish to see the window and the end of the player; when they may run is the door's (the
// controller's CommandDoor).
#include "player/desktop/DesktopHost.h"

#include <QObject>

#include <functional>

class PlayerController;

class PlayerDesktopHost : public QObject, public DesktopHost
{
    Q_OBJECT
public:
    // `closing` runs when the player starts its shut-down, before anything is saved.
    PlayerDesktopHost(PlayerController &player, std::function<void()> closing);

    void OpenPaths(const QStringList &paths, bool play) override;
    void RaiseWindow() override;
    void ExitPlayer() override;
    void EndSignalled() override;

private:
    PlayerController &player_;
};
