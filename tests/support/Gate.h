#pragma once
// A gate one thread waits at until another opens it; the wait is bounded, so a fault fails the test
// instead of hanging it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fixtures {

class Gate
{
public:
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    // True once open; false when it stayed shut for the whole bound.
    bool wait(std::chrono::seconds bound = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, bound, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace fixtures
