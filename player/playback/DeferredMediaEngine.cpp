#include "player/playback/DeferredMediaEngine.h"

#include <QMetaObject>
#include <QThread>

DeferredMediaEngine::DeferredMediaEngine(Factory factory, QObject *parent)
    : MediaEngine(parent), factory_(std::move(factory)), guiThread_(thread())
{
    // Posted now, carried out when the event loop first runs: start-up has given its commands by
    // then (or waits in a message box, which runs the loop too).
    QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
    thread_ = std::thread([this] { startUp(); });
}

DeferredMediaEngine::~DeferredMediaEngine()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // An engine handed over but not taken yet lives on the GUI thread already: it goes here.
    handed_.reset();
    real_.reset();
}

void DeferredMediaEngine::release()
{
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
    }
    released_cv_.notify_all();
}

void DeferredMediaEngine::startUp()
{
    std::unique_ptr<MediaEngine> engine;
    try {
        engine = factory_();
    } catch (...) {
        // Without an engine the player stays silent; the window works on.
        engine.reset();
    }
    std::unique_lock lock(mutex_);
    released_cv_.wait(lock, [this] { return released_ || stopping_; });
    if (stopping_ || !engine)
        return;  // the engine goes with this thread's scope, on the thread that made it
    std::vector<Command> startup = std::move(kept_);
    kept_.clear();
    lock.unlock();

    // Start-up's own commands (the volume, the opening of song 1) run here, beside the window.
    for (const Command &command : startup)
        command(*engine);
    engine->moveToThread(guiThread_);

    lock.lock();
    handed_ = std::move(engine);
    lock.unlock();
    QMetaObject::invokeMethod(this, [this] { takeOver(); }, Qt::QueuedConnection);
}

void DeferredMediaEngine::takeOver()
{
    std::vector<Command> later;
    {
        const std::lock_guard lock(mutex_);
        real_ = std::move(handed_);
        later = std::move(kept_);
        kept_.clear();
    }
    if (!real_)
        return;
    connect(real_.get(), &MediaEngine::MediaStateChanged, this,
            [this](int oldState, int newState) { Q_EMIT MediaStateChanged(oldState, newState); });
    connect(real_.get(), &MediaEngine::MediaDurationChanged, this, [this] { Q_EMIT MediaDurationChanged(); });
    // Until now the state read as "no file open"; the real engine may be past that already.
    if (real_->MediaState() != NoFile)
        Q_EMIT MediaStateChanged(NoFile, real_->MediaState());
    for (const Command &command : later)
        command(*real_);
    Q_EMIT engineReady();
}

void DeferredMediaEngine::give(Command command)
{
    if (real_) {
        command(*real_);
        return;
    }
    const std::lock_guard lock(mutex_);
    kept_.push_back(std::move(command));
}

void DeferredMediaEngine::setMediaFile(const QString &path)
{
    file_ = path;
    give([path](MediaEngine &e) { e.setMediaFile(path); });
}

QString DeferredMediaEngine::MediaFile() const
{
    return real_ ? real_->MediaFile() : file_;
}

QString DeferredMediaEngine::MediaError() const
{
    return real_ ? real_->MediaError() : QString();
}

double DeferredMediaEngine::MediaDuration() const
{
    return real_ ? real_->MediaDuration() : 0.0;
}

double DeferredMediaEngine::MediaPosition() const
{
    return real_ ? real_->MediaPosition() : 0.0;
}

void DeferredMediaEngine::setMediaPosition(double seconds)
{
    give([seconds](MediaEngine &e) { e.setMediaPosition(seconds); });
}

int DeferredMediaEngine::MediaState() const
{
    return real_ ? real_->MediaState() : int(NoFile);
}

void DeferredMediaEngine::MediaPlay()
{
    give([](MediaEngine &e) { e.MediaPlay(); });
}

void DeferredMediaEngine::MediaPause()
{
    give([](MediaEngine &e) { e.MediaPause(); });
}

void DeferredMediaEngine::MediaStop()
{
    give([](MediaEngine &e) { e.MediaStop(); });
}

void DeferredMediaEngine::setMediaVolume(int hundredthsDb)
{
    volume_ = hundredthsDb;
    give([hundredthsDb](MediaEngine &e) { e.setMediaVolume(hundredthsDb); });
}

int DeferredMediaEngine::MediaVolume() const
{
    return real_ ? real_->MediaVolume() : volume_;
}

void DeferredMediaEngine::setMediaBalance(int hundredthsDb)
{
    balance_ = hundredthsDb;
    give([hundredthsDb](MediaEngine &e) { e.setMediaBalance(hundredthsDb); });
}

int DeferredMediaEngine::MediaBalance() const
{
    return real_ ? real_->MediaBalance() : balance_;
}
