#pragma once
// A real sound server for the tests and benchmarks that must hear what a listener hears: Debian's
// PulseAudio, or PipeWire with its PulseAudio service (pipewire-pulse, with WirePlumber, under a
// session bus of its own: Debian 12's desktop default), started in a private runtime folder with
// one null sink (no card needed) and killed at the end, and recordings of that sink's monitor made
// by parec. Both speak PulseAudio's protocol, so the player, parec and pactl talk to either the
// same way. Nothing here touches the user's sound server or another test's: every server has its
// own folder and socket.
//
// The recording keeps when each block of samples came out of parec (the monotonic clock), so a
// sample can be placed in time: the server hands out a block as soon as it has mixed it, so over
// the blocks around a sample the earliest (arrival - samples before the block) tells when the
// recording's count started, give or take the server's wake-up. Only nearby blocks count: when
// the server takes back what it mixed ahead (a player that flushes its stream), the monitor
// hands out that stretch again, and the count runs ahead of the clock from there on.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sound {

// A child process with its own environment, killed (SIGTERM, then SIGKILL) when this goes.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts program with args and `extraEnv` ("NAME=value") on top of this process's environment;
    // its standard output goes to *readEnd when given (a pipe), else with standard error to logPath.
    // With ownGroup, it leads a process group of its own, and stop() ends the whole group (a
    // program that starts others).
    bool start(const QString &program, const QStringList &args, const QStringList &extraEnv,
               const QString &logPath, int *readEnd = nullptr, bool ownGroup = false);
    void stop();
    // Waits for the end; the exit status (-1 when killed by a signal or none was running).
    int wait();
    bool running();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool group_ = false;
};

class PulseServer
{
public:
    enum class Kind { PulseAudio, PipeWire };
    // Null: a null sink, heard through its monitor. Pipe (PulseAudio only): a pipe sink that writes
    // what it renders, paced by the system clock, into renderFifo(); it never takes back what it
    // rendered, so its output is what a card would have played, where a monitor shows the mixing
    // ahead that the server rewinds when a stream goes.
    enum class Sink { Null, Pipe };

    // Starts the server and waits (generously) until it answers and its sink is there; ok()
    // tells whether it did.
    explicit PulseServer(Kind kind = Kind::PulseAudio, Sink sink = Sink::Null);
    ~PulseServer();

    bool ok() const { return ok_; }
    QString problem() const { return problem_; }
    Kind kind() const { return kind_; }
    // Whether the programs of that kind of server are installed here.
    static bool installed(Kind kind);

    // The server's socket as PULSE_SERVER names it, and the sink and its monitor.
    QString address() const { return QStringLiteral("unix:") + socket_; }
    static QString sinkName() { return QStringLiteral("quenlo_test_out"); }
    static QString monitorName() { return sinkName() + QStringLiteral(".monitor"); }
    // "NAME=value" lines for a client process (the player program, parec, pactl, Audacious).
    QStringList clientEnvironment() const;
    // Points this process's own GStreamer sinks at the server (sets PULSE_SERVER).
    void useInThisProcess() const;
    // Runs pactl with args against the server; its output in *output.
    bool pactl(const QStringList &args, QByteArray *output = nullptr) const;
    QString folder() const { return dir_.path(); }
    QString renderFifo() const { return dir_.filePath(QStringLiteral("render.fifo")); }

private:
    bool startPulseAudio(const QString &run);
    bool startPipeWire(const QString &run);
    // Waits until the server answers, or has ended; a problem naming `what` when it did not.
    bool waitAnswer(const QString &what, const QString &log);

    Kind kind_;
    Sink sink_;
    QTemporaryDir dir_;
    QString socket_;
    ChildProcess server_;
    bool ok_ = false;
    QString problem_;
};

// Watches the server's playback streams (pactl subscribe): how many are connected at each moment.
class StreamWatch
{
public:
    explicit StreamWatch(const PulseServer &server);
    ~StreamWatch();
    bool ok() const { return ok_; }
    // The count of playback streams after each event, in order (+1 new, -1 removed).
    std::vector<int> counts() const;
    // Waits until at least n events arrived (generously); false on timeout.
    bool waitForEvents(std::size_t n, std::chrono::seconds limit = std::chrono::seconds(30)) const;

private:
    void read(int fd);
    ChildProcess pactl_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<int> counts_;
    int count_ = 0;
    bool ok_ = false;
};

// parec recording the null sink's monitor, or what a pipe sink renders: 16-bit mono at kRate.
class MonitorRecording
{
public:
    static constexpr int kRate = 44100;
    // latencyMs 0: parec asks for no latency of its own (the server picks, as for a desktop's
    // recorder); otherwise the fragment it asks for.
    explicit MonitorRecording(const PulseServer &server, int latencyMs = 0);
    // What the server's pipe sink renders, read from its FIFO.
    struct Rendered
    {
    };
    MonitorRecording(const PulseServer &server, Rendered);
    ~MonitorRecording();
    bool ok() const { return ok_; }
    // Waits until the first samples arrived (the recorder is connected); false on timeout.
    bool waitStarted(std::chrono::seconds limit = std::chrono::seconds(30)) const;
    // Waits until at least `seconds` of sound were recorded; false on timeout.
    bool waitRecorded(double seconds, std::chrono::seconds limit = std::chrono::seconds(60)) const;
    // Ends the recording (what was recorded stays).
    void stop();

    std::vector<std::int16_t> samples() const;
    std::size_t size() const;
    // When sample index sounded at the server, on std::chrono::steady_clock (seconds since its
    // epoch), and the sample that sounded at such a time.
    double timeOf(std::size_t index) const;
    std::size_t indexAt(double time) const;
    // The first sample at or after `from` at which a tone of `hz` sounds (its level above about
    // -40 dB of full scale and stronger than at the other frequencies given), found in steps of
    // 2 ms and then to the sample at the start of the run; SIZE_MAX when none.
    static std::size_t toneStart(const std::vector<std::int16_t> &samples, double hz, const std::vector<double> &others,
                                 std::size_t from = 0);
    // The strength of a tone of hz in samples [from, from + count): the amplitude of that frequency
    // (0..1 of full scale).
    static double toneLevel(const std::vector<std::int16_t> &samples, double hz, std::size_t from, std::size_t count);
    // The longest run of samples of magnitude at most `quiet` in [from, to).
    static std::size_t longestQuiet(const std::vector<std::int16_t> &samples, std::size_t from, std::size_t to,
                                    int quiet = 64);

private:
    void read(int fd);
    ChildProcess parec_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    struct Block
    {
        double arrived;
        std::size_t first; // the index of its first sample
    };
    std::vector<Block> blocks_;
    // The earliest (arrival - first / rate) over the blocks that pass `near`.
    template <typename Near>
    double startNear(Near near) const;
    std::atomic<bool> stopping_{false};
    bool ok_ = false;
};

} // namespace sound
