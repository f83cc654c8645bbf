#pragma once
// The media engine while it starts on a thread of its own. GStreamer's start-up (gst_init, its
// plugin registry) and the opening of the first song take longer than building and painting the
// window, so they run beside it: this engine stands in for the real one from the start, keeps every
// command it is given, and answers reads as an engine with no file open. Once the window's event
// loop runs (start-up has given its commands, the opening of song 1 among them), the start-up thread
// carries out those commands on the real engine and hands it to the GUI thread; from then on every
// call goes straight through, and engineReady is raised.
#include "player/playback/MediaEngine.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QThread;

class DeferredMediaEngine : public MediaEngine
{
    Q_OBJECT
public:
    // Makes the real engine; it runs on the start-up thread. The engine it makes must have no
    // parent and must not depend on its thread's event loop until it is handed over (it is then
    // moved to the GUI thread, the thread this object lives on).
    using Factory = std::function<std::unique_ptr<MediaEngine>()>;

    // Starts the start-up thread at once.
    explicit DeferredMediaEngine(Factory factory, QObject *parent = nullptr);
    // Waits for the start-up thread (it is never more than the engine's own start-up away).
    ~DeferredMediaEngine() override;

    bool isReady() const override { return real_ != nullptr; }
    // The real engine once ready; null until then.
    MediaEngine *engine() const { return real_.get(); }

    void setMediaFile(const QString &path) override;
    QString MediaFile() const override;
    QString MediaError() const override;
    double MediaDuration() const override;
    double MediaPosition() const override;
    void setMediaPosition(double seconds) override;
    int MediaState() const override;
    void MediaPlay() override;
    void MediaPause() override;
    void MediaStop() override;
    void setMediaVolume(int hundredthsDb) override;
    int MediaVolume() const override;
    void setMediaBalance(int hundredthsDb) override;
    int MediaBalance() const override;

private:
    using Command = std::function<void(MediaEngine &)>;

    // Carries the command out now when ready, else keeps it.
    void give(Command command);
    void release();    // GUI thread: the event loop runs
    void startUp();    // the start-up thread
    void takeOver();   // GUI thread: the real engine has been handed over

    Factory factory_;
    QThread *const guiThread_;
    std::unique_ptr<MediaEngine> real_;  // GUI thread only

    std::mutex mutex_;
    std::condition_variable released_cv_;
    std::vector<Command> kept_;             // commands not carried out yet, in order
    std::unique_ptr<MediaEngine> handed_;   // started, not yet taken over by the GUI thread
    bool released_ = false;
    bool stopping_ = false;
    std::thread thread_;

    // What reads answer until the engine is ready.
    QString file_;
    int volume_ = 0;
    int balance_ = 0;
};
