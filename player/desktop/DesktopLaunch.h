#pragma once
// The program's start, before anything of the player exists: reads the command line (help, version
// and errors are printed here) and, when a player already runs, hands the paths to it; finished()
// then tells main() to end with exitCode(). Otherwise RunPlayer() loads the player module and runs
// the player (DesktopService.h is its side).
//
// The player is a module of its own so that a start that only hands over its files loads none of
// the window's, the toolkit's or GStreamer's libraries: it is done before they could have loaded.
#include "player/desktop/OpenRequest.h"
#include "player/desktop/PlayerStart.h"

#include <QByteArray>

#include <memory>

namespace desktop {

class InstanceClaim;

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

    // What the player is handed; valid while this object lives.
    QuenloPlayerStart playerStart();
    // Loads the player module from beside the program (or from where it is installed) and runs it.
    int RunPlayer(int argc, char **argv);

private:
    bool finished_ = false;
    int exitCode_ = 0;
    QByteArray request_;
    QByteArray socket_;
    std::unique_ptr<InstanceClaim> claim_;
};

} // namespace desktop
