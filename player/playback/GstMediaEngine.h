#pragma once
// The media engine on GStreamer. It owns the pipeline in use (MediaPipeline: one playbin, whose
// decoded sound runs through ReplayGain and a balance and volume stage right in front of the audio
// sink), opens files on it, steers it, and tells the place in the song (PositionClock). Each file
// the window opens gets a pipeline of its own, made while the one before still holds its stream at
// the sound server (see holdForChange): taking one playbin back to READY for the next file would
// close that stream, and a server with no stream of ours starts the next one late.
//
// Songs follow each other without a gap where the window has chosen what comes next
// (setMediaNext): playbin asks for it near the end of each file, and the song changes where the
// next file's stream reaches the output.
//
// Who owns what: the engine, its pipeline and its length scan belong to the thread the engine lives
// on (in the player, the engine's own thread behind EngineProxy; in tests, often the test's).
// Every call, every bus message it acts on and every notice it raises are on that thread; its
// calls wait there for a preroll (up to 1 s, 5 s for MIDI) and a seek to settle (500 ms), never for
// an MP3's length scan, which runs beside it and posts its result back: the song opens with the
// length found before for the same file, or an estimate, or none yet. GStreamer's streaming
// threads only post to it, through the pipeline's bus link; pipelines are brought down by the
// teardown workers (BoundedTeardown). The choice of the next file is read on a streaming thread
// (playbin's about-to-finish) from the value the transport writes on the window's thread (NextSong,
// under its mutex).
#include "player/playback/BusLink.h"
#include "player/playback/MediaEngine.h"
#include "player/playback/PositionClock.h"
#include "player/playback/ReplayGain.h"

#include <QHash>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
class MidiTempoCopy;
class MediaPipeline;
class Mp3LengthScan;

class GstMediaEngine : public MediaEngine, private PipelineListener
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
    StreamNews MediaStream() const override { return song_.news; }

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
    void setMediaEqualizer(const EqualizerGains &gains) override;

    // A hook every frame of the scan that finds the length of an MP3 without a Xing/Info frame
    // passes (on a streaming thread). Tests make the scan slow with it, or count the scans.
    void setLengthScanHook(std::function<void(std::uint64_t frame)> hook);

    // A station (GstMediaEngineStream.cpp): how long its sound may stand still while it plays (no
    // data, or a buffer that does not fill) before the stream counts as broken, and the first pause
    // before a reconnect (each further one twice the one before). Tests shorten them.
    void setStreamPatience(std::chrono::milliseconds stall, std::chrono::milliseconds firstPause);

private:
    // What belongs to the file open, and goes with it: a new file (an open, a song that follows)
    // starts from a fresh one.
    struct Song
    {
        double duration = 0.0;
        bool durationExact = true; // false while duration is an estimate
        bool atEnd = false;
        bool reopenFirst = false;  // playbin went on past the end: a play or seek opens the file afresh
        bool noFollow = false;     // what was to follow this file would not play: nothing follows it
        // The stream handed on to follow broke before it started: the song plays out, and its end
        // is watched for.
        bool nextBroke = false;
        // The stream's end has passed into the output: the pipeline's place then, and since when
        // it has stood there (below 0: not watched yet).
        double endStoodAt = -1.0;
        std::chrono::steady_clock::time_point endStoodSince;
        PositionClock clock;
        std::unique_ptr<Mp3LengthScan> lengthScan; // finding the exact length of an MP3
        std::shared_ptr<const MidiTempoCopy> midiCopy; // the MIDI song played instead of the file, if any

        // A station (an http or https address): no length, no seek, and no file to follow it.
        bool stream = false;
        QByteArray streamUrl;        // its address as handed to the network library
        StreamNews news;
        double streamBase = 0.0;     // the time played on the pipelines before the one in use
        double streamPlace = 0.0;    // the place last seen on the one in use
        bool streamHeard = false;    // sound has come through the pipeline in use
        bool bufferPaused = false;   // held in PAUSED until its buffer fills
        bool probing = false;        // it broke before it sounded, and why is being found out
        int reconnects = 0;          // tries since sound last came
        std::chrono::steady_clock::time_point streamMoved; // when its place last moved on
    };

    // overtakesThen: the count of overtaking commands when the open was asked for; one given since
    // makes the open moot, whether it came before the open started or while it runs.
    bool open(const QString &path, unsigned overtakesThen);
    // A station (GstMediaEngineStream.cpp): opened without touching the network; the connection is
    // made when it plays, and everything it does comes back as bus messages, so no call waits on it.
    bool openStream(const QString &url);
    bool buildStreamPipeline();
    void playStream();
    void stopStream();
    double streamPosition() const;
    void sampleStream();
    // Tags, buffering, errors and the end of a station's stream; false for what is not its business.
    bool handleStreamMessage(GstMessage *message);
    // The stream broke: a reconnect after a pause, or, when the station never sounded or the tries
    // are spent, the end of it as for a file that broke.
    void streamBroke(const QString &reason, bool unexplained = false);
    void reconnectStream();
    void setNews(const StreamNews &news);
    // Keeps why the open failed; returns false for the caller to pass on.
    bool fail(const QString &reason)
    {
        error_ = reason;
        return false;
    }
    bool buildPipeline(bool silentSink);
    // The length of an MP3 that does not tell it: the one a scan found before for the same file,
    // else an estimate from a scan started now (or none yet), its exact length following later.
    void scanLength(const QString &path, qint64 size);
    // Takes a length learnt after the open of number `open`, when that file is still the one open.
    void learnDuration(unsigned open, double seconds, bool exact);
    // The lengths scans found, by file, for as long as the file stays as it was.
    struct KnownLength
    {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        double seconds = 0.0;
    };
    std::optional<double> knownLength(const QString &path) const;
    void rememberLength(const QString &path, double seconds);
    // Clears what a failed open left half set up (from a half-made state, READY would keep the
    // broken stream for the next).
    void resetPipeline();
    // Takes the pipeline open out of use for a change of file, for the caller to let go of once
    // the next file is open.
    std::unique_ptr<MediaPipeline> holdForChange();
    void dropPipeline();
    // Songs without a gap: the pipeline follows the file open once it is open.
    void arm();
    bool followTaken() const;
    void followStarted(const NextSong::Choice &choice);
    void followWithdrawn();
    void watchBrokenFollow(std::optional<double> place);
    // The song ends where its stream ends, told by the pipeline; see watchEndInOutput for an
    // output that never tells it.
    void endAtStreamEnd();
    void watchEndInOutput(std::optional<double> place);
    // Ends the song where it is, as at the end of its stream, with playbin gone on past it.
    void endPastTheStream();
    // Opens the file open afresh at a place, playing or not; false (and no file open) when it fails.
    bool reopenAt(double seconds, bool play);
    bool startPlaying();
    // The place: the song's length as far as it is known for certain, and a sample of the pipeline's.
    double placeLimit() const;
    void sampleClock();
    // Samples while playing, the more often while the clock judges the output.
    void runClock();
    void beginHold();
    void setState(int state);

    // PipelineListener, on streaming threads.
    void busMessage(GstMessage *message) override;
    void busActive() override;
    void followReached(bool started, const NextSong::Choice &choice) override;
    void handleMessage(GstMessage *message, unsigned generation);

    SinkFactory sinkFactory_;      // empty: the desktop's default output
    std::unique_ptr<MediaPipeline> pipeline_;
    std::atomic<bool> drainScheduled_{false};
    // Counts the streams the engine has started (opens, seeks, new pipelines): a message posted for
    // an earlier one arrives too late to mean anything.
    std::atomic<unsigned> generation_{0};

    QString file_;
    QString error_; // why the last open failed, or why the stream broke
    QString outputProblem_; // why the output in use is the silent one; empty while sound goes out
    int state_ = NoFile;
    unsigned opens_ = 0;        // counts the files opened (and followed)
    Song song_;
    // Samples the place while a song plays (see PositionClock).
    QTimer clockTimer_{this};
    QTimer reconnectTimer_{this};
    std::chrono::milliseconds streamStall_{15000};
    std::chrono::milliseconds reconnectPause_{1000};
    std::function<void(std::uint64_t)> lengthScanHook_;
    QHash<QString, KnownLength> knownLengths_;
    int volume_ = 0;
    int balance_ = 0;
    ReplayGainMode replayGainMode_ = ReplayGainMode::Off;
};
