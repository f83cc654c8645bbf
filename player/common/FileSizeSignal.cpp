/*
 * Replaces the process's action for SIGXFSZ, with no flags and an empty signal mask.
 */
#include "player/common/FileSizeSignal.h"

#include <csignal>

namespace common {

void IgnoreFileSizeSignal()
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace common
