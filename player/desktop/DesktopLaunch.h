#pragma once
// The player's way into the desktop, in the order main() needs it:
//
//   1. constructed from main()'s arguments, before anything else exists: reads the command line
//      (help, version and errors are printed here) and, when a player already runs, hands the
//      paths to it; finished() then tells main() to end with exitCode();
//   2. Serve(host), once the application object exists: listens for later starts and takes the end
//      signals;
//   3. Started(), once the window is shown: this start's own paths, then what came meanwhile;
//   4. Stop(), when the shut-down begins: later starts wait until this process has ended.
#include "player/desktop/DesktopHost.h"
#include "player/desktop/OpenRequest.h"
#include "player/desktop/SingleInstance.h"

#include <QStringList>

#include <memory>

namespace desktop {

class DesktopSession;
class SignalBridge;

class DesktopLaunch
{
public:
    // How long a start waits for a running or starting player to answer.
    static constexpr int kPatienceMs = 10000;

    DesktopLaunch(int argc, char **argv);
    ~DesktopLaunch();
    DesktopLaunch(const DesktopLaunch &) = delete;
    DesktopLaunch &operator=(const DesktopLaunch &) = delete;

    bool finished() const { return finished_; }
    int exitCode() const { return exitCode_; }

    void Serve(DesktopHost &host);
    void Started();
    void Stop();

private:
    bool finished_ = false;
    int exitCode_ = 0;
    OpenRequest own_;
    std::unique_ptr<InstanceClaim> claim_;
    bool primary_ = false;
    std::unique_ptr<InstanceServer> server_;
    std::unique_ptr<SignalBridge> signals_;
    std::unique_ptr<DesktopSession> session_;
};

} // namespace desktop
