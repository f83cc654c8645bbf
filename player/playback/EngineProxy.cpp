#include "player/playback/EngineProxy.h"

#include <QMetaObject>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>

// The engine's side: made on the window's thread, moved to the engine's thread before that starts,
// and from then on touched only there (the proxy only posts to it).
struct EngineProxy::Host : QObject
{
    Host(EngineProxy *proxy, Factory factory)
        : proxy_(proxy), next_(proxy->mediaNextValue()), overtakes_(proxy->overtakesValue()),
          factory_(std::move(factory))
    {
        positionTimer_.setInterval(kPositionReportMs);
        connect(&positionTimer_, &QTimer::timeout, this, [this] { report(Report::Position); });
    }

    // The first event on the engine's thread.
    void start()
    {
        try {
            engine_ = factory_();
        } catch (...) {
            engine_.reset();  // without an engine the player stays silent; the window works on
        }
        factory_ = nullptr;
        if (!engine_)
            return;
        // What the transport chooses to follow the song is read by the engine as it is written.
        engine_->shareMediaNext(next_);
        engine_->shareOvertakes(overtakes_);
        connect(engine_.get(), &MediaEngine::MediaStateChanged, this, [this](int, int state) {
            // The place runs on only while playing; otherwise the reports after commands suffice.
            if (state == Playing)
                positionTimer_.start();
            else
                positionTimer_.stop();
            report(Report::StateChange);
        });
        connect(engine_.get(), &MediaEngine::MediaDurationChanged, this, [this] { report(Report::DurationChange); });
        connect(engine_.get(), &MediaEngine::MediaStreamChanged, this, [this] { report(Report::StreamChange); });
        connect(engine_.get(), &MediaEngine::MediaNextStarted, this,
                [this](std::uint64_t serial) { report(Report::NextStarted, serial); });
        report(Report::Ready);
    }

    void carryOut(const std::function<void(MediaEngine &)> &command, bool open)
    {
        // Once the proxy is going, what is left is skipped: nobody waits for its answer.
        if (stopping || !engine_)
            return;
        ++done_;
        if (open)
            ++opens_;
        command(*engine_);
        report(open ? Report::Opened : Report::Answer);
    }

    void report(Report::Kind kind, std::uint64_t serial = 0)
    {
        Report r;
        r.kind = kind;
        r.serial = serial;
        r.done = done_;
        r.opens = opens_;
        r.snap.file = engine_->MediaFile();
        r.snap.error = engine_->MediaError();
        r.snap.outputProblem = engine_->MediaOutputProblem();
        r.snap.duration = engine_->MediaDuration();
        r.snap.position = engine_->MediaPosition();
        r.snap.state = engine_->MediaState();
        r.snap.volume = engine_->MediaVolume();
        r.snap.balance = engine_->MediaBalance();
        r.snap.stream = engine_->MediaStream();
        // The proxy outlives this thread's event loop (it waits for it), and a report still posted
        // when the proxy goes is dropped with it.
        QMetaObject::invokeMethod(proxy_, [proxy = proxy_, r] { proxy->take(r); }, Qt::QueuedConnection);
    }

    std::atomic<bool> stopping{false};

private:
    EngineProxy *const proxy_;
    const std::shared_ptr<NextSong> next_;
    const std::shared_ptr<std::atomic<unsigned>> overtakes_;
    Factory factory_;
    std::unique_ptr<MediaEngine> engine_;
    QTimer positionTimer_{this};
    unsigned done_ = 0;
    unsigned opens_ = 0;
};

// The engine's thread: its event loop, and at its end the engine's side with the engine, destroyed
// on this thread.
class EngineProxy::Thread : public QThread
{
public:
    explicit Thread(std::unique_ptr<Host> host) : host_(std::move(host))
    {
        setObjectName(QStringLiteral("media engine"));
        host_->moveToThread(this);
    }

protected:
    void run() override
    {
        exec();
        host_.reset();
    }

private:
    std::unique_ptr<Host> host_;
};

EngineProxy::EngineProxy(Factory factory, Start when, QObject *parent) : MediaEngine(parent)
{
    auto host = std::make_unique<Host>(this, std::move(factory));
    host_ = host.get();
    thread_ = std::make_unique<Thread>(std::move(host));
    QMetaObject::invokeMethod(host_, [host = host_] { host->start(); }, Qt::QueuedConnection);
    if (when == Start::Now)
        start();
}

void EngineProxy::start()
{
    if (started_)
        return;
    started_ = true;
    thread_->start();
}

EngineProxy::~EngineProxy()
{
    // An open in flight is given up rather than waited for.
    overtakesValue()->fetch_add(1);
    host_->stopping = true;
    thread_->quit();
    thread_->wait();
}

bool EngineProxy::isSettled() const
{
    return ready_ && answered_ == given_;
}

unsigned EngineProxy::give(std::function<void(MediaEngine &)> command, bool open)
{
    ++given_;
    if (open)
        ++opensGiven_;
    QMetaObject::invokeMethod(
        host_, [host = host_, command = std::move(command), open] { host->carryOut(command, open); },
        Qt::QueuedConnection);
    return given_;
}

void EngineProxy::onEngine(std::function<void(MediaEngine &)> work)
{
    give(std::move(work));
}

void EngineProxy::setMediaFile(const QString &path)
{
    // Until the engine answers: the file asked for, with no length, place or error yet; the state
    // stays what it was until the engine reports the new one.
    snap_.file = path;
    snap_.error.clear();
    snap_.duration = 0.0;
    snap_.position = 0.0;
    if (snap_.stream != StreamNews{}) {
        snap_.stream = {};
        Q_EMIT MediaStreamChanged();
    }
    // A click that overtakes opens (Stop, Next...) given after this, even before the engine's
    // thread comes to this open, makes it moot.
    const unsigned overtakesThen = overtakesValue()->load();
    positionSetBy_ = give([path, overtakesThen](MediaEngine &e) { e.setMediaFileAsked(path, overtakesThen); }, true);
    lastOpen_ = positionSetBy_;
}

bool EngineProxy::overtakeOpen()
{
    if (answered_ >= lastOpen_)
        return false;
    overtakesValue()->fetch_add(1);
    return true;
}

void EngineProxy::setMediaPosition(double seconds)
{
    const unsigned command = give([seconds](MediaEngine &e) { e.setMediaPosition(seconds); });
    if (snap_.state == NoFile)
        return;
    // The place asked for, as the engine will take it, so that a read right after a seek (the
    // knob, the desktop's Seeked) gives the new place.
    snap_.position = std::isfinite(seconds) ? std::clamp(seconds, 0.0, std::max(0.0, snap_.duration)) : 0.0;
    positionSetBy_ = command;
}

void EngineProxy::MediaPlay()
{
    give([](MediaEngine &e) { e.MediaPlay(); });
}

void EngineProxy::MediaPause()
{
    give([](MediaEngine &e) { e.MediaPause(); });
}

void EngineProxy::MediaStop()
{
    give([](MediaEngine &e) { e.MediaStop(); });
}

void EngineProxy::setMediaVolume(int hundredthsDb)
{
    snap_.volume = hundredthsDb;
    volumeSetBy_ = give([hundredthsDb](MediaEngine &e) { e.setMediaVolume(hundredthsDb); });
}

void EngineProxy::setMediaBalance(int hundredthsDb)
{
    snap_.balance = hundredthsDb;
    balanceSetBy_ = give([hundredthsDb](MediaEngine &e) { e.setMediaBalance(hundredthsDb); });
}

void EngineProxy::setMediaReplayGain(int mode)
{
    MediaEngine::setMediaReplayGain(mode);  // read back at once
    give([mode](MediaEngine &e) { e.setMediaReplayGain(mode); });
}

void EngineProxy::setMediaEqualizer(const EqualizerGains &gains)
{
    MediaEngine::setMediaEqualizer(gains);  // read back at once
    give([gains](MediaEngine &e) { e.setMediaEqualizer(gains); });
}

void EngineProxy::take(const Report &report)
{
    if (report.kind == Report::Ready) {
        ready_ = true;
        Q_EMIT engineReady();
        drain();
        return;
    }
    if (report.kind == Report::Answer || report.kind == Report::Opened)
        answered_ = report.done;
    // A report about a file that a later setMediaFile has replaced tells nothing about the file
    // asked for now.
    if (report.opens == opensGiven_) {
        const int oldState = snap_.state;
        snap_.error = report.snap.error;
        snap_.outputProblem = report.snap.outputProblem;
        snap_.duration = report.snap.duration;
        snap_.state = report.snap.state;
        if (report.done >= positionSetBy_)
            snap_.position = report.snap.position;
        if (report.done >= volumeSetBy_)
            snap_.volume = report.snap.volume;
        if (report.done >= balanceSetBy_)
            snap_.balance = report.snap.balance;
        const bool streamChanged = snap_.stream != report.snap.stream;
        snap_.stream = report.snap.stream;

        // The engine went on to the next file by itself.
        if (report.kind == Report::NextStarted)
            snap_.file = report.snap.file;

        if (snap_.state != oldState)
            Q_EMIT MediaStateChanged(oldState, snap_.state);
        const bool opened = report.kind == Report::Opened;
        // The length of a file that opened arrives as a length learnt after the open would.
        if (report.kind == Report::DurationChange || (opened && snap_.duration > 0.0))
            Q_EMIT MediaDurationChanged();
        if (opened)
            Q_EMIT MediaOpened();
        if (report.kind == Report::NextStarted)
            Q_EMIT MediaNextStarted(report.serial);
        if (streamChanged)
            Q_EMIT MediaStreamChanged();
    }
    if ((report.kind == Report::Answer || report.kind == Report::Opened) && isSettled())
        Q_EMIT MediaAnswered();
    drain();
}

void EngineProxy::whenSettled(const QObject &context, std::function<void()> step)
{
    Step waiting{&context, std::move(step)};
    // One asked for while a step runs (from a nested event loop) waits behind it like any other.
    if (!running_ && isSettled() && waiting_.empty()) {
        run(waiting);
        drain();  // in case the step ran a nested event loop that took the answers
        return;
    }
    waiting_.push_back(std::move(waiting));
}

void EngineProxy::run(const Step &step)
{
    if (!step.context)
        return;
    const QScopedValueRollback<bool> running(running_, true);
    step.work();
}

void EngineProxy::drain()
{
    // A report taken inside a step (a nested event loop) leaves the queue to the one draining it,
    // or to the step's caller.
    if (draining_ || running_)
        return;
    const QScopedValueRollback<bool> draining(draining_, true);
    while (isSettled() && !waiting_.empty()) {
        const Step step = std::move(waiting_.front());
        waiting_.pop_front();
        run(step);
    }
}
