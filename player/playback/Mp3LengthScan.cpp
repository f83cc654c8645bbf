/*
 * Runs the file through filesrc, mpegaudioparse and fakesink and adds up the frames that go by.
 * The constructor starts the pass; from then on streaming threads fill the Tally through onFrame
 * and onMessage, and the caller's waits read it under the same mutex, woken by its condition
 * variable. At end of stream the end of the latest frame becomes the exact length, while estimate
 * works from the frames counted so far.
 */
#include "player/playback/Mp3LengthScan.h"

#include "player/playback/BoundedTeardown.h"
#include "player/playback/GstSupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using gstsupport::adopt;
using gstsupport::ElementPtr;

namespace {

// Frames enough for a bit rate to go by (about a second of sound).
constexpr std::uint64_t kFramesForEstimate = 40;
constexpr std::chrono::milliseconds kStopTimeout{3000};

} // namespace

// What the pass has seen so far. Written on streaming threads, read on the caller's; shared with the
// callbacks, so it outlives a pass that is abandoned while still running.
struct Mp3LengthScan::Tally
{
    std::mutex mutex;
    std::condition_variable changed;
    FrameHook hook;
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;         // of the frames counted
    std::uint64_t firstOffset = 0;   // where the first frame starts in the file (past any tag)
    std::uint64_t endNs = 0;         // end of the latest frame
    std::int64_t fileSize = 0;
    bool finished = false;           // the last frame went by
    bool failed = false;
    std::function<void(double)> whenExact;

    static void onFrame(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
    {
        Tally &t = **static_cast<std::shared_ptr<Tally> *>(data);
        std::uint64_t number = 0;
        {
            std::lock_guard lock(t.mutex);
            if (t.frames == 0 && GST_BUFFER_OFFSET_IS_VALID(buffer))
                t.firstOffset = GST_BUFFER_OFFSET(buffer);
            number = ++t.frames;
            t.bytes += gst_buffer_get_size(buffer);
            // The maximum keeps a frame whose time steps back from shortening the length; a frame
            // without times still counts in frames and bytes.
            if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer))
                t.endNs = std::max<std::uint64_t>(t.endNs, GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
            // Wakes estimate once, at frame 40; a shorter file wakes it through onMessage instead.
            if (number == kFramesForEstimate)
                t.changed.notify_all();
        }
        // Called with the mutex released: a hook that holds this thread would otherwise hold up
        // the caller's waits beyond their timeouts.
        if (t.hook)
            t.hook(number);
    }

    static GstBusSyncReply onMessage(GstBus *, GstMessage *message, gpointer data)
    {
        Tally &t = **static_cast<std::shared_ptr<Tally> *>(data);
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
            return GST_BUS_DROP;
        std::lock_guard lock(t.mutex);
        if (t.finished || t.failed)
            return GST_BUS_DROP;
        // An end of stream without one timed frame counts as failed, as there is no length to
        // tell.
        if (type == GST_MESSAGE_EOS && t.endNs > 0) {
            t.finished = true;
            // Runs with the mutex held, so the destructor cannot get past its own lock while the
            // callback runs; the callback must not call into this scan.
            if (t.whenExact)
                t.whenExact(t.exactSeconds());
        } else {
            t.failed = true;
        }
        t.changed.notify_all();
        return GST_BUS_DROP;
    }

    double exactSeconds() const { return double(endNs) / 1e9; }
};

struct Mp3LengthScan::Pipeline
{
    ElementPtr pipeline;

    ~Pipeline()
    {
        if (pipeline)
            gstsupport::setStateBounded(pipeline.get(), GST_STATE_NULL, kStopTimeout);
    }
};

Mp3LengthScan::Mp3LengthScan(const QString &path, std::int64_t fileSize, FrameHook hook)
    : tally_(std::make_shared<Tally>()), pipeline_(std::make_unique<Pipeline>())
{
    tally_->hook = std::move(hook);
    tally_->fileSize = fileSize;
    const auto failed = [this] {
        std::lock_guard lock(tally_->mutex);
        tally_->failed = true;
    };

    pipeline_->pipeline = adopt(gst_pipeline_new(nullptr));
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *parser = gst_element_factory_make("mpegaudioparse", nullptr);
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (!pipeline_->pipeline || !source || !parser || !sink) {
        // No bin has taken these elements yet, so their references are still floating: ref_sink
        // makes them ours and unref then frees them.
        for (GstElement *e : {source, parser, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        failed();
        return;
    }
    g_object_set(source, "location", QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                 "blocksize", 65536u, nullptr);
    // Without sync the frames go by as fast as they are parsed, not at playing speed; fakesink
    // emits handoff only with signal-handoffs on.
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    const auto release = [](gpointer data, GClosure *) { delete static_cast<std::shared_ptr<Tally> *>(data); };
    // The signal and the bus handler each own a shared_ptr on the heap, deleted when GStreamer
    // lets go of the handler.
    g_signal_connect_data(sink, "handoff", G_CALLBACK(&Tally::onFrame), new std::shared_ptr<Tally>(tally_),
                          release, GConnectFlags(0));
    gst_bin_add_many(GST_BIN(pipeline_->pipeline.get()), source, parser, sink, nullptr);
    gstsupport::BusPtr bus(gst_element_get_bus(pipeline_->pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), &Tally::onMessage, new std::shared_ptr<Tally>(tally_),
                             [](gpointer data) { delete static_cast<std::shared_ptr<Tally> *>(data); });
    // Started last, with both handlers in place, so that no frame or message goes by uncounted.
    if (!gst_element_link_many(source, parser, sink, nullptr)
        || gst_element_set_state(pipeline_->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        failed();
}

Mp3LengthScan::~Mp3LengthScan()
{
    {
        // Cleared before the stop, which may give up on a pass still running: its end then finds
        // nothing to call.
        std::lock_guard lock(tally_->mutex);
        tally_->whenExact = nullptr;
    }
    pipeline_.reset();
}

std::optional<double> Mp3LengthScan::waitExact(std::chrono::milliseconds budget)
{
    std::unique_lock lock(tally_->mutex);
    tally_->changed.wait_for(lock, budget, [this] { return tally_->finished || tally_->failed; });
    if (tally_->finished)
        return tally_->exactSeconds();
    return std::nullopt;
}

std::optional<double> Mp3LengthScan::estimate(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(tally_->mutex);
    Tally &t = *tally_;
    t.changed.wait_for(lock, timeout, [&] { return t.finished || t.failed || t.frames >= kFramesForEstimate; });
    if (t.finished)
        return t.exactSeconds();
    // A frame or two would tell the bit rate of a variable-rate file's first notes only.
    if (t.frames < kFramesForEstimate || t.bytes == 0 || t.endNs == 0)
        return std::nullopt;
    // Seconds per byte of the frames seen, over every byte from the first frame on.
    const double audioBytes = double(std::max<std::int64_t>(t.fileSize - std::int64_t(t.firstOffset), 0));
    // For example, 16,000 bytes lasting 1 s, in a file with 1,600,000 bytes from the first frame
    // on, give 100 s. Taking the larger size keeps the estimate from falling below the sound
    // already counted.
    return std::max(audioBytes, double(t.bytes)) * (double(t.endNs) / 1e9) / double(t.bytes);
}

void Mp3LengthScan::whenExact(std::function<void(double)> done)
{
    // One lock covers the check and the store, so the pass cannot end between them and leave done
    // uncalled. A later call replaces a callback still waiting.
    std::unique_lock lock(tally_->mutex);
    if (tally_->finished) {
        const double seconds = tally_->exactSeconds();
        lock.unlock();
        done(seconds);
        return;
    }
    tally_->whenExact = std::move(done);
}
