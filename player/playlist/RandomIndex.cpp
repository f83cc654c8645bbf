#include "player/playlist/RandomIndex.h"

#include <chrono>
#include <random>

namespace {

constexpr std::uint32_t kStartState = 0x5EED1234u;

std::mt19937 &generator()
{
    static std::mt19937 gen(kStartState);
    return gen;
}

} // namespace

int16_t RandomIndex(int16_t n)
{
    // 24 random bits scaled into [0, 1): exact in a double, and never 1 (which a floating-point
    // distribution may round to), so the result never exceeds n.
    const double r = double(generator()() >> 8) / double(1u << 24);
    return int16_t((int(n) + 1) * r);
}

void ReseedRandomFromClock()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count()
                       ^ std::chrono::system_clock::now().time_since_epoch().count();
    generator().seed(std::uint32_t(ticks) ^ std::uint32_t(std::uint64_t(ticks) >> 32));
}

void ResetRandomGenerator()
{
    generator().seed(kStartState);
}
