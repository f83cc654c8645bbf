// The quenlo program. A start that finds a player running hands its command line to it and ends;
// only a start that is to be the player loads the player module (module/PlayerMain.cpp), with its
// window, toolkit and GStreamer libraries.
#include "player/common/FileSizeSignal.h"
#include "player/desktop/DesktopLaunch.h"

#include <dlfcn.h>
#include <thread>

namespace {

// The fonts' configuration (some eighty files, and the cache of every font folder) is read on a
// thread of its own while the player module and its libraries load: the window's first text needs
// it, the loading does not, and the toolkit then finds it read. Started any later, the toolkit
// would often ask for it before the thread was through, and read it a second time itself. The
// library is the one the module links, so the configuration read here is the one it uses.
std::jthread ReadFontConfiguration()
{
    void *fontconfig = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    using Init = int (*)();
    const auto init = fontconfig ? reinterpret_cast<Init>(::dlsym(fontconfig, "FcInit")) : nullptr;
    if (!init)
        return {};  // the toolkit reads it itself
    return std::jthread(init);
}

} // namespace

int main(int argc, char **argv)
{
    common::IgnoreFileSizeSignal();
    desktop::DesktopLaunch launch(argc, argv);
    if (launch.finished())
        return launch.exitCode();
    const std::jthread fonts = ReadFontConfiguration();
    return launch.RunPlayer(argc, argv);
}
