// The quenlo program. A start that finds a player running hands its command line to it and ends;
// only a start that is to be the player loads the player module (module/PlayerMain.cpp), with its
// window, toolkit and GStreamer libraries.
#include "player/common/FileSizeSignal.h"
#include "player/desktop/DesktopLaunch.h"

int main(int argc, char **argv)
{
    common::IgnoreFileSizeSignal();
    desktop::DesktopLaunch launch(argc, argv);
    if (launch.finished())
        return launch.exitCode();
    return launch.RunPlayer(argc, argv);
}
