#pragma once
// What the program hands to the player module it loads once it is to be the player. Plain C data
// and functions only: the program and the module each hold their own copy of the code they share,
// so no object of one is used by the other.
#include <cstddef>

extern "C" {

struct QuenloPlayerStart
{
    // This start's own request, as on the wire (OpenRequest.h).
    const char *request;
    std::size_t requestSize;
    // Where to listen for later starts; null when this player runs without that check.
    const char *socket;
    // Called once the player listens: others may elect again.
    void (*listening)(void *context);
    // Called when the shut-down begins: later starts wait until this process has ended.
    void (*ending)(void *context);
    void *context;
};

// The module's one entry: runs the player to its end and gives the exit status.
using QuenloPlayerMainFunction = int (*)(int argc, char **argv, const QuenloPlayerStart *start);
}

namespace desktop {
inline constexpr char kPlayerModule[] = "libquenlo-player.so";
inline constexpr char kPlayerMainName[] = "QuenloPlayerMain";
} // namespace desktop
