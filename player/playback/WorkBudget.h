#pragma once
// A bound on waiting for work this process does itself (a file's preroll, the MIDI probe), that a
// busy or cold machine does not exceed: it is spent only once both the wall clock and this
// process's processor time have run on by `budget` since it was made. A loaded machine gives the
// process less processor time a second, and a cold one keeps it waiting for the disk, so either
// stretches the bound instead of turning a good file away; a stream that hangs without using the
// processor ends at `ceiling` of wall-clock time. Counting the whole process (not only the thread
// doing the work) never makes it shorter than a plain wall-clock bound of `budget`.
#include <chrono>
#include <ctime>

class WorkBudget
{
public:
    WorkBudget(std::chrono::milliseconds budget, std::chrono::milliseconds ceiling)
        : budget_(budget), ceiling_(ceiling), wallStart_(std::chrono::steady_clock::now()), cpuStart_(cpuNow())
    {
    }

    bool spent() const
    {
        const auto wall = std::chrono::steady_clock::now() - wallStart_;
        return wall >= ceiling_ || (wall >= budget_ && cpuNow() - cpuStart_ >= budget_);
    }

    // How long one wait may last before spent() is asked again.
    static constexpr std::chrono::milliseconds kLook{20};

private:
    static std::chrono::nanoseconds cpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }

    std::chrono::milliseconds budget_;
    std::chrono::milliseconds ceiling_;
    std::chrono::steady_clock::time_point wallStart_;
    std::chrono::nanoseconds cpuStart_;
};
