#pragma once
// The media engine as the window sees it: a stand-in on the window's thread for an engine that
// lives on a thread of its own, so that nothing GStreamer does (starting up, prerolling a MIDI file
// with its soundfont, settling a seek, scanning an MP3 for its length, stopping a pipeline) ever
// holds the window.
//
// Who owns what:
//   window's thread   this proxy: the snapshot every read answers from, the one queue of steps
//                     that wait for the engine (whenSettled), the count of commands given and
//                     answered. Reads never block and never reach the engine.
//   engine's thread   a QThread with its own event loop. The real engine is made there (by the
//                     factory), lives there and is destroyed there; every command runs there, in
//                     the order given, and so do the engine's own timers and bus messages. After
//                     each command, after each notice of the engine, and every 50 ms while it plays,
//                     it posts a report (the engine's whole state) back to the window's thread.
//   streaming threads GStreamer's own; they reach the engine only through its bus link.
//   teardown workers  a small pool that brings pipelines down (BoundedTeardown).
//
// Reports arrive in the order they were made. One that describes a file since replaced by a later
// setMediaFile is dropped; the rest update the snapshot and raise MediaStateChanged,
// MediaDurationChanged and MediaOpened as the engine's own notices would. What the window has just
// asked for (the file, the volume, the balance, a seek's place) is answered at once and stays so
// until the engine has caught up with every command. The choice of the song to follow without a
// gap (setMediaNext) is no command: the transport writes it into a value the engine reads when its
// stream nears its end (on a streaming thread, under the value's mutex), so the engine never waits
// for the window and the window never for the engine; the start of that song comes back as a
// report, and a report made before a later setMediaFile is dropped as any other.
#include "player/playback/MediaEngine.h"

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QThread;

class EngineProxy : public MediaEngine
{
    Q_OBJECT
public:
    // Makes the real engine; it is called on the engine's thread, and the engine it makes lives
    // there. It must have no parent. An empty result (or an exception) leaves the player silent:
    // the proxy never becomes ready, and steps wait for it for ever while the window works on.
    using Factory = std::function<std::unique_ptr<MediaEngine>()>;

    // When the engine's thread starts, and the engine is made there: at once, or at start(). The
    // player starts it once its window has painted, so that GStreamer's start (its registry, its
    // plug-ins, the sound server) does not compete with the window's for the processor and the
    // loader; commands given meanwhile wait for the engine as they would for a slow start.
    enum class Start { Now, Later };
    explicit EngineProxy(Factory factory, QObject *parent = nullptr) : EngineProxy(std::move(factory), Start::Now, parent) {}
    EngineProxy(Factory factory, Start when, QObject *parent = nullptr);
    // Starts the engine's thread; again, it does nothing.
    void start();
    // Skips the commands not yet carried out, destroys the engine on its thread and waits for that
    // thread (an open in flight is never more than the engine's own time bound away).
    ~EngineProxy() override;

    // Whether the engine has been made.
    bool isReady() const { return ready_; }
    // Ready, and every command given has been carried out and answered.
    bool isSettled() const;

    // Runs work on the engine's thread, in turn with the commands, then reports the engine's state
    // as after a command (tests script their engine this way; the engine must not be kept).
    void onEngine(std::function<void(MediaEngine &)> work);

    void setMediaFile(const QString &path) override;
    QString MediaFile() const override { return snap_.file; }
    QString MediaError() const override { return snap_.error; }
    QString MediaOutputProblem() const override { return snap_.outputProblem; }
    StreamNews MediaStream() const override { return snap_.stream; }
    double MediaDuration() const override { return snap_.duration; }
    double MediaPosition() const override { return snap_.position; }
    void setMediaPosition(double seconds) override;
    int MediaState() const override { return snap_.state; }
    void MediaPlay() override;
    void MediaPause() override;
    void MediaStop() override;
    void setMediaVolume(int hundredthsDb) override;
    int MediaVolume() const override { return snap_.volume; }
    void setMediaBalance(int hundredthsDb) override;
    int MediaBalance() const override { return snap_.balance; }
    void setMediaReplayGain(int mode) override;
    bool overtakeOpen() override;
    void setMediaEqualizer(const EqualizerGains &gains) override;

    // At once when settled and nothing waits or runs; otherwise at the end of the one queue,
    // carried out in order once the engine has answered everything asked of it before.
    void whenSettled(const QObject &context, std::function<void()> step) override;

    // How often the playing engine reports its position.
    static constexpr int kPositionReportMs = 50;

Q_SIGNALS:
    // Raised once, on the window's thread, when the engine has been made.
    void engineReady();

private:
    struct Host;
    class Thread;

    // The engine's whole state as it reported it (crosses threads by value).
    struct Snapshot
    {
        QString file;
        QString error;
        QString outputProblem;
        double duration = 0.0;
        double position = 0.0;
        int state = NoFile;
        int volume = 0;
        int balance = 0;
        StreamNews stream;
    };
    struct Report
    {
        enum Kind { Ready, Answer, Opened, StateChange, DurationChange, Position, NextStarted, StreamChange };
        Kind kind = Answer;
        Snapshot snap;
        unsigned done = 0;   // commands carried out (or being carried out) when it was made
        unsigned opens = 0;  // of which opens
        std::uint64_t serial = 0; // NextStarted: the choice that started
    };

    // A step waiting in the queue; it is dropped once its context is gone.
    struct Step
    {
        QPointer<const QObject> context;
        std::function<void()> work;
    };

    unsigned give(std::function<void(MediaEngine &)> command, bool open = false);
    void take(const Report &report);
    void drain();
    void run(const Step &step);

    std::unique_ptr<Thread> thread_;
    bool started_ = false;
    Host *host_ = nullptr;  // lives on the engine's thread, which deletes it

    Snapshot snap_;
    bool ready_ = false;
    unsigned given_ = 0;       // commands given
    unsigned opensGiven_ = 0;  // of which opens
    unsigned answered_ = 0;    // commands answered
    unsigned lastOpen_ = 0;    // the last open given
    // The last command that set what the snapshot already shows: reports made before it was
    // carried out do not overwrite that field.
    unsigned positionSetBy_ = 0;
    unsigned volumeSetBy_ = 0;
    unsigned balanceSetBy_ = 0;

    std::deque<Step> waiting_;  // the one queue
    bool running_ = false;      // a step is being carried out
    bool draining_ = false;
};
