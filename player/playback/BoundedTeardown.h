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
#include <chrono>
#include <gst/gst.h>

namespace gstsupport {

// Brings element down to state (GST_STATE_READY or GST_STATE_NULL). True when it got there within
// timeout; false when it was abandoned (the caller must then stop using it).
bool setStateBounded(GstElement *element, GstState state, std::chrono::milliseconds timeout);

// How many abandoned state changes have not finished yet.
int abandonedStateChanges();

// How many teardown workers there are (free, busy or held by an abandoned change).
int teardownWorkers();

// The most teardown workers there will ever be; past that, changes wait in the queue for one.
inline constexpr int kMaxTeardownWorkers = 4;

} // namespace gstsupport
