#include "player/shell/controller/PlayerDesktopHost.h"

#include "player/shell/controller/PlayerController.h"

#include <QCoreApplication>

PlayerDesktopHost::PlayerDesktopHost(PlayerController &player, std::function<void()> closing) : player_(player)
{
    if (closing)
        connect(&player_, &PlayerController::Unloading, this, std::move(closing));
}

void PlayerDesktopHost::OpenPaths(const QStringList &paths, bool play)
{
    player_.OpenPaths(paths, play);
}

void PlayerDesktopHost::RaiseWindow()
{
    player_.Raise();
}

void PlayerDesktopHost::EndSignalled()
{
    player_.EndSignalled();
}

void PlayerDesktopHost::ExitPlayer()
{
    // Exit closes the window, whose shut-down saves what the options say; the program then ends
    // even when a message box or a dialog of its own is still open.
    player_.runCommand(WindowCommand::Exit);
    QCoreApplication::exit(0);
}
