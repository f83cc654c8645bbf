/*
 * Runs a state change on a detached thread and waits for it up to a timeout, with one mutex
 * deciding whether it finished or was abandoned.
 */
#include "player/playback/BoundedTeardown.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace gstsupport {

namespace {

std::atomic<int> stillAbandoned{0};

// Shared ownership keeps this alive for whichever side ends last.
struct Change
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
};

} // namespace

bool setStateBounded(GstElement *element, GstState state, std::chrono::milliseconds timeout)
{
    auto change = std::make_shared<Change>();
    // The helper holds its own reference, so an abandoned element lives as long as the change does.
    auto *held = GST_ELEMENT(gst_object_ref(element));
    std::thread([held, state, change] {
        gst_element_set_state(held, state);
        gst_object_unref(held);
        std::lock_guard lock(change->mutex);
        change->done = true;
        if (change->abandoned)
            --stillAbandoned;
        change->finished.notify_all();
    }).detach();

    std::unique_lock lock(change->mutex);
    if (change->finished.wait_for(lock, timeout, [&] { return change->done; }))
        return true;
    // The mutex is still held and done is false, so the helper must see this flag later and takes
    // back the count added here exactly once.
    change->abandoned = true;
    ++stillAbandoned;
    return false;
}

int abandonedStateChanges()
{
    return stillAbandoned.load();
}

} // namespace gstsupport
