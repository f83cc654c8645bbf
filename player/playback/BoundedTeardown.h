#pragma once
// Taking a pipeline down without letting it hold the engine's thread. Going to READY or NULL joins
// the pipeline's streaming threads; an element that never returns from its streaming thread (a
// parser spinning on a broken file) would make that wait endless. The change runs on a teardown
// worker instead, and the caller waits only so long: a pipeline that has not stopped by then is
// abandoned to the worker, which keeps its own reference and lets go of it should the change ever
// finish. An abandoned pipeline must no longer be able to reach its owner (see BusLink in the
// engine); it is never waited for again, and it is leaked if it never stops.
//
// The workers are a small pool of long-lived threads fed from one queue, so a song change costs no
// thread of its own. One worker serves as a rule (the engine waits for each change in turn); a
// worker held by an abandoned change is replaced, up to a bound, so that teardowns go on.
//
// An abandoned pipeline is leaked, but it must not go on using the processor: a parser spinning on
// a broken file would burn a core until the program ends. So the streaming threads of a pipeline
// are known (they announce themselves on its bus), and those of an abandoned one that go on using
// the processor are put to sleep for good; one that was only waiting is left to finish, so that
// its pipeline can still be freed. A thread is stopped only where it holds nothing the rest of the program needs: while
// it runs an element's own code, not inside the C library, GLib, GStreamer's core, Qt or the
// player (whose locks are shared with everyone); elsewhere it is tried again a moment later.
#include <chrono>
#include <cstdint>
#include <gst/gst.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/types.h>

namespace gstsupport {

// The streaming threads of one pipeline. Its bus's sync handler hands every message to note(),
// on the thread that posts it; a stream-status message is posted by a streaming thread itself as
// it starts and as it ends its work.
class StreamingThreads : public std::enable_shared_from_this<StreamingThreads>
{
public:
    void note(GstMessage *message);
    // Puts every thread still working to sleep for good (the pipeline has been abandoned); comes
    // back at once, the threads are stopped in the background.
    void stop();
    // How many of them are asleep for good.
    int stopped() const;

private:
    void stopAll();

    mutable std::mutex mutex_;
    std::set<pid_t> running_;
    std::set<pid_t> stopped_;
    bool stopping_ = false;
};

// Brings element down to state (GST_STATE_READY or GST_STATE_NULL). True when it got there within
// timeout; false when it was abandoned (the caller must then stop using it), and then the threads
// given, if any, are stopped.
bool setStateBounded(GstElement *element, GstState state, std::chrono::milliseconds timeout,
                     const std::shared_ptr<StreamingThreads> &threads = {});

// How many abandoned state changes have not finished yet.
int abandonedStateChanges();

// How many teardown workers there are (free, busy or held by an abandoned change).
int teardownWorkers();

// Whether a thread caught at that address of code may be put to sleep: not at an unknown place
// (0), not in the code of the libraries the whole program shares. The signal handler asks exactly
// this; it is here so that each refusal can be tried on real code. Takes a fresh look at the
// libraries loaded, as every stop does.
bool mayStopThreadAt(std::uintptr_t address);

// The most teardown workers there will ever be; past that, changes wait in the queue for one.
inline constexpr int kMaxTeardownWorkers = 4;

} // namespace gstsupport
