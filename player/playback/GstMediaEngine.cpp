#include "player/playback/GstMediaEngine.h"
#include "player/common/PathCheck.h"
#include "player/playback/BoundedTeardown.h"
#include "player/playback/GstSupport.h"
#include "player/playback/MidiFileCheck.h"
#include "player/playback/MidiStreamProbe.h"
#include "player/playback/Mp3LengthScan.h"
#include "player/playback/ReplayGain.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <optional>

using gstsupport::adopt;
using gstsupport::BusPtr;
using gstsupport::ElementPtr;
using gstsupport::MessagePtr;

namespace {

// playbin's GstPlayFlags: decode audio only. Pictures and video streams in a file are never
// decoded, which also keeps a headless session away from video output.
constexpr guint kPlayAudioOnly = 0x2;

// The longest an open may take before the file counts as unplayable. Broken files fail far sooner
// (GStreamer reports the error at once); this only bounds a stream that never prerolls.
constexpr int kOpenTimeoutMs = 1000;
// A soundfont of a hundred megabytes is loaded when a MIDI file prerolls; a slow machine gets
// this much longer for it.
constexpr int kMidiOpenTimeoutMs = 5000;
// How long a pipeline may take to stop (a few milliseconds as a rule) before it is abandoned rather
// than waited for.
constexpr std::chrono::milliseconds kTeardownTimeout{3000};
// MIDI files are read whole by the checker (and by GStreamer's parser); real ones are far smaller.
constexpr qint64 kMaxMidiBytes = 64 << 20;
// A file this short may be read whole while it prerolls: its about-to-finish at position 0 is real.
constexpr double kReadWholeSeconds = 2.0;
// How long a seek may take to settle before MediaPosition reads the new place.
constexpr GstClockTime kSeekSettle = 500 * GST_MSECOND;

constexpr double kNsPerSecond = 1e9;

// A change of the pipeline's place smaller than this is no step; stepping on at every read for
// kRunsFor, it runs.
constexpr double kPlaceMoved = 0.001;
constexpr std::chrono::milliseconds kRunsFor{100};
// The furthest the place runs on by the clock alone while the output holds: an output that never
// starts does not have the song seem to play on to its end.
constexpr double kMaxHoldLead = 2.0;

double dbToGain(int hundredthsDb)
{
    return std::pow(10.0, hundredthsDb / 2000.0);
}

// audiopanorama's simple method scales one channel by 1 - |panorama| and leaves the other, so the
// panorama value for an attenuation in hundredths of a dB follows directly; positive pans right,
// i.e. attenuates the left channel.
double balanceToPanorama(int hundredthsDb)
{
    const double cut = 1.0 - dbToGain(-std::abs(hundredthsDb));
    return hundredthsDb >= 0 ? cut : -cut;
}

bool containsFactory(GstElement *bin, const char *factoryName)
{
    bool found = false;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done && !found) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *factory = gst_element_get_factory(element);
            found = factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)),
                                         factoryName) == 0;
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

// Where no device can be opened (a build machine without a sound card): a sink that keeps to the
// clock, so that playback still proceeds in real time and reaches the end of the file.
GstElement *makeSilentSink()
{
    GstElement *sink = gst_element_factory_make("fakesink", "silent-audio-sink");
    if (sink)
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// The texts of the warnings and errors an element posted on bus, joined.
QString problemsOn(GstBus *bus)
{
    QStringList texts;
    while (MessagePtr message{gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_WARNING | GST_MESSAGE_ERROR))}) {
        GError *error = nullptr;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_WARNING)
            gst_message_parse_warning(message.get(), &error, nullptr);
        else
            gst_message_parse_error(message.get(), &error, nullptr);
        if (error && error->message && !texts.contains(QString::fromUtf8(error->message)))
            texts << QString::fromUtf8(error->message);
        if (error)
            g_error_free(error);
    }
    return texts.join(QStringLiteral("; "));
}

// autoaudiosink stands in a fakesink of its own when no output would open.
bool outputsToNothing(GstElement *sink)
{
    return GST_IS_BIN(sink) && containsFactory(sink, "fakesink");
}

// The desktop's default output, or the silent sink when no device opens; *problem says why there
// is no sound (empty when there is).
ElementPtr makeDesktopSink(QString *problem)
{
    problem->clear();
    ElementPtr sink = adopt(gst_element_factory_make("autoaudiosink", nullptr));
    if (!sink) {
        *problem = QStringLiteral("GStreamer has no audio output (autoaudiosink is missing)");
        return adopt(makeSilentSink());
    }
    // A bus of its own while it looks for a device, so that what each candidate said is kept.
    BusPtr bus(gst_bus_new());
    gst_element_set_bus(sink.get(), bus.get());
    const bool ready = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    const QString said = problemsOn(bus.get());
    gst_element_set_bus(sink.get(), nullptr);
    if (ready && !outputsToNothing(sink.get()))
        return sink;
    *problem = said.isEmpty() ? QStringLiteral("no sound device or sound server could be opened") : said;
    if (ready)
        return sink; // its own stand-in keeps real time
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return adopt(makeSilentSink());
}

// The audio output: balance and volume on the samples themselves, then the sink. They sit right in
// front of the sink, past playbin's own queue (a second of sound), so that a change is heard at once;
// and they act the same whatever the sink (playbin would hand volume to a sink that implements it).
ElementPtr makeOutput(GstElement *sink, ElementPtr *panorama, ElementPtr *volume, ElementPtr *replayGain,
                      ElementPtr *limiter)
{
    ElementPtr bin = adopt(gst_bin_new("output"));
    GstElement *chain[] = {
        gst_element_factory_make("audioconvert", nullptr),
        // ReplayGain first, so that the volume and balance act on the song at its level.
        gst_element_factory_make("rgvolume", "replaygain"),
        gst_element_factory_make("rglimiter", "limiter"),
        gst_element_factory_make("audiopanorama", "balance"),
        gst_element_factory_make("volume", "level"),
        gst_element_factory_make("audioconvert", nullptr),
        gst_element_factory_make("audioresample", nullptr),
        sink,
    };
    bool complete = true;
    for (GstElement *element : chain) {
        if (element)
            gst_bin_add(GST_BIN(bin.get()), element); // the bin owns it from here on
        else
            complete = false;
    }
    if (!complete)
        return nullptr;
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        if (!gst_element_link(chain[i], chain[i + 1]))
            return nullptr;
    gst_util_set_object_arg(G_OBJECT(chain[3]), "method", "simple");
    // The gain is the engine's to choose (rgvolume's own reading of the tags would carry one song's
    // gain into the next where songs follow without a gap): it is always the fallback gain, with the
    // headroom to apply it whole; the limiter keeps what it lifts from clipping.
    g_object_set(chain[1], "headroom", 60.0, "fallback-gain", 0.0, nullptr);
    g_object_set(chain[2], "enabled", FALSE, nullptr);
    GstPad *input = gst_element_get_static_pad(chain[0], "sink");
    const bool ghosted = gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input));
    gst_object_unref(input);
    if (!ghosted)
        return nullptr;
    replayGain->reset(GST_ELEMENT(gst_object_ref(chain[1])));
    limiter->reset(GST_ELEMENT(gst_object_ref(chain[2])));
    panorama->reset(GST_ELEMENT(gst_object_ref(chain[3])));
    volume->reset(GST_ELEMENT(gst_object_ref(chain[4])));
    return bin;
}

bool isMidiFile(const QString &path)
{
    return path.endsWith(".mid", Qt::CaseInsensitive) || path.endsWith(".midi", Qt::CaseInsensitive)
        || path.endsWith(".kar", Qt::CaseInsensitive);
}

std::span<const unsigned char> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())};
}

// How long the look at what GStreamer would parse as MIDI may take, reading the song whole.
constexpr std::chrono::milliseconds kMidiProbeTimeout{3000};

// GStreamer's MIDI parser trusts every length in what it is handed, and it is handed whatever
// GStreamer finds to be MIDI, whatever wraps it (tags in front, a RIFF file) and whatever the file's
// name: so what it would read is found as GStreamer finds it, and must pass the strict check first.
// A file named like a MIDI file must pass too. Empty when the file may go on to GStreamer, else why
// not; *midi tells whether GStreamer will parse it as MIDI.
QString midiRefusal(const QString &path, qint64 size, bool *midi)
{
    *midi = false;
    if (size > kMaxMidiBytes && isMidiFile(path))
        return QStringLiteral("The file is too large for a MIDI file.");
    const MidiStream stream = ProbeMidiStream(path, kMaxMidiBytes, kMidiProbeTimeout);
    QByteArray song;
    switch (stream.kind) {
    case MidiStream::Unknown:
        return QStringLiteral("The MIDI song in the file cannot be read whole.");
    case MidiStream::Midi:
        *midi = true;
        song = stream.bytes;
        break;
    case MidiStream::NotMidi:
        if (!isMidiFile(path))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || (song = file.readAll()).size() != size)
            return QStringLiteral("The file cannot be read.");
        break;
    }
    const MidiFileVerdict verdict = CheckMidiFile(bytesOf(song));
    if (verdict.ok)
        return {};
    return QStringLiteral("Not a playable MIDI file: ") + QString::fromStdString(verdict.reason) + QLatin1Char('.');
}

// The error message's text as GStreamer gives it for the user ("Could not determine type of
// stream.", "Internal data stream error.").
QString errorText(GstMessage *message)
{
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    QString text = error && error->message ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text.isEmpty() ? QStringLiteral("The file cannot be played.") : text;
}

} // namespace

// Stands between a pipeline's bus and the engine. The bus's sync handler runs on streaming threads
// and may still be running (or start) after the engine has let the pipeline go, so it reaches the
// engine only through this link, which the engine cuts before it lets go.
struct GstMediaEngine::BusLink
{
    std::mutex mutex;
    GstMediaEngine *engine = nullptr;
    // Whether the file being opened was read by the MIDI check and passed it: only then may the MIDI
    // parser be plugged. Set by the engine before each open, read on streaming threads.
    std::atomic<bool> midiChecked{false};
    // The pipeline's streaming threads, stopped should it have to be abandoned.
    const std::shared_ptr<gstsupport::StreamingThreads> threads = std::make_shared<gstsupport::StreamingThreads>();

    // Songs without a gap, guarded by mutex. The engine arms the link once a file is open and
    // disarms it before it stops the stream, so nothing is taken during a teardown or an open.
    // While armed, playbin's about-to-finish takes the window's choice (if it follows the file open)
    // and hands it to playbin; the start of its stream at the output then switches the song, or,
    // should the window have chosen otherwise meanwhile, ends the song there and drops the rest.
    std::shared_ptr<NextSong> next;
    bool armed = false;
    QString current;                       // the file playing, which a choice must follow
    double currentSeconds = 0.0;           // its length (0: not known)
    std::optional<NextSong::Choice> taken; // handed to playbin; its stream has not started yet
    std::atomic<bool> dropping{false};     // a choice withdrawn: nothing of its stream is played

    // ReplayGain, guarded by mutex: the mode, and the gains the tags of the stream at the output
    // gave; the gain is set on the output's rgvolume as the tags pass, in step with the samples.
    ReplayGainMode gainMode = ReplayGainMode::Off;
    ReplayGains gains;
    GstElement *replayGain = nullptr; // the pipeline's; it outlives every probe call
    GstElement *limiter = nullptr;

    void applyGain()
    {
        if (!replayGain)
            return;
        g_object_set(replayGain, "fallback-gain", std::clamp(ChosenGain(gainMode, gains), -60.0, 60.0), nullptr);
        g_object_set(limiter, "enabled", gboolean(gainMode != ReplayGainMode::Off), nullptr);
    }

    // Takes the gains out of a tag list (rgvolume must not read them itself), R128 gains of Opus
    // files converted; returns the list without them, or null when nothing was taken.
    GstTagList *takeGains(const GstTagList *tags)
    {
        bool taken = false;
        double value = 0.0;
        double reference = 89.0;
        const bool referenced = gst_tag_list_get_double(tags, GST_TAG_REFERENCE_LEVEL, &reference);
        const double shift = referenced && std::isfinite(reference) ? 89.0 - reference : 0.0;
        if (gst_tag_list_get_double(tags, GST_TAG_TRACK_GAIN, &value)) {
            gains.track = value + shift;
            taken = true;
        }
        if (gst_tag_list_get_double(tags, GST_TAG_ALBUM_GAIN, &value)) {
            gains.album = value + shift;
            taken = true;
        }
        const guint comments = gst_tag_list_get_tag_size(tags, GST_TAG_EXTENDED_COMMENT);
        for (guint i = 0; i < comments; ++i) {
            const gchar *comment = nullptr;
            if (gst_tag_list_peek_string_index(tags, GST_TAG_EXTENDED_COMMENT, i, &comment) && comment) {
                const ReplayGains before = gains;
                TakeR128Comment(QString::fromUtf8(comment), gains);
                taken = taken || before.track != gains.track || before.album != gains.album;
            }
        }
        const char *names[] = {GST_TAG_TRACK_GAIN, GST_TAG_TRACK_PEAK, GST_TAG_ALBUM_GAIN, GST_TAG_ALBUM_PEAK,
                               GST_TAG_REFERENCE_LEVEL};
        bool present = taken;
        for (const char *name : names)
            present = present || gst_tag_list_get_tag_size(tags, name) > 0;
        if (!present)
            return nullptr;
        GstTagList *rest = gst_tag_list_copy(tags);
        for (const char *name : names)
            gst_tag_list_remove_tag(rest, name);
        return rest;
    }

    void cut()
    {
        std::lock_guard lock(mutex);
        engine = nullptr;
    }

    // On a streaming thread, when the file open has been read to its end and playbin asks what
    // comes next: it must be told before this returns, so the choice is read from the shared value.
    static void onAboutToFinish(GstElement *playbin, gpointer data)
    {
        auto *link = static_cast<std::shared_ptr<BusLink> *>(data)->get();
        std::unique_lock lock(link->mutex);
        // Not during a teardown or an open; and only once, though playbin may ask twice.
        if (!link->engine || !link->armed || link->taken || link->dropping || !link->next)
            return;
        // Some streams ask at their very start, long before their end; a file short enough to be
        // read whole while it prerolls asks there too, rightly.
        gint64 position = 0;
        if (!gst_element_query_position(playbin, GST_FORMAT_TIME, &position) || position <= 0) {
            if (!(link->currentSeconds > 0.0 && link->currentSeconds <= kReadWholeSeconds))
                return;
        }
        const NextSong::Choice choice = link->next->get();
        if (choice.path.isEmpty() || choice.after != link->current || !followable(choice.path))
            return;
        gchar *uri = gst_filename_to_uri(QFile::encodeName(choice.path).constData(), nullptr);
        if (!uri)
            return;
        link->taken = choice;
        // A stream the MIDI check has not read never reaches the MIDI parser.
        link->midiChecked = false;
        lock.unlock();
        // The engine's thread cannot bring the pipeline down meanwhile: that waits for this thread.
        g_object_set(playbin, "uri", uri, nullptr);
        g_free(uri);
    }

    // On a streaming thread, for everything that reaches the output. The stream start after a
    // choice was taken is the moment the song changes, sample for sample.
    static GstPadProbeReturn onOutput(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        auto *link = static_cast<std::shared_ptr<BusLink> *>(data)->get();
        if (!(info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM))
            return link->dropping ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        const GstEventType type = GST_EVENT_TYPE(event);
        if (type == GST_EVENT_TAG && !link->dropping) {
            GstTagList *tags = nullptr;
            gst_event_parse_tag(event, &tags);
            std::lock_guard lock(link->mutex);
            if (GstTagList *rest = link->takeGains(tags)) {
                link->applyGain();
                GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_tag(rest);
                gst_event_unref(event);
            }
            return GST_PAD_PROBE_OK;
        }
        if (type != GST_EVENT_STREAM_START)
            return link->dropping && type != GST_EVENT_FLUSH_START && type != GST_EVENT_FLUSH_STOP
                ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        std::lock_guard lock(link->mutex);
        if (!link->dropping) {
            // Each stream brings its own gains, or none.
            link->gains = {};
            link->applyGain();
        }
        if (!link->taken || link->dropping)
            return link->dropping ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK; // a file's first stream
        const NextSong::Choice choice = *link->taken;
        link->taken.reset();
        const NextSong::Choice now = link->next->get();
        const bool stillChosen = now.serial == choice.serial || (now.after == choice.after && now.path == choice.path);
        if (stillChosen) {
            link->current = choice.path;
            link->currentSeconds = 0.0;
        } else {
            link->dropping = true;
            link->armed = false;
        }
        if (GstMediaEngine *engine = link->engine)
            engine->deliverFollow(stillChosen, choice);
        return stillChosen ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
    }

    // Whether a file may follow without the engine's checks of an open: a plain, non-empty file,
    // not a MIDI song (which must pass the MIDI check and loads a soundfont: it opens as always).
    static bool followable(const QString &path)
    {
        if (common::holdsNul(path) || isMidiFile(path))
            return false;
        const QFileInfo info(path);
        return info.isFile() && info.isReadable() && info.size() > 0;
    }

    static void release(gpointer data, GClosure *) { delete static_cast<std::shared_ptr<BusLink> *>(data); }

    // decodebin's GstAutoplugSelectResult (its header is not installed): TRY lets the next handler
    // (or the factory) be tried, SKIP passes the factory over.
    static int guardMidiParser(GstElement *, GstPad *, GstCaps *, GstElementFactory *factory, gpointer data)
    {
        const auto &link = *static_cast<std::shared_ptr<BusLink> *>(data);
        constexpr int kTry = 0, kSkip = 2;
        return IsMidiParser(factory) && !link->midiChecked.load() ? kSkip : kTry;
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
            const auto &link = *static_cast<std::shared_ptr<BusLink> *>(data);
            g_signal_connect_data(element, "autoplug-select", G_CALLBACK(guardMidiParser),
                                  new std::shared_ptr<BusLink>(link), &release, GConnectFlags(0));
        }
    }

    static GstBusSyncReply onMessage(GstBus *, GstMessage *message, gpointer data)
    {
        auto *link = static_cast<std::shared_ptr<BusLink> *>(data)->get();
        link->threads->note(message);
        std::lock_guard lock(link->mutex);
        if (GstMediaEngine *engine = link->engine) {
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR || type == GST_MESSAGE_DURATION_CHANGED)
                engine->deliverMessage(message);
            engine->scheduleBusDrain();
        }
        return GST_BUS_PASS;
    }
};

struct GstMediaEngine::Pipeline
{
    ElementPtr playbin;
    ElementPtr panorama;
    ElementPtr volume;
    ElementPtr replayGain;
    ElementPtr limiter;
    ElementPtr sink;
    BusPtr bus;
    std::shared_ptr<BusLink> link = std::make_shared<BusLink>();
    bool silentSink = false;
    bool abandoned = false; // a state change did not finish: it is the helper's now

    ~Pipeline()
    {
        // Once the link is cut no message reaches the engine, even from a pipeline that never stops.
        link->cut();
        if (playbin && !abandoned)
            gstsupport::setStateBounded(playbin.get(), GST_STATE_NULL, kTeardownTimeout, link->threads);
    }

    // Stops the stream (READY keeps the device) without waiting on it for ever; false when the
    // pipeline did not stop and was abandoned.
    bool stop(GstState state)
    {
        if (!abandoned && gstsupport::setStateBounded(playbin.get(), state, kTeardownTimeout, link->threads))
            return true;
        abandoned = true;
        return false;
    }

    // Drops whatever the previous file left on the bus, so it cannot be taken for the next one's.
    void flushBus() const
    {
        gst_bus_set_flushing(bus.get(), TRUE);
        gst_bus_set_flushing(bus.get(), FALSE);
    }
};

GstMediaEngine::GstMediaEngine(QObject *parent) : GstMediaEngine(SinkFactory{}, parent) {}

GstMediaEngine::GstMediaEngine(SinkFactory sinkFactory, QObject *parent)
    : MediaEngine(parent), sinkFactory_(std::move(sinkFactory))
{
    gstsupport::ensureInitialised();
    gstsupport::soundFontPath(); // looked up here, on the engine's thread, not in a streaming thread
}

GstMediaEngine::~GstMediaEngine()
{
    lengthScan_.reset(); // first: its end must find no engine to tell
    pipeline_.reset();
}

void GstMediaEngine::setLengthScan(std::chrono::milliseconds budget, std::function<void(std::uint64_t)> hook)
{
    lengthScanBudget_ = budget;
    lengthScanHook_ = std::move(hook);
}

bool GstMediaEngine::buildPipeline(bool silentSink)
{
    pipeline_.reset();
    auto p = std::make_unique<Pipeline>();
    p->playbin = adopt(gst_element_factory_make("playbin", nullptr));
    if (!p->playbin)
        return false;

    ElementPtr sink;
    if (silentSink)
        sink = adopt(makeSilentSink());
    else if (sinkFactory_)
        sink = adopt(sinkFactory_());
    else
        sink = makeDesktopSink(&outputProblem_);
    if (!sink)
        return false;
    ElementPtr output = makeOutput(sink.get(), &p->panorama, &p->volume, &p->replayGain, &p->limiter);
    p->sink = std::move(sink);
    ElementPtr videoSink = adopt(gst_element_factory_make("fakesink", nullptr));
    if (!output || !videoSink)
        return false;
    p->silentSink = silentSink;

    g_object_set(p->playbin.get(), "flags", kPlayAudioOnly, "audio-sink", output.get(), "video-sink", videoSink.get(), nullptr);
    g_signal_connect_data(p->playbin.get(), "element-setup", G_CALLBACK(&BusLink::setUpElement),
                          new std::shared_ptr<BusLink>(p->link), &BusLink::release, GConnectFlags(0));

    // Songs without a gap: playbin asks for the next file near the end of each, and the output
    // sees where the next one's stream starts.
    p->link->next = mediaNextValue();
    p->link->replayGain = p->replayGain.get();
    p->link->limiter = p->limiter.get();
    p->link->gainMode = replayGainMode_;
    p->link->applyGain();
    g_signal_connect_data(p->playbin.get(), "about-to-finish", G_CALLBACK(&BusLink::onAboutToFinish),
                          new std::shared_ptr<BusLink>(p->link), &BusLink::release, GConnectFlags(0));
    GstPad *input = gst_element_get_static_pad(output.get(), "sink");
    gst_pad_add_probe(input, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST
                                             | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &BusLink::onOutput, new std::shared_ptr<BusLink>(p->link),
                      [](gpointer data) { delete static_cast<std::shared_ptr<BusLink> *>(data); });
    gst_object_unref(input);

    // Messages are handled on the engine's thread: the streaming thread that posts one only asks the
    // event loop to drain the bus.
    p->bus.reset(gst_element_get_bus(p->playbin.get()));
    p->link->engine = this;
    gst_bus_set_sync_handler(p->bus.get(), &BusLink::onMessage, new std::shared_ptr<BusLink>(p->link),
                             [](gpointer data) { delete static_cast<std::shared_ptr<BusLink> *>(data); });

    pipeline_ = std::move(p);
    ++generation_;
    applyVolume();
    applyBalance();
    return true;
}

void GstMediaEngine::resetPipeline(ResetDepth level)
{
    if (!pipeline_)
        return;
    disarm();
    ++generation_;
    if (!pipeline_->stop(level == KeepDevice ? GST_STATE_READY : GST_STATE_NULL)) {
        // It would not stop: the next file gets a pipeline of its own.
        pipeline_.reset();
        return;
    }
    pipeline_->flushBus();
    ++generation_;
}

void GstMediaEngine::dropPipeline()
{
    pipeline_.reset();
    ++generation_;
}

void GstMediaEngine::arm()
{
    if (!pipeline_)
        return;
    BusLink &link = *pipeline_->link;
    std::lock_guard lock(link.mutex);
    link.next = mediaNextValue();
    // A MIDI song loads its soundfont as it opens, and what follows it opens as always.
    link.armed = !link.midiChecked && !isMidiFile(file_) && !noFollow_;
    link.current = file_;
    link.currentSeconds = durationExact_ ? duration_ : 0.0;
    link.taken.reset();
    link.dropping = false;
}

void GstMediaEngine::disarm()
{
    if (!pipeline_)
        return;
    BusLink &link = *pipeline_->link;
    std::lock_guard lock(link.mutex);
    link.armed = false;
    link.taken.reset();
}

bool GstMediaEngine::followTaken() const
{
    if (!pipeline_)
        return false;
    std::lock_guard lock(pipeline_->link->mutex);
    return pipeline_->link->taken.has_value();
}

void GstMediaEngine::deliverFollow(bool started, const NextSong::Choice &choice)
{
    // Called on a streaming thread.
    const unsigned generation = generation_.load();
    QMetaObject::invokeMethod(
        this,
        [this, started, choice, generation] {
            if (generation != generation_.load() || !pipeline_)
                return;
            if (started)
                followStarted(choice);
            else
                followWithdrawn();
        },
        Qt::QueuedConnection);
}

void GstMediaEngine::followStarted(const NextSong::Choice &choice)
{
    // The file before has played to its last sample; from here on the place is the new file's.
    file_ = choice.path;
    ++opens_;
    lengthScan_.reset();
    lastPosition_ = 0.0;
    hold_.active = false;
    atEnd_ = false;
    error_.clear();
    duration_ = 0.0;
    durationExact_ = true;
    // The output may still tell the place in the file before for a moment: until it tells a
    // place before that one, the new file is at its start.
    gint64 position = 0;
    staleFrom_ = gst_element_query_position(pipeline_->playbin.get(), GST_FORMAT_TIME, &position) && position > 0
        ? position / kNsPerSecond : -1.0;
    gint64 duration = 0;
    if (gst_element_query_duration(pipeline_->playbin.get(), GST_FORMAT_TIME, &duration) && duration > 0)
        duration_ = duration / kNsPerSecond;
    else if (choice.path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        scanLength(choice.path, QFileInfo(choice.path).size());
    if (!(duration_ > 0.0))
        durationExact_ = false; // learnt as it plays, or at its end
    arm();
    Q_EMIT MediaNextStarted(choice.serial);
}

void GstMediaEngine::followWithdrawn()
{
    // The window chose otherwise after the choice had been handed on: the song that was playing
    // has ended here, as at the end of its stream, and the window's own rule goes on from there.
    // What playbin went on with is dropped unheard; the file is opened afresh should it be played
    // or sought again.
    reopenFirst_ = true;
    atEnd_ = true;
    lastPosition_ = duration_;
    hold_.active = false;
    gst_element_set_state(pipeline_->playbin.get(), GST_STATE_PAUSED);
    setState(Stopped);
}

bool GstMediaEngine::reopenAt(double seconds, bool play)
{
    // playbin has been handed the next file (or has gone on with it): a seek there would act on
    // the wrong stream, so the file open is opened afresh at the place asked for.
    const QString path = file_;
    const double duration = duration_;
    const bool exact = durationExact_;
    reopenFirst_ = false;
    resetPipeline(KeepDevice);
    lengthScan_.reset();
    if (!open(path)) {
        resetPipeline(Everything);
        duration_ = 0.0;
        setState(NoFile);
        return false;
    }
    if (!exact && !durationExact_) {
        duration_ = std::max(duration_, duration);
    }
    error_.clear();
    atEnd_ = false;
    const double target = std::clamp(seconds, 0.0, duration_);
    GstElement *playbin = pipeline_->playbin.get();
    if (target > 0.0) {
        gst_element_seek_simple(playbin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                gint64(std::llround(target * kNsPerSecond)));
        gst_element_get_state(playbin, nullptr, nullptr, kSeekSettle);
    }
    lastPosition_ = target;
    staleFrom_ = -1.0;
    hold_.active = false;
    arm();
    if (play && gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error_ = QStringLiteral("The file could not be played.");
        dropPipeline();
        setState(NoFile);
        return false;
    }
    if (play)
        beginHold();
    return true;
}

void GstMediaEngine::setMediaFile(const QString &path)
{
    file_ = path;
    // The previous file, if any, was open: READY keeps the audio device open from file to file, and
    // only the stream goes.
    resetPipeline(KeepDevice);
    lengthScan_.reset();
    ++opens_;
    duration_ = 0.0;
    durationExact_ = true;
    lastPosition_ = 0.0;
    hold_.active = false;
    atEnd_ = false;
    error_.clear();
    reopenFirst_ = false;
    noFollow_ = false;
    staleFrom_ = -1.0;
    const bool opened = !path.isEmpty() && open(path);
    if (opened) {
        error_.clear(); // a device that would not start, then the silent output that did
        arm();
    } else {
        resetPipeline(Everything);
    }
    setState(opened ? Stopped : NoFile);
}

bool GstMediaEngine::open(const QString &path)
{
    // What is plainly not a playable file is turned away before GStreamer sees it; a FIFO or a device
    // node could otherwise block the open, and a name holding a NUL would open the file named by
    // the part before it.
    if (common::holdsNul(path))
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("The file does not exist."));
    if (!info.isFile())
        return fail(QStringLiteral("Not a regular file."));
    if (info.size() == 0)
        return fail(QStringLiteral("The file is empty."));
    QFile file(info.absoluteFilePath());
    if (!info.isReadable() || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The file cannot be read."));
    file.close();
    bool midi = false;
    const QString refusal = midiRefusal(info.absoluteFilePath(), info.size(), &midi);
    if (!refusal.isEmpty())
        return fail(refusal);
    gchar *uri = gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
    if (!uri)
        return fail(QStringLiteral("The file's name cannot be handed to the media library."));

    bool sinkFailed = false;
    bool ready = false;
    for (int attempt = 0; attempt < 2 && !ready; ++attempt) {
        // The device gets another chance with every file, so that sound comes back once it is free.
        const bool silent = attempt == 1;
        if ((!pipeline_ || pipeline_->silentSink != silent) && !buildPipeline(silent))
            break;
        pipeline_->link->midiChecked = midi;
        g_object_set(pipeline_->playbin.get(), "uri", uri, nullptr);
        ready = preroll(midi ? kMidiOpenTimeoutMs : kOpenTimeoutMs, &sinkFailed);
        // Only a sink that refuses to start earns a second try, on the silent sink; a broken file
        // would fail there just the same.
        if (ready || !sinkFailed || silent)
            break;
        outputProblem_ = error_; // the device would not start: the file plays on, silently
    }
    g_free(uri);
    if (!ready)
        return fail(error_.isEmpty() ? QStringLiteral("The file did not open in time.") : error_);

    gint audioStreams = 0;
    g_object_get(pipeline_->playbin.get(), "n-audio", &audioStreams, nullptr);
    if (audioStreams < 1)
        return fail(QStringLiteral("The file holds no sound.")); // a picture, say, that prerolls

    gint64 duration = 0;
    if (gst_element_query_duration(pipeline_->playbin.get(), GST_FORMAT_TIME, &duration) && duration > 0)
        duration_ = duration / kNsPerSecond;
    else if (containsFactory(pipeline_->playbin.get(), "mpegaudioparse"))
        // An MP3 without a Xing/Info frame tells its length only once every frame has been seen.
        scanLength(path, info.size());
    return duration_ > 0.0 || fail(QStringLiteral("The length of the file cannot be found."));
}

void GstMediaEngine::scanLength(const QString &path, qint64 size)
{
    auto scan = std::make_unique<Mp3LengthScan>(path, size, lengthScanHook_);
    if (const auto exact = scan->waitExact(lengthScanBudget_)) {
        duration_ = *exact;
        return;
    }
    // A long file on a slow machine: it opens with an estimate, and the length is put right when
    // the scan is through (or GStreamer learns it while playing), so it is never refused for that.
    const auto estimate = scan->estimate(std::chrono::milliseconds(kOpenTimeoutMs));
    if (!estimate)
        return;
    duration_ = *estimate;
    durationExact_ = false;
    const unsigned open = opens_;
    scan->whenExact([this, open](double seconds) {
        QMetaObject::invokeMethod(this, [this, open, seconds] { learnDuration(open, seconds, true); },
                                  Qt::QueuedConnection);
    });
    lengthScan_ = std::move(scan);
}

void GstMediaEngine::learnDuration(unsigned open, double seconds, bool exact)
{
    if (open != opens_ || durationExact_ || state_ == NoFile || !(seconds > 0.0))
        return;
    duration_ = seconds;
    durationExact_ = exact;
    if (exact)
        lengthScan_.reset();
    Q_EMIT MediaDurationChanged();
}

bool GstMediaEngine::preroll(int timeoutMs, bool *sinkFailed)
{
    *sinkFailed = false;
    GstElement *playbin = pipeline_->playbin.get();
    const GstStateChangeReturn change = gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_SUCCESS)
        return true;
    // A change that failed at once has posted its error already.
    const GstClockTime deadline = gst_util_get_timestamp()
        + (change == GST_STATE_CHANGE_FAILURE ? 0 : GstClockTime(timeoutMs) * GST_MSECOND);
    for (;;) {
        const GstClockTime now = gst_util_get_timestamp();
        MessagePtr message(gst_bus_timed_pop_filtered(
            pipeline_->bus.get(), deadline > now ? deadline - now : 0,
            GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
        if (!message)
            return false;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE) {
            if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(playbin))
                return change != GST_STATE_CHANGE_FAILURE;
            continue;
        }
        GstObject *source = GST_MESSAGE_SRC(message.get());
        error_ = errorText(message.get());
        *sinkFailed = source && (source == GST_OBJECT(pipeline_->sink.get())
                                 || gst_object_has_as_ancestor(source, GST_OBJECT(pipeline_->sink.get())));
        return false;
    }
}

double GstMediaEngine::MediaDuration() const
{
    if (state_ == NoFile)
        return 0.0;
    // An estimate may be short; it must never make the song end early, so it stays ahead of the
    // place played (by more than the half second that rounding the position adds). The end of the
    // stream ends the song instead.
    return durationExact_ ? duration_ : std::max(duration_, lastPosition_ + 2.0);
}

double GstMediaEngine::MediaPosition() const
{
    if (state_ == NoFile || !pipeline_)
        return 0.0;
    if (atEnd_)
        return duration_;
    const double limit = durationExact_ ? duration_ : HUGE_VAL;
    gint64 position = 0;
    const bool told = gst_element_query_position(pipeline_->playbin.get(), GST_FORMAT_TIME, &position) && position >= 0;
    const double seconds = told ? position / kNsPerSecond : -1.0;
    if (told && staleFrom_ >= 0.0 && seconds >= staleFrom_ - 0.001)
        return lastPosition_; // still the file before's place, just after the change of song
    if (told)
        staleFrom_ = -1.0;
    if (hold_.active) {
        // The pipeline's place runs once it steps on at every read for a while: the end of the
        // first buffer alone comes within a few hundredths of a second, then it stands.
        const auto now = std::chrono::steady_clock::now();
        if (told && !hold_.moved) {
            if (hold_.last >= 0.0 && seconds > hold_.last + kPlaceMoved) {
                if (hold_.steps++ == 0)
                    hold_.runSince = hold_.lastAt;
            } else {
                hold_.steps = 0;
            }
            hold_.last = seconds;
            hold_.lastAt = now;
            hold_.moved = hold_.steps >= 2 && now - hold_.runSince >= kRunsFor;
        }
        if (!hold_.moved) {
            // The place played since playing began, or the pipeline's where it is further on;
            // paused or stopped, it stands where it was told last.
            if (state_ == Playing) {
                const double played = std::chrono::duration<double>(now - hold_.since).count();
                const double clock = hold_.from + std::clamp(played, 0.0, kMaxHoldLead);
                lastPosition_ = std::clamp(std::max({lastPosition_, clock, seconds}), 0.0, limit);
            }
            return lastPosition_;
        }
        // Running, but behind what was told: the place waits for the output to catch up.
        if (seconds < lastPosition_)
            return lastPosition_;
        hold_.active = false;
    }
    if (told)
        lastPosition_ = std::clamp(seconds, 0.0, limit);
    return lastPosition_;
}

void GstMediaEngine::beginHold()
{
    hold_ = OutputHold{};
    hold_.active = true;
    hold_.from = lastPosition_;
    hold_.since = std::chrono::steady_clock::now();
}

void GstMediaEngine::setMediaPosition(double seconds)
{
    if (state_ == NoFile || !pipeline_)
        return;
    const double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration_) : 0.0;
    if (reopenFirst_ || followTaken()) {
        reopenAt(target, state_ == Playing);
        return;
    }
    GstElement *playbin = pipeline_->playbin.get();
    // An end reported before the seek belongs to the place left behind.
    ++generation_;
    if (!gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 gint64(std::llround(target * kNsPerSecond))))
        return;
    atEnd_ = false;
    lastPosition_ = target;
    staleFrom_ = -1.0;
    hold_.active = false;
    // Let the seek settle, so that the next read of the position gives the new place.
    gst_element_get_state(playbin, nullptr, nullptr, kSeekSettle);
    if (state_ == Playing)
        beginHold(); // the output starts afresh from the new place
}

void GstMediaEngine::MediaPlay()
{
    if (state_ == NoFile || !pipeline_ || state_ == Playing)
        return;
    if (reopenFirst_) {
        // Played again after its end where the next file had been handed on already.
        if (reopenAt(0.0, true))
            setState(Playing);
        return;
    }
    GstElement *playbin = pipeline_->playbin.get();
    if (atEnd_) {
        // Play after the end starts the file again.
        ++generation_;
        gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
        atEnd_ = false;
        lastPosition_ = 0.0;
        staleFrom_ = -1.0;
    }
    if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error_ = QStringLiteral("The file could not be played.");
        dropPipeline();
        setState(NoFile);
        return;
    }
    beginHold();
    setState(Playing);
}

void GstMediaEngine::MediaPause()
{
    if (state_ != Playing)
        return;
    gst_element_set_state(pipeline_->playbin.get(), GST_STATE_PAUSED);
    setState(Paused);
}

void GstMediaEngine::MediaStop()
{
    // The place is kept: the player rewinds by setting the position itself.
    if (state_ != Playing && state_ != Paused)
        return;
    gst_element_set_state(pipeline_->playbin.get(), GST_STATE_PAUSED);
    setState(Stopped);
}

void GstMediaEngine::setMediaVolume(int hundredthsDb)
{
    volume_ = std::clamp(hundredthsDb, -10000, 0);
    applyVolume();
}

void GstMediaEngine::setMediaReplayGain(int mode)
{
    replayGainMode_ = mode == int(ReplayGainMode::Track) ? ReplayGainMode::Track
                      : mode == int(ReplayGainMode::Album) ? ReplayGainMode::Album
                                                            : ReplayGainMode::Off;
    if (!pipeline_)
        return;
    // At once, for the song playing too: its gains were kept as its tags passed.
    BusLink &link = *pipeline_->link;
    std::lock_guard lock(link.mutex);
    link.gainMode = replayGainMode_;
    link.applyGain();
}

void GstMediaEngine::setMediaBalance(int hundredthsDb)
{
    balance_ = std::clamp(hundredthsDb, -10000, 10000);
    applyBalance();
}

void GstMediaEngine::applyVolume()
{
    if (pipeline_)
        g_object_set(pipeline_->volume.get(), "volume", dbToGain(volume_), nullptr);
}

void GstMediaEngine::applyBalance()
{
    if (pipeline_)
        g_object_set(pipeline_->panorama.get(), "panorama", float(balanceToPanorama(balance_)), nullptr);
}

void GstMediaEngine::setState(int state)
{
    if (state == state_)
        return;
    const int old = state_;
    state_ = state;
    Q_EMIT MediaStateChanged(old, state);
}

void GstMediaEngine::scheduleBusDrain()
{
    // Called on streaming threads. One pending drain is enough however many messages arrive.
    if (!drainScheduled_.exchange(true))
        QMetaObject::invokeMethod(this, [this] { drainBus(); }, Qt::QueuedConnection);
}

void GstMediaEngine::drainBus()
{
    // Only what deliverMessage hands over is acted on; the rest of the bus is emptied so that it
    // does not grow while a file plays.
    drainScheduled_ = false;
    if (!pipeline_)
        return;
    while (MessagePtr message{gst_bus_pop(pipeline_->bus.get())}) {
    }
}

void GstMediaEngine::deliverMessage(GstMessage *message)
{
    // Called on a streaming thread, before the bus queues the message. The message itself travels
    // to the engine's thread: reading it back from the bus there could happen before it is queued, and an
    // end of file would be lost.
    const unsigned generation = generation_.load();
    std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
    QMetaObject::invokeMethod(
        this, [this, held, generation] { handleMessage(held.get(), generation); }, Qt::QueuedConnection);
}

void GstMediaEngine::handleMessage(GstMessage *message, unsigned generation)
{
    if (generation != generation_.load() || !pipeline_)
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (state_ == NoFile)
            break;
        if (!durationExact_) {
            // Where the stream ended is its length.
            MediaPosition();
            learnDuration(opens_, lastPosition_, true);
        }
        atEnd_ = true;
        hold_.active = false;
        gst_element_set_state(pipeline_->playbin.get(), GST_STATE_PAUSED);
        setState(Stopped);
        break;
    case GST_MESSAGE_ERROR:
        if (followTaken() && state_ != NoFile) {
            // The file handed on to follow will not play (the one playing reports nothing of its
            // own then): the song goes on where it is, and ends as though nothing were to follow,
            // so that the window opens the next one as always and says why it does not play.
            noFollow_ = true;
            const bool playing = state_ == Playing;
            if (reopenAt(MediaPosition(), playing))
                break;
            error_ = errorText(message);
            break;
        }
        // The file broke while playing (or the device went away): nothing more can come of it.
        // A fresh pipeline serves the next file.
        error_ = errorText(message);
        dropPipeline();
        duration_ = 0.0;
        lastPosition_ = 0.0;
        hold_.active = false;
        atEnd_ = false;
        setState(NoFile);
        break;
    case GST_MESSAGE_DURATION_CHANGED: {
        // The parser's own estimate improves as it plays; it serves until the scan is through.
        gint64 duration = 0;
        if (!durationExact_ && gst_element_query_duration(pipeline_->playbin.get(), GST_FORMAT_TIME, &duration)
            && duration > 0)
            learnDuration(opens_, duration / kNsPerSecond, false);
        break;
    }
    default:
        break;
    }
}
