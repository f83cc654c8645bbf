#include "player/playback/BoundedTeardown.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace gstsupport {

namespace {

struct Change
{
    GstElement *element;  // the change's own reference
    GstState state;
    bool done = false;
    bool abandoned = false;
};

// The workers and their queue. It is never destroyed: a worker held for ever by a pipeline that
// never stops must not be waited for when the program ends.
class TeardownPool
{
public:
    static TeardownPool &instance()
    {
        static TeardownPool *const pool = new TeardownPool;
        return *pool;
    }

    bool run(GstElement *element, GstState state, std::chrono::milliseconds timeout)
    {
        auto change = std::make_shared<Change>(Change{GST_ELEMENT(gst_object_ref(element)), state});
        std::unique_lock lock(mutex_);
        queue_.push_back(change);
        if (free_ == 0 && workers_ < kMaxTeardownWorkers) {
            ++workers_;
            ++free_;  // counted free from the start, so that one worker serves the change
            std::thread([this] { work(); }).detach();
        }
        wake_.notify_one();
        if (finished_.wait_for(lock, timeout, [&] { return change->done; }))
            return true;
        change->abandoned = true;
        ++abandoned_;
        return false;
    }

    int abandoned()
    {
        const std::lock_guard lock(mutex_);
        return abandoned_;
    }

    int workers()
    {
        const std::lock_guard lock(mutex_);
        return workers_;
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            const std::shared_ptr<Change> change = queue_.front();
            queue_.pop_front();
            --free_;
            lock.unlock();
            gst_element_set_state(change->element, change->state);
            gst_object_unref(change->element);
            lock.lock();
            change->done = true;
            if (change->abandoned)
                --abandoned_;
            ++free_;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;      // a change is queued
    std::condition_variable finished_;  // a change has finished
    std::deque<std::shared_ptr<Change>> queue_;
    int workers_ = 0;
    int free_ = 0;  // workers not running a change
    int abandoned_ = 0;
};

} // namespace

bool setStateBounded(GstElement *element, GstState state, std::chrono::milliseconds timeout)
{
    return TeardownPool::instance().run(element, state, timeout);
}

int abandonedStateChanges()
{
    return TeardownPool::instance().abandoned();
}

int teardownWorkers()
{
    return TeardownPool::instance().workers();
}

} // namespace gstsupport
