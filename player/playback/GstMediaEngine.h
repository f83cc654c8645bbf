#pragma once
// The media engine on GStreamer: one playbin, reused from file to file, whose decoded sound runs
// through ReplayGain (rgvolume, rglimiter) and a balance and volume stage right in front of the
// audio sink.
//
// Songs follow each other without a gap where the window has chosen what comes next
// (setMediaNext): playbin asks for it near the end of each file, and the song changes where the
// next file's stream reaches the output.
//
// Who owns what: the engine, its pipeline and its length scan belong to the thread the engine lives
// on (in the player, the engine's own thread behind EngineProxy; in tests, often the test's).
// Every call, every bus message it acts on and every notice it raises are on that thread; its
// calls wait there for a preroll (up to 1 s, 5 s for MIDI), a seek to settle (500 ms) and an MP3's
// length scan (1 s). GStreamer's streaming threads only post to it, through the bus link; the
// length scan's thread posts its result the same way; pipelines are brought down by the teardown
// workers (BoundedTeardown). The choice of the next file is read on a streaming thread (playbin's
// about-to-finish) from the value the window writes (NextSong, under its mutex); what the streaming
// threads know of the change of song is the bus link's, under the link's mutex, which the engine's
// thread never holds while it waits on GStreamer.
#include "player/playback/MediaEngine.h"
#include "player/playback/ReplayGain.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
class Mp3LengthScan;

class GstMediaEngine : public MediaEngine
{
    Q_OBJECT
public:
    // Makes the element that receives the decoded sound. It returns a new element (floating or
    // not; the engine takes it over) and is called whenever the engine builds its pipeline.
    using SinkFactory = std::function<GstElement *()>;

    // Plays through the desktop's default output; where there is no usable audio device the engine
    // still plays, in real time and silently.
    explicit GstMediaEngine(QObject *parent = nullptr);
    // Plays into the sinks that sinkFactory makes (tests capture the samples this way). A sink that
    // cannot start is replaced by a silent one that keeps real time, as for a missing device.
    explicit GstMediaEngine(SinkFactory sinkFactory, QObject *parent = nullptr);
    ~GstMediaEngine() override;

    void setMediaFile(const QString &path) override;
    QString MediaFile() const override { return file_; }
    QString MediaError() const override { return error_; }
    QString MediaOutputProblem() const override { return outputProblem_; }

    double MediaDuration() const override;
    double MediaPosition() const override;
    void setMediaPosition(double seconds) override;
    int MediaState() const override { return state_; }

    void MediaPlay() override;
    void MediaPause() override;
    void MediaStop() override;

    void setMediaVolume(int hundredthsDb) override;
    int MediaVolume() const override { return volume_; }
    void setMediaBalance(int hundredthsDb) override;
    int MediaBalance() const override { return balance_; }
    void setMediaReplayGain(int mode) override;
    int MediaReplayGain() const override { return int(replayGainMode_); }

    // How long an open waits for the scan that finds the length of an MP3 without a Xing/Info frame
    // (1 s) before it opens the file with an estimate, and a hook every frame of that scan passes
    // (on a streaming thread). Tests make the scan slow with it.
    void setLengthScan(std::chrono::milliseconds budget, std::function<void(std::uint64_t frame)> hook = {});

private:
    struct Pipeline;
    struct BusLink;

    bool open(const QString &path);
    // Keeps why the open failed; returns false for the caller to pass on.
    bool fail(const QString &reason)
    {
        error_ = reason;
        return false;
    }
    bool buildPipeline(bool fallbackSink);
    bool preroll(int timeoutMs, bool *sinkFailed);
    void scanLength(const QString &path, qint64 size);
    // Takes a length learnt after the open of number `open`, when that file is still the one open.
    void learnDuration(unsigned open, double seconds, bool exact);
    // KeepDevice ends the stream of a file that opened; Everything also clears what a failed open
    // left half set up (from a half-made state, READY would keep the broken stream for the next).
    enum ResetDepth { KeepDevice, Everything };
    void resetPipeline(ResetDepth level);
    void dropPipeline();
    // Songs without a gap (see BusLink): the link follows the file open once it is open, and
    // stops following before the stream is stopped.
    void arm();
    void disarm();
    bool followTaken() const;
    void deliverFollow(bool started, const NextSong::Choice &choice);
    void followStarted(const NextSong::Choice &choice);
    void followWithdrawn();
    // Opens the file open afresh at a place, playing or not; false (and no file open) when it fails.
    bool reopenAt(double seconds, bool play);
    // The output's first moments: see OutputHold.
    void beginHold();
    void applyVolume();
    void applyBalance();
    void setState(int state);
    void scheduleBusDrain();
    void drainBus();
    void deliverMessage(GstMessage *message);
    void handleMessage(GstMessage *message, unsigned generation);

    SinkFactory sinkFactory_;      // empty: the desktop's default output
    std::unique_ptr<Pipeline> pipeline_;
    std::atomic<bool> drainScheduled_{false};
    // Counts the streams the engine has started (opens, seeks, new pipelines): a message posted for
    // an earlier one arrives too late to mean anything.
    std::atomic<unsigned> generation_{0};

    QString file_;
    QString error_; // why the last open failed, or why the stream broke
    QString outputProblem_; // why the output in use is the silent one; empty while sound goes out
    int state_ = NoFile;
    double duration_ = 0.0;
    bool durationExact_ = true; // false while duration_ is an estimate
    unsigned opens_ = 0;        // counts setMediaFile calls
    std::unique_ptr<Mp3LengthScan> lengthScan_;
    std::chrono::milliseconds lengthScanBudget_{1000};
    std::function<void(std::uint64_t)> lengthScanHook_;
    mutable double lastPosition_ = 0.0;
    mutable double staleFrom_ = -1.0; // after a change of song: places from here on are the file before's
    // A sound server that starts slowly keeps the pipeline's place at one value for up to a second
    // after playing begins (or after a seek while playing) while the sound already runs. Until that
    // place runs (it steps on at every read for a tenth of a second), the place told is the one playing began at
    // plus the time played since; then the pipeline's is followed again, though never behind a
    // place already told.
    struct OutputHold
    {
        bool active = false;
        bool moved = false;   // the pipeline's place runs
        int steps = 0;        // reads in a row at which the pipeline's place stepped on
        double last = -1.0;   // the pipeline's place at the read before (-1: none yet)
        double from = 0.0;    // the place when playing began
        std::chrono::steady_clock::time_point since;    // when playing began
        std::chrono::steady_clock::time_point lastAt;   // the read before
        std::chrono::steady_clock::time_point runSince; // the read the steps run from
    };
    mutable OutputHold hold_;
    bool atEnd_ = false;
    bool reopenFirst_ = false; // playbin went on past the end: a play or seek opens the file afresh
    bool noFollow_ = false;    // what was to follow this file would not play: nothing follows it
    int volume_ = 0;
    int balance_ = 0;
    ReplayGainMode replayGainMode_ = ReplayGainMode::Off;
};
