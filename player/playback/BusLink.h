#pragma once
// The one way from a pipeline's streaming threads to the engine. The bus's sync handler (and the
// notice that a song followed another) runs on streaming threads and may still be running, or
// start, after the engine has let the pipeline go; so they reach the engine only through this
// link, which the pipeline cuts before it lets go. What passes is only posted on: the receiver acts
// on its own thread.
#include "player/playback/BoundedTeardown.h"
#include "player/playback/NextSong.h"

#include <gst/gst.h>
#include <atomic>
#include <memory>
#include <mutex>

// What the engine hears from a pipeline, on the streaming thread that posts it. Each call only
// hands the news on to the engine's thread.
class PipelineListener
{
public:
    // An end of stream, an error, or a change of the stream's length; for a station also its tags
    // and how full its buffer is.
    virtual void busMessage(GstMessage *message) = 0;
    // Messages wait on the bus: they are to be drained.
    virtual void busActive() = 0;
    // The stream handed on to follow the song playing reached the output: the song changed
    // (started), or the choice had been withdrawn meanwhile and the stream is dropped.
    virtual void followReached(bool started, const NextSong::Choice &choice) = 0;

protected:
    ~PipelineListener() = default;
};

class BusLink
{
public:
    explicit BusLink(PipelineListener *listener) : listener_(listener) {}

    // Hands every message posted on bus to the link (self must own this link).
    static void attach(GstBus *bus, const std::shared_ptr<BusLink> &self);
    // From here on nothing reaches the listener; waits for a call that is passing.
    void cut();

    void tellFollow(bool started, const NextSong::Choice &choice);
    // A station plays: its tags and buffering reach the listener too (a file's are not needed).
    void setStreamNews(bool on) { streamNews_ = on; }

    // The pipeline's streaming threads, known from the bus, stopped should it be abandoned.
    const std::shared_ptr<gstsupport::StreamingThreads> &threads() const { return threads_; }

private:
    static GstBusSyncReply onMessage(GstBus *, GstMessage *message, gpointer data);

    std::mutex mutex_;
    PipelineListener *listener_;
    std::atomic<bool> streamNews_{false};
    const std::shared_ptr<gstsupport::StreamingThreads> threads_ = std::make_shared<gstsupport::StreamingThreads>();
};
