#include "player/playback/MediaPipeline.h"
#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/playback/AudioOutput.h"
#include "player/playback/BoundedTeardown.h"
#include "player/playback/BusLink.h"
#include "player/playback/MidiStreamProbe.h"
#include "player/playback/StreamGain.h"
#include "player/playback/WorkBudget.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

using gstsupport::adopt;
using gstsupport::ElementPtr;
using gstsupport::MessagePtr;

namespace {

// playbin's GstPlayFlags: decode audio only. Pictures and video streams in a file are never
// decoded, which also keeps a headless session away from video output.
constexpr guint kPlayAudioOnly = 0x2;
// For a station, and its buffering too: playbin's queue tells how full it is, so that the sound
// waits until it can go on without breaking up.
constexpr guint kPlayBuffering = 0x100;
// How long a pipeline may take to stop (a few milliseconds as a rule) before it is abandoned rather
// than waited for.
constexpr std::chrono::milliseconds kTeardownTimeout{3000};
// A file this short may be read whole while it prerolls: its about-to-finish at position 0 is real.
constexpr double kReadWholeSeconds = 2.0;
// How long a seek may take to settle.
constexpr GstClockTime kSeekSettle = 500 * GST_MSECOND;
constexpr double kNsPerSecond = 1e9;
// A station's stream is held in memory only this far ahead of the sound (playbin's queue in front
// of the decoder), whatever the server sends: the rest waits in the network until it is needed.
constexpr int kStreamBufferBytes = 512 * 1024;
constexpr gint64 kStreamBufferNs = 1 * GST_SECOND;

// Whether a file may follow without the engine's checks of an open: a plain, non-empty file,
// not a MIDI song (which must pass the MIDI check and loads a soundfont: it is opened as any song is).
bool followable(const QString &path)
{
    if (common::holdsNul(path) || file_kinds::KindOf(path) == file_kinds::Kind::Midi)
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isReadable() && info.size() > 0;
}

template <typename T>
void releaseShared(gpointer data, GClosure * = nullptr)
{
    delete static_cast<std::shared_ptr<T> *>(data);
}

} // namespace

// What the streaming threads share with the engine's thread.
struct MediaPipeline::Streams
{
    Streams(PipelineListener *listener, GstElement *replayGain, GstElement *limiter)
        : link(std::make_shared<BusLink>(listener)), gain(replayGain, limiter)
    {
    }

    const std::shared_ptr<BusLink> link;
    StreamGain gain;
    // Whether the file being opened was read by the MIDI check and passed it. Set by the engine
    // before each open, read on streaming threads.
    std::atomic<bool> midiChecked{false};
    // A station's source gives up a read that waits this long (seconds); 0 while a file is open.
    std::atomic<int> streamTimeout{0};

    // Songs without a gap, guarded by mutex.
    std::mutex mutex;
    std::shared_ptr<NextSong> next;
    bool armed = false;
    QString current;                       // the file playing, which a choice must follow
    double currentSeconds = 0.0;           // its length (0: not known)
    std::optional<NextSong::Choice> taken; // handed to playbin; its stream has not started yet
    std::atomic<bool> dropping{false};     // a choice withdrawn: nothing of its stream is played
    std::atomic<double> reached{-1.0};     // the stream time where the output's last sound ends
    std::atomic<bool> handedAll{false};    // the stream has handed the output its last sound
    std::atomic<bool> endPassed{false};    // the stream's end has reached the output

    // Notes where the sound handed to the output ends, in the stream's own time.
    void noteReached(GstPad *pad, GstBuffer *buffer)
    {
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return;
        GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        if (!event)
            return;
        const GstSegment *segment = nullptr;
        gst_event_parse_segment(event, &segment);
        const GstClockTime end = GST_BUFFER_PTS(buffer)
                                 + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
        const guint64 streamTime = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, end);
        gst_event_unref(event);
        if (streamTime != GST_CLOCK_TIME_NONE)
            reached.store(double(streamTime) / double(GST_SECOND));
    }

    // On a streaming thread, when the file open has been read to its end and playbin asks what
    // comes next: it must be told before this returns, so the choice is read from the shared value.
    static void onAboutToFinish(GstElement *playbin, gpointer data)
    {
        Streams &s = **static_cast<std::shared_ptr<Streams> *>(data);
        std::unique_lock lock(s.mutex);
        // Not during a teardown or an open; and only once, though playbin may ask twice.
        if (!s.armed || s.taken || s.dropping || !s.next)
            return;
        // Some streams ask at their very start, long before their end; a file short enough to be
        // read whole while it prerolls asks there too, rightly.
        gint64 position = 0;
        if (!gst_element_query_position(playbin, GST_FORMAT_TIME, &position) || position <= 0) {
            if (!(s.currentSeconds > 0.0 && s.currentSeconds <= kReadWholeSeconds))
                return;
        }
        const NextSong::Choice choice = s.next->get();
        if (choice.path.isEmpty() || choice.after != s.current || !followable(choice.path))
            return;
        gchar *uri = gst_filename_to_uri(QFile::encodeName(choice.path).constData(), nullptr);
        if (!uri)
            return;
        s.taken = choice;
        // A stream the MIDI check has not read never reaches the MIDI parser.
        s.midiChecked = false;
        lock.unlock();
        // The engine's thread cannot bring the pipeline down meanwhile: that waits for this thread.
        g_object_set(playbin, "uri", uri, nullptr);
        g_free(uri);
    }

    // On a streaming thread, for everything that reaches the output. The stream start after a
    // choice was taken is the moment the song changes, sample for sample.
    static GstPadProbeReturn onOutput(GstPad *pad, GstPadProbeInfo *info, gpointer data)
    {
        Streams &s = **static_cast<std::shared_ptr<Streams> *>(data);
        if (!(info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM)) {
            if (s.dropping)
                return GST_PAD_PROBE_DROP;
            if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
                s.noteReached(pad, GST_PAD_PROBE_INFO_BUFFER(info));
            else if (GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info); list && gst_buffer_list_length(list) > 0)
                s.noteReached(pad, gst_buffer_list_get(list, gst_buffer_list_length(list) - 1));
            return GST_PAD_PROBE_OK;
        }
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        const GstEventType type = GST_EVENT_TYPE(event);
        if (type == GST_EVENT_TAG && !s.dropping) {
            GstTagList *tags = nullptr;
            gst_event_parse_tag(event, &tags);
            if (GstTagList *rest = s.gain.takeGains(tags)) {
                GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_tag(rest);
                gst_event_unref(event);
            }
            return GST_PAD_PROBE_OK;
        }
        if (type == GST_EVENT_STREAM_GROUP_DONE && !s.dropping)
            s.handedAll.store(true); // in place of the end of the stream, when another is to follow
        if (type == GST_EVENT_EOS && !s.dropping)
            s.endPassed.store(true);
        else if (type == GST_EVENT_FLUSH_STOP)
            s.endPassed.store(false); // a seek: the stream goes on from its new place
        if (type != GST_EVENT_STREAM_START)
            return s.dropping && type != GST_EVENT_FLUSH_START && type != GST_EVENT_FLUSH_STOP
                ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        if (!s.dropping) {
            s.gain.streamStarted();
            s.reached.store(-1.0); // a new stream: none of its sound has come yet
            s.handedAll.store(false);
            s.endPassed.store(false);
        }
        std::lock_guard lock(s.mutex);
        if (!s.taken || s.dropping)
            return s.dropping ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK; // a file's first stream
        const NextSong::Choice choice = *s.taken;
        s.taken.reset();
        const NextSong::Choice now = s.next->get();
        const bool stillChosen = now.serial == choice.serial || (now.after == choice.after && now.path == choice.path);
        if (stillChosen) {
            s.current = choice.path;
            s.currentSeconds = 0.0;
        } else {
            s.dropping = true;
            s.armed = false;
        }
        s.link->tellFollow(stillChosen, choice);
        return stillChosen ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
    }

    // decodebin's GstAutoplugSelectResult (its header is not installed): TRY lets the next handler
    // (or the factory) be tried, SKIP passes the factory over.
    static int guardMidiParser(GstElement *, GstPad *, GstCaps *, GstElementFactory *factory, gpointer data)
    {
        const Streams &s = **static_cast<std::shared_ptr<Streams> *>(data);
        constexpr int kTry = 0, kSkip = 2;
        return IsMidiParser(factory) && !s.midiChecked.load() ? kSkip : kTry;
    }

    // The set-up of a station's network source (souphttpsrc), as playbin makes it. Redirects are
    // followed by the HTTP library, which goes only to http and https addresses and ends a loop
    // after a bounded number of hops; the headers and the ICY metadata blocks it reads are bounded
    // by the library and icydemux (255 x 16 bytes at most); the body goes into the bounded queue.
    static void streamSource(GstElement *, GstElement *source, gpointer data)
    {
        const Streams &s = **static_cast<std::shared_ptr<Streams> *>(data);
        const int timeout = s.streamTimeout.load();
        GObjectClass *type = G_OBJECT_GET_CLASS(source);
        if (timeout <= 0 || !g_object_class_find_property(type, "user-agent"))
            return;
        const QString version = QCoreApplication::applicationVersion();
        const QByteArray agent = (version.isEmpty() ? QStringLiteral("Quenlo") : QStringLiteral("Quenlo/") + version).toUtf8();
        g_object_set(source, "user-agent", agent.constData(), "timeout", guint(timeout), nullptr);
        // Our own reconnects (with their pauses, said in the status) replace the source's quiet ones.
        if (g_object_class_find_property(type, "retries"))
            g_object_set(source, "retries", 0, nullptr);
        if (g_object_class_find_property(type, "ssl-strict"))
            g_object_set(source, "ssl-strict", TRUE, nullptr);
    }

    // The set-up of every element playbin makes: fluiddec gets its soundfont, and every decodebin
    // the guard, which runs after playbin's own choice (the signal goes on to the next handler while
    // they say TRY), so that a stream the check has not read never reaches the MIDI parser.
    static void setUpElement(GstElement *, GstElement *element, gpointer data)
    {
        GstElementFactory *factory = gst_element_get_factory(element);
        const gchar *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
        if (g_strcmp0(name, "fluiddec") == 0) {
            // fluiddec looks for a soundfont only in the desktop's data folders; hand it the one found.
            const QByteArray &font = gstsupport::soundFontPath();
            if (!font.isEmpty())
                g_object_set(element, "soundfont", font.constData(), nullptr);
        } else if (g_strcmp0(name, "decodebin") == 0) {
            const auto &streams = *static_cast<std::shared_ptr<Streams> *>(data);
            g_signal_connect_data(element, "autoplug-select", G_CALLBACK(guardMidiParser),
                                  new std::shared_ptr<Streams>(streams), &releaseShared<Streams>, GConnectFlags(0));
        }
    }
};

std::unique_ptr<MediaPipeline> MediaPipeline::create(ElementPtr sink, bool silentSink, PipelineListener *listener,
                                                     ReplayGainMode gainMode)
{
    std::unique_ptr<MediaPipeline> p(new MediaPipeline);
    p->playbin_ = adopt(gst_element_factory_make("playbin", nullptr));
    if (!p->playbin_ || !sink)
        return nullptr;
    audio_output::Chain chain = audio_output::makeChain(sink.get());
    p->sink_ = std::move(sink);
    ElementPtr videoSink = adopt(gst_element_factory_make("fakesink", nullptr));
    if (!chain.bin || !videoSink)
        return nullptr;
    p->silentSink_ = silentSink;
    p->panorama_ = std::move(chain.panorama);
    p->volume_ = std::move(chain.volume);
    p->replayGain_ = std::move(chain.replayGain);
    p->limiter_ = std::move(chain.limiter);
    p->equalizer_ = std::move(chain.equalizer);
    p->streams_ = std::make_shared<Streams>(listener, p->replayGain_.get(), p->limiter_.get());
    p->streams_->gain.setMode(gainMode);

    GstElement *playbin = p->playbin_.get();
    g_object_set(playbin, "flags", kPlayAudioOnly, "audio-sink", chain.bin.get(), "video-sink", videoSink.get(), nullptr);
    g_signal_connect_data(playbin, "element-setup", G_CALLBACK(&Streams::setUpElement),
                          new std::shared_ptr<Streams>(p->streams_), &releaseShared<Streams>, GConnectFlags(0));
    g_signal_connect_data(playbin, "source-setup", G_CALLBACK(&Streams::streamSource),
                          new std::shared_ptr<Streams>(p->streams_), &releaseShared<Streams>, GConnectFlags(0));
    // Songs without a gap: playbin asks for the next file near the end of each, and the output
    // sees where the next one's stream starts.
    g_signal_connect_data(playbin, "about-to-finish", G_CALLBACK(&Streams::onAboutToFinish),
                          new std::shared_ptr<Streams>(p->streams_), &releaseShared<Streams>, GConnectFlags(0));
    GstPad *input = gst_element_get_static_pad(chain.bin.get(), "sink");
    gst_pad_add_probe(input, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST
                                             | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &Streams::onOutput, new std::shared_ptr<Streams>(p->streams_),
                      [](gpointer data) { releaseShared<Streams>(data); });
    gst_object_unref(input);

    // Messages are handled on the engine's thread: the streaming thread that posts one only asks the
    // engine to drain the bus.
    p->bus_.reset(gst_element_get_bus(playbin));
    BusLink::attach(p->bus_.get(), p->streams_->link);
    return p;
}

MediaPipeline::~MediaPipeline()
{
    if (!streams_)
        return; // never built
    // Nothing is taken during the teardown; once the link is cut no message reaches the engine,
    // even from a pipeline that never stops.
    disarm();
    streams_->link->cut();
    if (playbin_ && !abandoned_)
        gstsupport::setStateBounded(playbin_.get(), GST_STATE_NULL, kTeardownTimeout, streams_->link->threads());
}

void MediaPipeline::setUri(const char *uri, bool midiChecked)
{
    // The stream of a file opened afresh is heard, whatever was dropped of a withdrawn one before.
    streams_->dropping = false;
    streams_->midiChecked = midiChecked;
    streams_->streamTimeout = 0;
    streams_->link->setStreamNews(false);
    g_object_set(playbin_.get(), "uri", uri, nullptr);
}

void MediaPipeline::setStreamUri(const QByteArray &url, int timeoutSeconds)
{
    streams_->dropping = false;
    streams_->midiChecked = false;
    streams_->streamTimeout = std::max(1, timeoutSeconds);
    streams_->link->setStreamNews(true);
    g_object_set(playbin_.get(), "flags", kPlayAudioOnly | kPlayBuffering, "buffer-size", kStreamBufferBytes,
                 "buffer-duration", kStreamBufferNs, nullptr);
    g_object_set(playbin_.get(), "uri", url.constData(), nullptr);
}

MediaPipeline::Preroll MediaPipeline::preroll(int budgetMs, int ceilingMs, const std::function<bool()> &overtaken,
                                              QString *error, bool *sinkFailed)
{
    *sinkFailed = false;
    GstElement *playbin = playbin_.get();
    const GstStateChangeReturn change = gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_SUCCESS)
        return Preroll::Ready;
    // A change that failed at once has posted its error already. Otherwise the wait is bounded by
    // the work done, not by the wall clock alone: a busy machine must not turn a good file away.
    const WorkBudget budget(std::chrono::milliseconds(change == GST_STATE_CHANGE_FAILURE ? 0 : budgetMs),
                            std::chrono::milliseconds(change == GST_STATE_CHANGE_FAILURE ? 0 : ceilingMs));
    for (;;) {
        MessagePtr message(gst_bus_timed_pop_filtered(
            bus_.get(), change == GST_STATE_CHANGE_FAILURE ? 0 : GstClockTime(WorkBudget::kLook.count()) * GST_MSECOND,
            GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
        if (!message) {
            if (overtaken && overtaken())
                return Preroll::Overtaken;
            if (budget.spent())
                return Preroll::Failed;
            continue;
        }
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE) {
            if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(playbin))
                return change != GST_STATE_CHANGE_FAILURE ? Preroll::Ready : Preroll::Failed;
            continue;
        }
        GstObject *source = GST_MESSAGE_SRC(message.get());
        *error = gstsupport::errorText(message.get());
        *sinkFailed = source && (source == GST_OBJECT(sink_.get())
                                 || gst_object_has_as_ancestor(source, GST_OBJECT(sink_.get())));
        return Preroll::Failed;
    }
}

int MediaPipeline::audioStreams() const
{
    gint streams = 0;
    g_object_get(playbin_.get(), "n-audio", &streams, nullptr);
    return streams;
}

bool MediaPipeline::holds(const char *factoryName) const
{
    return audio_output::containsFactory(playbin_.get(), factoryName);
}

std::optional<double> MediaPipeline::position() const
{
    gint64 position = 0;
    if (gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &position) && position >= 0)
        return position / kNsPerSecond;
    return std::nullopt;
}

std::optional<double> MediaPipeline::duration() const
{
    gint64 duration = 0;
    if (gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &duration) && duration > 0)
        return duration / kNsPerSecond;
    return std::nullopt;
}

std::optional<double> MediaPipeline::outputEnd() const
{
    if (!streams_->handedAll.load())
        return std::nullopt;
    const double reached = streams_->reached.load();
    return reached >= 0.0 ? std::optional<double>(reached) : std::nullopt;
}

bool MediaPipeline::endPassed() const
{
    return streams_->endPassed.load();
}

bool MediaPipeline::setState(GstState state)
{
    return gst_element_set_state(playbin_.get(), state) != GST_STATE_CHANGE_FAILURE;
}

bool MediaPipeline::stop(GstState state)
{
    if (!abandoned_ && gstsupport::setStateBounded(playbin_.get(), state, kTeardownTimeout, streams_->link->threads()))
        return true;
    abandoned_ = true;
    return false;
}

void MediaPipeline::letGo()
{
    disarm();
    streams_->link->cut();
    // Not waited for, and its threads are left alone: it is slow, not stuck, as far as is known.
    if (!abandoned_)
        gstsupport::setStateBounded(playbin_.get(), GST_STATE_NULL, std::chrono::milliseconds(0));
    abandoned_ = true;
}

bool MediaPipeline::seek(double seconds, bool settle)
{
    if (!gst_element_seek_simple(playbin_.get(), GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 gint64(std::llround(seconds * kNsPerSecond))))
        return false;
    if (settle)
        gst_element_get_state(playbin_.get(), nullptr, nullptr, kSeekSettle);
    return true;
}

void MediaPipeline::flushBus()
{
    gst_bus_set_flushing(bus_.get(), TRUE);
    gst_bus_set_flushing(bus_.get(), FALSE);
}

void MediaPipeline::drainBus()
{
    while (MessagePtr message{gst_bus_pop(bus_.get())}) {
    }
}

void MediaPipeline::setVolume(int hundredthsDb)
{
    g_object_set(volume_.get(), "volume", audio_output::dbToGain(hundredthsDb), nullptr);
}

void MediaPipeline::setBalance(int hundredthsDb)
{
    g_object_set(panorama_.get(), "panorama", audio_output::balanceToPanorama(hundredthsDb), nullptr);
}

void MediaPipeline::setGainMode(ReplayGainMode mode)
{
    streams_->gain.setMode(mode);
}

void MediaPipeline::setEqualizer(const EqualizerGains &gains)
{
    audio_output::applyEqualizer(equalizer_.get(), gains);
    streams_->gain.setEqualizerLifts(gains.lifts());
}

void MediaPipeline::arm(std::shared_ptr<NextSong> next, const QString &path, double seconds, bool mayFollow)
{
    Streams &s = *streams_;
    const std::lock_guard lock(s.mutex);
    s.next = std::move(next);
    // A MIDI song loads its soundfont as it opens: no song follows one without a gap, the next is
    // opened as any song is.
    s.armed = mayFollow && !s.midiChecked;
    s.current = path;
    s.currentSeconds = seconds;
    s.taken.reset();
    s.dropping = false;
}

void MediaPipeline::disarm()
{
    Streams &s = *streams_;
    const std::lock_guard lock(s.mutex);
    s.armed = false;
    s.taken.reset();
}

bool MediaPipeline::followTaken() const
{
    const std::lock_guard lock(streams_->mutex);
    return streams_->taken.has_value();
}
