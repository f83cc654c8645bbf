#include "player/playback/GstMediaEngine.h"
#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/playback/AudioOutput.h"
#include "player/playback/MediaPipeline.h"
#include "player/playback/MidiStreamProbe.h"
#include "player/playback/MidiTempoCopy.h"
#include "player/playback/Mp3LengthScan.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

namespace {

// The work an open may take before the file counts as unplayable (see WorkBudget), and the
// wall-clock time after which a preroll that stands still is given up whatever the work done.
// Broken files fail far sooner (GStreamer reports the error at once); this only bounds a stream
// that never prerolls, and a loaded machine, which gives the open less processor time a second,
// gets up to the ceiling (each open starts a pipeline and a stream at the sound server).
constexpr int kOpenTimeoutMs = 1000;
constexpr int kOpenCeilingMs = 3000;
// A soundfont of a hundred megabytes is loaded when a MIDI file prerolls: that work gets this long
// of both wall-clock and processor time (see WorkBudget), so a busy machine or a cold disk does not
// turn a good song away, and a preroll that stands still is given up at the ceiling.
constexpr int kMidiOpenTimeoutMs = 5000;
constexpr int kMidiOpenCeilingMs = 50000;
// How often the place is sampled while a song plays: while the clock judges the output, often
// enough to see the pipeline's place step on within a tenth of a second; then now and then, so
// that the place told last is never far behind.
constexpr std::chrono::milliseconds kClockJudging{20};
constexpr std::chrono::milliseconds kClockRunning{200};
// Once the stream's end has passed into the output, all that is left to hear is what the output
// holds, a fraction of a second. An output whose place then stands this long while playing will
// not tell the end itself: after a seek on a busy machine the clock of a sound server's stream
// can stop for good, and the sink would wait on it for the end forever. The song ends there.
constexpr std::chrono::seconds kEndStands{3};
constexpr double kPlaceMoves = 0.001;
// An estimated length stays this far ahead of the place played (more than the half second that
// rounding the position adds), so that it never makes the song end early.
constexpr double kEstimateLead = 2.0;

bool isKind(const QString &path, file_kinds::Kind kind)
{
    return file_kinds::KindOf(path) == kind;
}

} // namespace

GstMediaEngine::GstMediaEngine(QObject *parent) : GstMediaEngine(SinkFactory{}, parent) {}

GstMediaEngine::GstMediaEngine(SinkFactory sinkFactory, QObject *parent)
    : MediaEngine(parent), sinkFactory_(std::move(sinkFactory))
{
    gstsupport::ensureInitialised();
    gstsupport::soundFontPath(); // looked up here, on the engine's thread, not in a streaming thread
    connect(&clockTimer_, &QTimer::timeout, this, [this] { sampleClock(); });
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] { reconnectStream(); });
}

GstMediaEngine::~GstMediaEngine()
{
    song_.lengthScan.reset(); // first: its end must find no engine to tell
    pipeline_.reset();
}

void GstMediaEngine::setLengthScanHook(std::function<void(std::uint64_t)> hook)
{
    lengthScanHook_ = std::move(hook);
}

bool GstMediaEngine::buildPipeline(bool silentSink)
{
    pipeline_.reset();
    gstsupport::ElementPtr sink;
    if (silentSink)
        sink = audio_output::makeSilentSink();
    else if (sinkFactory_)
        sink = gstsupport::adopt(sinkFactory_());
    else
        sink = audio_output::makeDesktopSink(&outputProblem_);
    pipeline_ = MediaPipeline::create(std::move(sink), silentSink, this, replayGainMode_);
    if (!pipeline_)
        return false;
    ++generation_;
    pipeline_->setVolume(volume_);
    pipeline_->setBalance(balance_);
    pipeline_->setEqualizer(MediaEqualizer());
    return true;
}

void GstMediaEngine::resetPipeline()
{
    if (!pipeline_)
        return;
    pipeline_->disarm();
    ++generation_;
    if (!pipeline_->stop(GST_STATE_NULL)) {
        // It would not stop: the next file gets a pipeline of its own.
        pipeline_.reset();
        return;
    }
    pipeline_->flushBus();
    ++generation_;
}

std::unique_ptr<MediaPipeline> GstMediaEngine::holdForChange()
{
    // The file before's stream stays at the sound server until the next file's pipeline holds a
    // stream of its own, and only then goes: a server left with no stream of ours relaxes its
    // timing (PulseAudio's null sink then mixes two seconds at a time) and would start the next
    // song up to that late. A song that plays sounds on meanwhile, so that the change leaves no
    // dead air while the next file opens. Its messages are stale from here on. A MIDI song is no
    // different: a second synthesizer loads its soundfont beside the first one and sounds.
    if (!pipeline_)
        return nullptr;
    pipeline_->disarm();
    ++generation_;
    return std::move(pipeline_);
}

void GstMediaEngine::dropPipeline()
{
    pipeline_.reset();
    ++generation_;
}

void GstMediaEngine::arm()
{
    // A MIDI song loads its soundfont as it opens: no song follows one without a gap, the next is
    // opened as any song is.
    if (pipeline_)
        pipeline_->arm(mediaNextValue(), file_, song_.durationExact ? song_.duration : 0.0,
                       !isKind(file_, file_kinds::Kind::Midi) && !song_.noFollow && !song_.stream);
}

bool GstMediaEngine::reopenAt(double seconds, bool play)
{
    // playbin has been handed the next file (or has gone on with it): a seek there would act on
    // the wrong stream, so the file open is opened afresh at the place asked for.
    const QString path = file_;
    const double duration = song_.duration;
    const bool exact = song_.durationExact;
    const bool noFollow = song_.noFollow;
    std::unique_ptr<MediaPipeline> before = holdForChange();
    song_ = Song{};
    song_.noFollow = noFollow;
    const bool opened = open(path, overtakesValue()->load());
    before.reset();
    if (!opened) {
        resetPipeline();
        song_ = Song{};
        setState(NoFile);
        return false;
    }
    if (!exact && !song_.durationExact)
        song_.duration = std::max(song_.duration, duration);
    error_.clear();
    const double target = std::clamp(seconds, 0.0, song_.duration);
    if (target > 0.0)
        pipeline_->seek(target);
    song_.clock.setPlace(target);
    arm();
    if (play && !startPlaying())
        return false;
    return true;
}

bool GstMediaEngine::startPlaying()
{
    if (!pipeline_->setState(GST_STATE_PLAYING)) {
        error_ = QStringLiteral("The file could not be played.");
        dropPipeline();
        song_ = Song{};
        setState(NoFile);
        return false;
    }
    beginHold();
    return true;
}

void GstMediaEngine::setMediaFile(const QString &path)
{
    // Every file opens on a pipeline of its own, the one before kept until then (see holdForChange).
    const unsigned overtakesThen = overtakesWhenAsked();
    std::unique_ptr<MediaPipeline> before = holdForChange();
    reconnectTimer_.stop();
    file_ = path;
    song_ = Song{};
    ++opens_;
    error_.clear();
    const bool opened = !path.isEmpty() && open(path, overtakesThen);
    before.reset();
    if (opened) {
        error_.clear(); // a device that would not start, then the silent output that did
        arm();
    } else {
        resetPipeline();
    }
    setState(opened ? Stopped : NoFile);
    Q_EMIT MediaOpened();
}

bool GstMediaEngine::open(const QString &path, unsigned overtakesThen)
{
    // A command given since the open was asked for makes it moot (see MediaEngine::overtakeOpen):
    // the file is not opened, and nothing is wrong with it.
    const std::shared_ptr<std::atomic<unsigned>> overtakes = overtakesValue();
    const auto overtaken = [overtakes, overtakesThen] { return overtakes->load() != overtakesThen; };
    if (overtaken())
        return fail(QString());
    // What is plainly not a playable file is turned away before GStreamer sees it; a FIFO or a device
    // node could otherwise block the open, and a name holding a NUL would open the file named by
    // the part before it.
    if (common::holdsNul(path))
        return false;
    if (file_kinds::IsStreamUrl(path))
        return openStream(path);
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
    QByteArray midiSong;
    const QString refusal = MidiRefusal(info.absoluteFilePath(), info.size(), &midi, &midiSong);
    if (!refusal.isEmpty())
        return fail(refusal);
    // A MIDI song whose tempo changes reaches GStreamer's parser with one tempo, from a copy.
    if (midi)
        song_.midiCopy = MidiTempoCopy::For(midiSong);
    const QString played = song_.midiCopy ? song_.midiCopy->path() : info.absoluteFilePath();
    gchar *uri = gst_filename_to_uri(QFile::encodeName(played).constData(), nullptr);
    if (!uri)
        return fail(QStringLiteral("The file's name cannot be handed to the media library."));

    using Preroll = MediaPipeline::Preroll;
    Preroll outcome = Preroll::Failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The device gets another chance with every file, so that sound comes back once it is free.
        const bool silent = attempt == 1;
        if ((!pipeline_ || pipeline_->silentSink() != silent) && !buildPipeline(silent))
            break;
        pipeline_->setUri(uri, midi);
        bool sinkFailed = false;
        outcome = midi ? pipeline_->preroll(kMidiOpenTimeoutMs, kMidiOpenCeilingMs, overtaken, &error_, &sinkFailed)
                       : pipeline_->preroll(kOpenTimeoutMs, kOpenCeilingMs, overtaken, &error_, &sinkFailed);
        // Only a sink that refuses to start earns a second try, on the silent sink; a broken file
        // would fail there just the same.
        if (outcome != Preroll::Failed || !sinkFailed || silent)
            break;
        outputProblem_ = error_; // the device would not start: the file plays on, silently
    }
    g_free(uri);
    if (outcome == Preroll::Overtaken) {
        // A later command makes this open moot: the file is not opened, and nothing is wrong with it.
        pipeline_->letGo();
        dropPipeline();
        return fail(QString());
    }
    if (outcome != Preroll::Ready)
        return fail(error_.isEmpty() ? QStringLiteral("The file did not open in time.") : error_);
    if (pipeline_->audioStreams() < 1)
        return fail(QStringLiteral("The file holds no sound.")); // a picture, say, that prerolls

    if (const auto duration = pipeline_->duration()) {
        song_.duration = *duration;
    } else if (pipeline_->holds("mpegaudioparse")) {
        // An MP3 without a Xing/Info frame tells its length only once every frame has been seen;
        // it plays meanwhile, and its stream's end tells the length should the scan never do so.
        scanLength(path, info.size());
        return true;
    }
    return song_.duration > 0.0 || fail(QStringLiteral("The length of the file cannot be found."));
}

double GstMediaEngine::MediaDuration() const
{
    if (state_ == NoFile)
        return 0.0;
    // An estimate may be short; it must never make the song end early, so it stays ahead of the
    // place played. The end of the stream ends the song instead. A length not known yet is none.
    if (song_.durationExact || !(song_.duration > 0.0))
        return song_.duration;
    return std::max(song_.duration, MediaPosition() + kEstimateLead);
}

double GstMediaEngine::placeLimit() const
{
    return song_.durationExact ? song_.duration : HUGE_VAL;
}

double GstMediaEngine::MediaPosition() const
{
    if (song_.stream)
        return streamPosition();
    if (state_ == NoFile || !pipeline_)
        return 0.0;
    if (song_.atEnd)
        return song_.duration;
    return song_.clock.read(pipeline_->position(), state_ == Playing, placeLimit(), std::chrono::steady_clock::now());
}

void GstMediaEngine::sampleClock()
{
    if (song_.stream) {
        sampleStream();
        runClock();
        return;
    }
    if (state_ != NoFile && pipeline_ && !song_.atEnd) {
        const std::optional<double> place = pipeline_->position();
        song_.clock.observe(place, state_ == Playing, placeLimit(), std::chrono::steady_clock::now());
        if (song_.nextBroke && state_ == Playing) {
            watchBrokenFollow(place);
            if (state_ != Playing)
                return;
        } else if (state_ == Playing) {
            watchEndInOutput(place);
            if (state_ != Playing)
                return;
        }
    }
    runClock();
}

void GstMediaEngine::runClock()
{
    if (state_ != Playing) {
        clockTimer_.stop();
        return;
    }
    const auto interval = song_.clock.judging() || song_.nextBroke ? kClockJudging : kClockRunning;
    if (!clockTimer_.isActive() || clockTimer_.intervalAsDuration() != interval)
        clockTimer_.start(interval);
}

void GstMediaEngine::beginHold()
{
    song_.clock.beginHold(std::chrono::steady_clock::now());
    runClock();
}

void GstMediaEngine::setMediaPosition(double seconds)
{
    // A station has no place to go to.
    if (state_ == NoFile || !pipeline_ || song_.stream)
        return;
    const double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, song_.duration) : 0.0;
    if (song_.reopenFirst || followTaken()) {
        reopenAt(target, state_ == Playing);
        return;
    }
    // An end reported before the seek belongs to the place left behind.
    ++generation_;
    if (!pipeline_->seek(target))
        return;
    song_.atEnd = false;
    song_.endStoodAt = -1.0;
    song_.clock.setPlace(target);
    if (state_ == Playing)
        beginHold(); // the output starts afresh from the new place
}

void GstMediaEngine::MediaPlay()
{
    if (song_.stream && (state_ == Stopped || state_ == Paused)) {
        playStream();
        return;
    }
    if (state_ == NoFile || !pipeline_ || state_ == Playing)
        return;
    if (song_.reopenFirst) {
        // Played again after its end where the next file had been handed on already.
        if (reopenAt(0.0, true))
            setState(Playing);
        return;
    }
    if (song_.atEnd) {
        // Play after the end starts the file again.
        ++generation_;
        pipeline_->seek(0.0, false);
        song_.atEnd = false;
        song_.clock.setPlace(0.0);
    }
    if (startPlaying())
        setState(Playing);
}

void GstMediaEngine::MediaPause()
{
    if (state_ != Playing)
        return;
    sampleClock(); // the place stands where it was last told
    if (song_.stream) {
        song_.streamPlace = std::max(song_.streamPlace, pipeline_ ? pipeline_->position().value_or(0.0) : 0.0);
        reconnectTimer_.stop();
        if (!pipeline_) { // between reconnects: the next play connects afresh
            setState(Paused);
            return;
        }
    }
    pipeline_->setState(GST_STATE_PAUSED);
    setState(Paused);
}

void GstMediaEngine::MediaStop()
{
    // The place is kept: the player rewinds by setting the position itself.
    if (state_ != Playing && state_ != Paused)
        return;
    if (song_.stream) {
        stopStream();
        return;
    }
    sampleClock();
    pipeline_->setState(GST_STATE_PAUSED);
    setState(Stopped);
}

void GstMediaEngine::setMediaVolume(int hundredthsDb)
{
    volume_ = std::clamp(hundredthsDb, -10000, 0);
    if (pipeline_)
        pipeline_->setVolume(volume_);
}

void GstMediaEngine::setMediaBalance(int hundredthsDb)
{
    balance_ = std::clamp(hundredthsDb, -10000, 10000);
    if (pipeline_)
        pipeline_->setBalance(balance_);
}

void GstMediaEngine::setMediaEqualizer(const EqualizerGains &gains)
{
    MediaEngine::setMediaEqualizer(gains);
    if (pipeline_)
        pipeline_->setEqualizer(gains);
}

void GstMediaEngine::setMediaReplayGain(int mode)
{
    replayGainMode_ = mode == int(ReplayGainMode::Track) ? ReplayGainMode::Track
                      : mode == int(ReplayGainMode::Album) ? ReplayGainMode::Album
                                                            : ReplayGainMode::Off;
    // At once, for the song playing too: its gains were kept as its tags passed.
    if (pipeline_)
        pipeline_->setGainMode(replayGainMode_);
}

void GstMediaEngine::setState(int state)
{
    if (state == state_)
        return;
    const int old = state_;
    state_ = state;
    runClock();
    Q_EMIT MediaStateChanged(old, state);
}

void GstMediaEngine::busActive()
{
    // Called on streaming threads. One pending drain is enough however many messages arrive. Only
    // what busMessage hands over is acted on; the rest of the bus is emptied so that it does not
    // grow while a file plays.
    if (!drainScheduled_.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                drainScheduled_ = false;
                if (pipeline_)
                    pipeline_->drainBus();
            },
            Qt::QueuedConnection);
}

void GstMediaEngine::busMessage(GstMessage *message)
{
    // Called on a streaming thread, before the bus queues the message. The message itself travels
    // to the engine's thread: reading it back from the bus there could happen before it is queued,
    // and an end of file would be lost.
    const unsigned generation = generation_.load();
    std::shared_ptr<GstMessage> held(gst_message_ref(message), gst_message_unref);
    QMetaObject::invokeMethod(
        this, [this, held, generation] { handleMessage(held.get(), generation); }, Qt::QueuedConnection);
}

void GstMediaEngine::endAtStreamEnd()
{
    if (!song_.durationExact) {
        // Where the stream ended is its length.
        sampleClock();
        learnDuration(opens_, song_.clock.told(), true);
    }
    song_.atEnd = true;
    song_.clock.endHold();
    pipeline_->setState(GST_STATE_PAUSED);
    setState(Stopped);
}

void GstMediaEngine::watchEndInOutput(std::optional<double> place)
{
    const auto now = std::chrono::steady_clock::now();
    if (!pipeline_->endPassed()) {
        song_.endStoodAt = -1.0;
        return;
    }
    const double at = place.value_or(0.0);
    if (song_.endStoodAt < 0.0 || at > song_.endStoodAt + kPlaceMoves) {
        song_.endStoodAt = std::max(at, 0.0);
        song_.endStoodSince = now;
        return;
    }
    if (now - song_.endStoodSince >= kEndStands) {
        song_.endStoodAt = -1.0; // the end's own sample of the place starts the watch afresh
        endAtStreamEnd();
    }
}

void GstMediaEngine::handleMessage(GstMessage *message, unsigned generation)
{
    if (generation != generation_.load() || !pipeline_)
        return;
    if (song_.stream && handleStreamMessage(message))
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (state_ != NoFile)
            endAtStreamEnd();
        break;
    case GST_MESSAGE_ERROR:
        if (followTaken() && state_ != NoFile) {
            // The file handed on to follow will not play (the one playing reports nothing of its
            // own then). What the song playing has decoded still plays out: it is heard to its
            // end, where it ends as though nothing were to follow (see watchBrokenFollow), so that
            // the window opens the next one as at any song's end and says why it does not play.
            song_.noFollow = true;
            song_.nextBroke = true;
            runClock();
            break;
        }
        // The file broke while playing (or the device went away): nothing more can come of it.
        // A fresh pipeline serves the next file.
        error_ = gstsupport::errorText(message);
        dropPipeline();
        song_ = Song{};
        setState(NoFile);
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        // The parser's own estimate improves as it plays; it serves until the scan is through.
        if (!song_.durationExact)
            if (const auto duration = pipeline_->duration())
                learnDuration(opens_, *duration, false);
        break;
    default:
        break;
    }
}
