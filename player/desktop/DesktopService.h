#pragma once
// The player's side of the desktop, in the order the player's start needs it:
//
//   1. constructed from what the program hands over (PlayerStart.h), before the application
//      object: from now on the end signals are caught;
//   2. Serve(host, door), once the application object exists: listens for later starts, whose
//      requests and the end signals go through the window's door (CommandDoor.h);
//   3. Started(), once the window is shown: the door opens (if the window has not opened it):
//      this start's own paths, then what came meanwhile;
//   4. Stop(), when the shut-down begins: later starts wait until this process has ended.
#include "player/desktop/DesktopHost.h"
#include "player/desktop/OpenRequest.h"
#include "player/desktop/PlayerStart.h"

#include <memory>
#include <thread>

namespace desktop {

class CommandDoor;
class InstanceServer;
class SignalBridge;

class DesktopService
{
public:
    explicit DesktopService(const QuenloPlayerStart &start);
    ~DesktopService();
    DesktopService(const DesktopService &) = delete;
    DesktopService &operator=(const DesktopService &) = delete;

    // What comes from outside goes to the host through the door, in order.
    void Serve(DesktopHost &host, CommandDoor &door);
    void Started();
    void Stop();

private:
    static void enter(DesktopHost &host, CommandDoor &door, const OpenRequest &request, bool raise);

    QuenloPlayerStart start_;
    OpenRequest own_;
    std::unique_ptr<InstanceServer> server_;
    std::unique_ptr<SignalBridge> signals_;
    CommandDoor *door_ = nullptr;
    // Lets other starts elect again once this player listens (see Serve).
    std::jthread releasing_;
};

} // namespace desktop
