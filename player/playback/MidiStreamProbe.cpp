#include "player/playback/MidiStreamProbe.h"
#include "player/common/FileKinds.h"
#include "player/playback/BoundedTeardown.h"
#include "player/playback/GstSupport.h"
#include "player/tags/MidiFileCheck.h"
#include "player/playback/WorkBudget.h"

#include <QFile>
#include <condition_variable>
#include <mutex>
#include <span>

using gstsupport::adopt;
using gstsupport::BusPtr;
using gstsupport::ElementPtr;
using gstsupport::MessagePtr;

namespace {

// decodebin's GstAutoplugSelectResult (its header is not installed).
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugExpose = 1;

constexpr std::chrono::milliseconds kProbeTeardown{1000};

// What the probe's streaming threads tell the caller's thread.
struct ProbeState
{
    std::mutex mutex;
    std::condition_variable changed;
    enum Stage { Looking, Collecting, NotMidi, Complete, Failed } stage = Looking;
    QByteArray bytes;
    qint64 maxBytes = 0;
    GstElement *pipeline = nullptr; // not owned
    bool finished() const { return stage != Looking && stage != Collecting; }

    // Moves on from `from` only, so that a late callback cannot undo what is known.
    void set(Stage from, Stage to)
    {
        const std::lock_guard lock(mutex);
        if (stage == from)
            stage = to;
        changed.notify_all();
    }
};

bool isTagDemuxer(GstElementFactory *factory)
{
    const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && g_strrstr(klass, "Demuxer") && g_strrstr(klass, "Metadata");
}

// Only tag demuxers are plugged: they strip what wraps the stream, as they would in playbin. The
// first stream that is anything else comes out as it is, to be looked at.
int selectOnlyTagDemuxers(GstElement *, GstPad *, GstCaps *, GstElementFactory *factory, gpointer)
{
    return isTagDemuxer(factory) ? kAutoplugTry : kAutoplugExpose;
}

void collect(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
{
    auto *state = static_cast<ProbeState *>(data);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    {
        const std::lock_guard lock(state->mutex);
        if (state->stage == ProbeState::Collecting) {
            if (state->bytes.size() + qint64(map.size) > state->maxBytes)
                state->stage = ProbeState::Failed;
            else
                state->bytes.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
        }
    }
    gst_buffer_unmap(buffer, &map);
    state->changed.notify_all();
}

void streamFound(GstElement *, GstPad *pad, gpointer data)
{
    auto *state = static_cast<ProbeState *>(data);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const bool midi = caps && IsMidiStreamType(caps);
    if (caps)
        gst_caps_unref(caps);
    if (!midi) {
        state->set(ProbeState::Looking, ProbeState::NotMidi);
        return;
    }
    {
        const std::lock_guard lock(state->mutex);
        if (state->stage != ProbeState::Looking)
            return;
        state->stage = ProbeState::Collecting;
    }
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink) {
        state->set(ProbeState::Collecting, ProbeState::Failed);
        return;
    }
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(collect), state);
    gst_bin_add(GST_BIN(state->pipeline), sink);
    GstPad *input = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, input);
    gst_object_unref(input);
    gst_element_sync_state_with_parent(sink);
}

} // namespace

bool IsMidiParser(GstElementFactory *factory)
{
    static GstCaps *const midi = gst_caps_from_string("audio/midi; audio/riff-midi");
    return factory && gst_element_factory_can_sink_any_caps(factory, midi);
}

bool IsMidiStreamType(const GstCaps *caps)
{
    // Whatever a MIDI parser installed takes, not a fixed list of names.
    static GstElementFactory *const parser = [] {
        gstsupport::ensureInitialised();
        return gst_element_factory_find("midiparse");
    }();
    if (!caps)
        return false;
    if (parser && gst_element_factory_can_sink_any_caps(parser, caps))
        return true;
    static GstCaps *const midi = gst_caps_from_string("audio/midi; audio/riff-midi");
    return gst_caps_can_intersect(caps, midi);
}

MidiStream ProbeMidiStream(const QString &path, qint64 maxBytes, std::chrono::milliseconds timeout)
{
    gstsupport::ensureInitialised();
    ElementPtr pipeline = adopt(gst_pipeline_new("midi-probe"));
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *decoder = gst_element_factory_make("decodebin", nullptr);
    if (!pipeline || !source || !decoder) {
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        if (decoder)
            gst_object_unref(gst_object_ref_sink(decoder));
        return {MidiStream::Unknown, {}};
    }
    gst_bin_add_many(GST_BIN(pipeline.get()), source, decoder, nullptr);
    gst_element_link(source, decoder);
    g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);

    // Shared with the streaming threads, and kept alive past an abandoned teardown (which never
    // lets go of the pipeline, so the callbacks could still run).
    auto *state = new ProbeState;
    state->maxBytes = maxBytes;
    state->pipeline = pipeline.get();
    g_signal_connect(decoder, "autoplug-select", G_CALLBACK(selectOnlyTagDemuxers), nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(streamFound), state);

    BusPtr bus(gst_element_get_bus(pipeline.get()));
    auto threads = std::make_shared<gstsupport::StreamingThreads>();
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus *, GstMessage *message, gpointer data) {
            (*static_cast<std::shared_ptr<gstsupport::StreamingThreads> *>(data))->note(message);
            return GST_BUS_PASS;
        },
        new std::shared_ptr<gstsupport::StreamingThreads>(threads),
        [](gpointer data) { delete static_cast<std::shared_ptr<gstsupport::StreamingThreads> *>(data); });
    MidiStream result{MidiStream::Unknown, {}};
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        // Bounded by the work done, not by the wall clock alone (see WorkBudget): a busy or cold
        // machine must not make a good MIDI file unreadable.
        const WorkBudget budget(timeout, timeout * 10);
        for (;;) {
            {
                std::unique_lock lock(state->mutex);
                state->changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return state->finished(); });
                if (state->finished())
                    break;
            }
            if (MessagePtr message{gst_bus_pop_filtered(bus.get(), GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))}) {
                const bool end = GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
                const std::lock_guard lock(state->mutex);
                if (state->stage == ProbeState::Collecting)
                    state->stage = end ? ProbeState::Complete : ProbeState::Failed; // a stream half read is not to be trusted
                else if (state->stage == ProbeState::Looking)
                    state->stage = ProbeState::NotMidi; // GStreamer found nothing it would parse as MIDI
                continue;
            }
            if (budget.spent())
                break;
        }
        const std::lock_guard lock(state->mutex);
        if (state->stage == ProbeState::NotMidi)
            result.kind = MidiStream::NotMidi;
        else if (state->stage == ProbeState::Complete)
            result = {MidiStream::Midi, state->bytes};
    }
    // A probe that would not stop is the teardown worker's now, and its callbacks may still use the
    // state, which is then left to it.
    if (gstsupport::setStateBounded(pipeline.get(), GST_STATE_NULL, kProbeTeardown, threads))
        delete state;
    return result;
}

namespace {

constexpr qint64 kMaxMidiBytes = kMaxMidiFileBytes;
// How long the look at what GStreamer would parse as MIDI may take, reading the song whole.
constexpr std::chrono::milliseconds kMidiProbeTimeout{3000};

bool namedMidi(const QString &path)
{
    return file_kinds::KindOf(path) == file_kinds::Kind::Midi;
}

std::span<const unsigned char> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())};
}

} // namespace

QString MidiRefusal(const QString &path, qint64 size, bool *midi, QByteArray *parsed)
{
    *midi = false;
    if (size > kMaxMidiBytes && namedMidi(path))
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
        if (!namedMidi(path))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || (song = file.readAll()).size() != size)
            return QStringLiteral("The file cannot be read.");
        break;
    }
    const MidiFileVerdict verdict = CheckMidiFile(bytesOf(song));
    if (verdict.ok) {
        if (*midi && parsed)
            *parsed = song;
        return {};
    }
    return QStringLiteral("Not a playable MIDI file: ") + QString::fromStdString(verdict.reason) + QLatin1Char('.');
}
