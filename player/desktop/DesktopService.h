#pragma once
// The player's side of the desktop, in the order the player's start needs it:
//
//   1. constructed from what the program hands over (PlayerStart.h), before the application
//      object: from now on the end signals are caught;
//   2. Serve(host), once the application object exists: listens for later starts;
//   3. Started(), once the window is shown: this start's own paths, then what came meanwhile;
//   4. Stop(), when the shut-down begins: later starts wait until this process has ended.
#include "player/desktop/DesktopHost.h"
#include "player/desktop/OpenRequest.h"
#include "player/desktop/PlayerStart.h"

#include <memory>

namespace desktop {

class DesktopSession;
class InstanceServer;
class SignalBridge;

class DesktopService
{
public:
    explicit DesktopService(const QuenloPlayerStart &start);
    ~DesktopService();
    DesktopService(const DesktopService &) = delete;
    DesktopService &operator=(const DesktopService &) = delete;

    void Serve(DesktopHost &host);
    void Started();
    void Stop();

private:
    QuenloPlayerStart start_;
    OpenRequest own_;
    std::unique_ptr<InstanceServer> server_;
    std::unique_ptr<SignalBridge> signals_;
    std::unique_ptr<DesktopSession> session_;
};

} // namespace desktop
