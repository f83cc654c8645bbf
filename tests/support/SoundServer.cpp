/*
 * Gives a test its own sound server, PulseAudio or PipeWire, with a virtual sink, and the means to
 * observe what is played on it. ChildProcess starts and reaps the programs; PulseServer brings the
 * server up in a temporary folder and drives it with pactl. StreamWatch and MonitorRecording each
 * run a thread that reads a pipe and fills a container under a mutex, while the test polls those
 * containers through waitFor(). The remaining functions analyse recorded samples: when they were
 * played, where a tone starts and how long silence lasts.
 */
#include "tests/support/SoundServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; start() below copies the environment from it.
extern char **environ;

namespace sound {

namespace {

// Block arrival times are on this scale, so a time given to indexAt() must come from the steady
// clock too, in seconds.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Tests the condition before looking at the clock, so even a limit of zero gives it one try. The
// limit is checked between tries, so a slow condition, such as one that runs pactl, can overrun
// it.
template <typename Ready>
bool waitFor(Ready ready, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

// Replaces a child that is still running, then spawns the new one with its standard input on
// /dev/null. With readEnd the child's output goes to a pipe whose reading end the caller owns and
// must close; without it both output streams go to the log. On failure *readEnd is left as it was.
bool ChildProcess::start(const QString &program, const QStringList &args, const QStringList &extraEnv,
                         const QString &logPath, int *readEnd, bool ownGroup)
{
    stop();
    group_ = ownGroup;
    // argv will point into these byte arrays, so they are completed before any pointer is taken
    // and must live until the spawn. The environment below is built in the same way.
    std::vector<QByteArray> argBytes{program.toLocal8Bit()};
    for (const QString &arg : args)
        argBytes.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // This process's environment with the extra settings in place of any of the same name.
    std::vector<QByteArray> envBytes;
    for (const QString &line : extraEnv)
        envBytes.push_back(line.toLocal8Bit());
    for (char **e = environ; *e; ++e) {
        const QByteArray line(*e);
        // The name keeps its "=", so an extra "HOME=/tmp/x" replaces "HOME=/home/me" but leaves a
        // variable like "HOMEPAGE=..." alone.
        const QByteArray name = line.left(line.indexOf('=') + 1);
        const bool replaced = std::any_of(envBytes.begin(), envBytes.end(),
                                          [&](const QByteArray &extra) { return extra.startsWith(name); });
        if (!replaced)
            envBytes.push_back(line);
    }
    std::vector<char *> envp;
    for (QByteArray &line : envBytes)
        envp.push_back(line.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = {-1, -1};
    const QByteArray log = logPath.toLocal8Bit();
    if (readEnd) {
        // Close-on-exec removes both pipe ends from the child, and the copy made by dup2 stays as
        // its standard output. Other programs spawned meanwhile do not keep the pipe open either,
        // so the reader sees the end of the data when the writer goes.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    } else {
        // The order matters: standard output is opened on the log first, then standard error
        // becomes a copy of it, so both share one file position.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid, which is what lets stop()
        // signal the negated pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    // Looks the program up on PATH. It returns an error number, and not -1, so any non-zero value
    // is a failure.
    const int failed = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's writing end has to be closed, or a read would wait for ever after the child has
    // ended.
    if (readEnd) {
        ::close(pipeEnds[1]);
        if (failed)
            ::close(pipeEnds[0]);
        else
            *readEnd = pipeEnds[0];
    }
    if (failed)
        pid_ = -1;
    return !failed;
}

// Also reaps: a child found to have ended gives up its pid here, and its exit status is lost. A
// wait() after that returns -1, so a caller who needs the status must call wait() without polling
// first.
bool ChildProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A child killed by a signal has no exit code and reads as -1, the same as no child at all.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends SIGTERM, allows ten seconds, then SIGKILL, and reaps the child in either case so that no
// zombie stays. Without a child it does nothing, which is why start() and the destructors that
// follow can call it freely.
void ChildProcess::stop()
{
    if (pid_ <= 0)
        return;
    // The group's id is its leader's: the whole group, never this process's own.
    const pid_t target = group_ ? -pid_ : pid_;
    ::kill(target, SIGTERM);
    int status = 0;
    // This wait reaps the leader as soon as it ends, so the blocking waitpid() further down is
    // needed just when the time ran out.
    const bool ended = waitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(10));
    if (!ended)
        ::kill(target, SIGKILL);
    if (group_)
        ::kill(target, SIGKILL); // what the leader left behind
    if (!ended)
        ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Does the whole start-up before returning. ok_ becomes true when the server has answered a
// client; otherwise problem_ says what went wrong, with the server's log where there is one.
PulseServer::PulseServer(Kind kind, Sink sink) : kind_(kind), sink_(sink)
{
    if (!dir_.isValid()) {
        problem_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString run = dir_.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QDir().mkpath(dir_.filePath(QStringLiteral("home")));
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ok_ = kind == Kind::PipeWire ? startPipeWire(run) : startPulseAudio(run);
}

// Looks the programs up on PATH without starting them, so true does not promise that a server will
// come up. The session bus launcher is in the PipeWire list because startPipeWire() runs its
// daemons under it.
bool PulseServer::installed(Kind kind)
{
    const QStringList programs = kind == Kind::PipeWire
        ? QStringList{QStringLiteral("pipewire"), QStringLiteral("wireplumber"), QStringLiteral("pipewire-pulse"),
                      QStringLiteral("dbus-run-session")}
        : QStringList{QStringLiteral("pulseaudio")};
    return std::all_of(programs.begin(), programs.end(),
                       [](const QString &p) { return !QStandardPaths::findExecutable(p).isEmpty(); });
}

bool PulseServer::waitAnswer(const QString &what, const QString &log)
{
    // A server that exits ends the wait at once, and the second running() then tells that end from
    // a real answer. "pactl info" makes a full round trip, so success means that clients can
    // connect, not merely that the process exists.
    const bool answered =
        waitFor([&] { return !server_.running() || pactl({QStringLiteral("info")}); }, std::chrono::seconds(30))
        && server_.running();
    if (!answered) {
        QFile file(log);
        problem_ = what + QStringLiteral(" did not answer: ")
            + QString::fromLocal8Bit(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return answered;
}

bool PulseServer::startPulseAudio(const QString &run)
{
    socket_ = dir_.filePath(QStringLiteral("native"));
    // -n: none of the desktop's default modules; the null sink at the usual format, and the local
    // socket, open to this user's processes without a cookie.
    const QString sinkModule = sink_ == Sink::Pipe
        ? QStringLiteral("module-pipe-sink sink_name=%1 file=%2 format=s16le rate=44100 channels=1 "
                         "use_system_clock_for_timing=yes")
              .arg(sinkName(), renderFifo())
        : QStringLiteral("module-null-sink sink_name=%1 rate=44100 channels=2").arg(sinkName());
    // The server stays in the foreground, so that it remains this object's child, and an idle time
    // of -1 keeps it alive while no client is connected.
    const QStringList args{
        QStringLiteral("--system=no"), QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
        QStringLiteral("-L"), sinkModule,
        QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket_)};
    const QString log = dir_.filePath(QStringLiteral("pulseaudio.log"));
    // The bus address leads nowhere, so this server cannot reach the desktop's session bus and
    // compete with the services there.
    if (!server_.start(QStringLiteral("pulseaudio"), args,
                       {QStringLiteral("XDG_RUNTIME_DIR=") + run, QStringLiteral("HOME=") + dir_.filePath(QStringLiteral("home")),
                        QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/no-bus-for-the-sound-server")},
                       log)) {
        problem_ = QStringLiteral("pulseaudio would not start (is it installed?)");
        return false;
    }
    return waitAnswer(QStringLiteral("pulseaudio"), log);
}

bool PulseServer::startPipeWire(const QString &run)
{
    // The three daemons under one session bus of their own (WirePlumber links the streams to the
    // sink through it), in a process group that stop() ends whole; PipeWire itself first. Their settings and state go
    // into this server's folder, never the user's.
    socket_ = run + QStringLiteral("/pulse/native");
    const QString home = dir_.filePath(QStringLiteral("home"));
    const QString log = dir_.filePath(QStringLiteral("pipewire.log"));
    // The empty display variables replace the desktop's own, so the daemons find no display to
    // connect to.
    const QStringList env{QStringLiteral("XDG_RUNTIME_DIR=") + run, QStringLiteral("HOME=") + home,
                          QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config"),
                          QStringLiteral("XDG_STATE_HOME=") + home + QStringLiteral("/.local/state"),
                          QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
                          QStringLiteral("PIPEWIRE_RUNTIME_DIR=") + run, QStringLiteral("PULSE_RUNTIME_PATH=") + run + QStringLiteral("/pulse"),
                          QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")};
    // 600 tries of 0.05 s make up the 30 s. The exec turns the shell into pipewire-pulse, so when
    // that ends, dbus-run-session ends too and running() reports it. The last argument asks for a
    // process group, because the two daemons put in the background would outlive a signal to the
    // leader alone.
    if (!server_.start(QStringLiteral("dbus-run-session"),
                       {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                        // PipeWire's socket first (its PulseAudio service started before it
                        // gives up for good), for at most 30 s.
                        QStringLiteral("pipewire & n=0; while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ] && [ $n -lt 600 ]; "
                                       "do sleep 0.05; n=$((n+1)); done; wireplumber & exec pipewire-pulse")},
                       env, log, nullptr, true)) {
        problem_ = QStringLiteral("PipeWire would not start (are pipewire, wireplumber and pipewire-pulse installed?)");
        return false;
    }
    if (!waitAnswer(QStringLiteral("pipewire-pulse"), log))
        return false;
    // The null sink at the usual format, made the default for clients that name none. The
    // PulseAudio service may answer before it is linked to PipeWire itself (on a busy machine),
    // and then turns the module away: it is asked again until it takes it.
    QByteArray sinks;
    // The steps run strictly in order: load the sink, see it listed, make it the default. In the
    // first and last, a dead server counts as ready so that the wait ends early, and the running()
    // after it turns that into a failure.
    const bool made =
        waitFor(
            [&] {
                return !server_.running()
                    || pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=") + sinkName(), QStringLiteral("rate=44100"),
                              QStringLiteral("channels=2")});
            },
            std::chrono::seconds(30))
        && server_.running()
        && waitFor(
            [&] {
                return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks)
                    && sinks.contains(sinkName().toUtf8());
            },
            std::chrono::seconds(30))
        // WirePlumber keeps the default: until it is up, the service answers "not supported".
        && waitFor([&] { return !server_.running() || pactl({QStringLiteral("set-default-sink"), sinkName()}); },
                   std::chrono::seconds(30))
        && server_.running();
    if (!made) {
        // Both logs are shown, since the refusal may have been printed by pactl or its cause by
        // one of the daemons.
        QFile pactlLog(dir_.filePath(QStringLiteral("pactl.log"))), serverLog(log);
        problem_ = QStringLiteral("PipeWire's null sink could not be made: ")
            + QString::fromLocal8Bit(pactlLog.open(QIODevice::ReadOnly) ? pactlLog.readAll() : QByteArray())
            + QString::fromLocal8Bit(serverLog.open(QIODevice::ReadOnly) ? serverLog.readAll() : QByteArray());
    }
    return made;
}

PulseServer::~PulseServer() = default;

// PulseAudio's client library reads both variables itself, so a program started with them needs no
// options to find this server and its sink.
QStringList PulseServer::clientEnvironment() const
{
    return {QStringLiteral("PULSE_SERVER=") + address(), QStringLiteral("PULSE_SINK=") + sinkName()};
}

// Changes the environment of the test process, so it has to come before that process opens its
// PulseAudio connection.
void PulseServer::useInThisProcess() const
{
    qputenv("PULSE_SERVER", address().toLocal8Bit());
    qputenv("PULSE_SINK", sinkName().toLocal8Bit());
}

// Runs one pactl command to its end and succeeds when it exits with 0. The output is handed over
// even when the command failed, so a caller must look at the result first.
bool PulseServer::pactl(const QStringList &args, QByteArray *output) const
{
    ChildProcess child;
    int fd = -1;
    QStringList env = clientEnvironment();
    if (!child.start(QStringLiteral("pactl"), args, env, dir_.filePath(QStringLiteral("pactl.log")), &fd))
        return false;
    QByteArray out;
    char buffer[4096];
    // Everything is read before the child is waited for: with a full pipe pactl would block while
    // writing, and waiting first would hang both sides.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(fd);
    const int status = child.wait();
    if (output)
        *output = out;
    return status == 0;
}

// Leaves ok_ false when pactl cannot be started. The descriptor passes to the reader thread, which
// closes it when the stream ends.
StreamWatch::StreamWatch(const PulseServer &server)
{
    int fd = -1;
    if (!pactl_.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")}, server.clientEnvironment(),
                      server.folder() + QStringLiteral("/subscribe.log"), &fd))
        return;
    reader_ = std::thread([this, fd] { read(fd); });
    // pactl says nothing until the first event: a stream it causes itself shows it is listening.
    ok_ = true;
}

StreamWatch::~StreamWatch()
{
    // pactl must end first: that closes the pipe's writing end, the thread reads the end of the
    // data, and the join can return. In the other order the join would wait for ever.
    pactl_.stop();
    if (reader_.joinable())
        reader_.join();
}

// Turns the event lines into a history of how many streams are open. "Event 'new' on sink-input
// #7" followed by "Event 'remove' on sink-input #7" appends 1 and then 0. Changes to a stream are
// skipped, and the count is relative to the moment of listening, so streams that were open before
// are not in it.
void StreamWatch::read(int fd)
{
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, int(n));
        int end;
        // A read may end in the middle of a line; the unfinished part stays in pending until the
        // rest arrives.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (!line.contains("on sink-input"))
                continue;
            std::lock_guard lock(mutex_);
            if (line.contains("'new'"))
                counts_.push_back(++count_);
            else if (line.contains("'remove'"))
                counts_.push_back(--count_);
        }
    }
    ::close(fd);
}

std::vector<int> StreamWatch::counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

// Counts entries since listening began, not since this call: with two events already noted,
// waiting for three needs just one more.
bool StreamWatch::waitForEvents(std::size_t n, std::chrono::seconds limit) const
{
    return waitFor([&] { return counts().size() >= n; }, limit);
}

// Records the sink's monitor with parec as raw 16-bit mono at kRate, the format that read()
// decodes. With a latency of 0 or less no option is passed, and parec keeps its default.
MonitorRecording::MonitorRecording(const PulseServer &server, int latencyMs)
{
    QStringList args{QStringLiteral("--device=") + PulseServer::monitorName(), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1")};
    if (latencyMs > 0)
        args << QStringLiteral("--latency-msec=%1").arg(latencyMs);
    int fd = -1;
    if (!parec_.start(QStringLiteral("parec"), args, server.clientEnvironment(), server.folder() + QStringLiteral("/parec.log"), &fd))
        return;
    ok_ = true;
    reader_ = std::thread([this, fd] { read(fd); });
}

// Reads the pipe sink's FIFO directly, with no parec between. Nothing converts the data here, so
// the sink itself must write the 16-bit mono at kRate that read() expects. No child is started, so
// stop() relies on the flag to end the thread.
MonitorRecording::MonitorRecording(const PulseServer &server, Rendered)
{
    // The sink made the FIFO and holds it open for writing: this end opens at once.
    const int fd = ::open(QFile::encodeName(server.renderFifo()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    ok_ = true;
    reader_ = std::thread([this, fd] { read(fd); });
}

MonitorRecording::~MonitorRecording()
{
    stop();
}

// The flag is raised before parec is ended, so the thread leaves its loop whichever source it
// reads. A second call finds nothing to stop or join, which lets the destructor call it after a
// test has done so. The samples stay available afterwards.
void MonitorRecording::stop()
{
    stopping_ = true;
    parec_.stop();
    if (reader_.joinable())
        reader_.join();
}

void MonitorRecording::read(int fd)
{
    std::vector<char> buffer(1 << 16);
    // A read can end halfway through a 16-bit sample. The left-over byte is kept in carry, with
    // odd set, until the next block completes it.
    bool odd = false;
    char carry = 0;
    for (;;) {
        // A FIFO's writer never goes: the wait is bounded so that stop() ends the reading.
        if (stopping_)
            break;
        pollfd ready{fd, POLLIN, 0};
        // Nothing came within 50 ms, so the loop goes round to look at the flag again.
        if (::poll(&ready, 1, 50) == 0)
            continue;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // Taken right after the read and before the lock, so that waiting for the mutex does not
        // make the block look later than it was.
        const double arrived = steadySeconds();
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        std::lock_guard lock(mutex_);
        // Notes the index its first sample is about to get, so it has to come before the samples
        // are appended. timeOf() and indexAt() work from these pairs.
        blocks_.push_back({arrived, samples_.size()});
        std::size_t i = 0;
        // With blocks of 5 and 3 bytes, the first gives two samples and carries byte 4. The second
        // joins that byte with its byte 0, then takes bytes 1 and 2 as a sample, and nothing is
        // left over.
        if (odd) {
            char pair[2] = {carry, buffer[0]};
            std::int16_t sample;
            std::memcpy(&sample, pair, 2);
            samples_.push_back(sample);
            i = 1;
        }
        for (; i + 1 < std::size_t(n); i += 2) {
            std::int16_t sample;
            // Copied byte by byte because, after a carried byte, the samples start at odd
            // addresses.
            std::memcpy(&sample, buffer.data() + i, 2);
            samples_.push_back(sample);
        }
        odd = i < std::size_t(n);
        if (odd)
            carry = buffer[i];
    }
    ::close(fd);
}

bool MonitorRecording::waitStarted(std::chrono::seconds limit) const
{
    return waitFor([&] { return size() > 0; }, limit);
}

// Measures recorded audio and not elapsed time: 2.0 means 2 * kRate samples since the recording
// began.
bool MonitorRecording::waitRecorded(double seconds, std::chrono::seconds limit) const
{
    return waitFor([&] { return double(size()) / kRate >= seconds; }, limit);
}

std::vector<std::int16_t> MonitorRecording::samples() const
{
    std::lock_guard lock(mutex_);
    return samples_;
}

// Lets the waiting functions ask for the length without copying all the samples at each poll.
std::size_t MonitorRecording::size() const
{
    std::lock_guard lock(mutex_);
    return samples_.size();
}

// Blocks within this much of the sample or time asked about place it.
constexpr double kNearSeconds = 1.0;

// Estimates when sample 0 was heard. Each block gives arrival time minus its position in seconds,
// and since delivery can be late but not early, the smallest value is closest. Blocks 1 s and 2 s
// into the recording that arrive at 12.30 and 13.25 give 11.30 and 11.25, so 11.25 is taken. Using
// nearby blocks keeps drift and gaps elsewhere out; if none is near, all blocks count. The caller
// must hold mutex_.
template <typename Near>
double MonitorRecording::startNear(Near near) const
{
    double start = 1e300, anywhere = 1e300;
    for (const Block &b : blocks_) {
        const double at = b.arrived - double(b.first) / kRate;
        anywhere = std::min(anywhere, at);
        if (near(b))
            start = std::min(start, at);
    }
    return start < 1e300 ? start : anywhere;
}

// Gives the steady-clock second at which a sample was heard. With nothing recorded yet the result
// is a huge number, not a time.
double MonitorRecording::timeOf(std::size_t index) const
{
    std::lock_guard lock(mutex_);
    const double start = startNear([&](const Block &b) {
        return std::abs(double(b.first) - double(index)) <= kNearSeconds * kRate;
    });
    return start + double(index) / kRate;
}

// The reverse of timeOf(), rounded down. A time before the recording, or an empty recording, gives
// 0; a time after its end gives an index past the last sample, so the caller has to check it
// against the size.
std::size_t MonitorRecording::indexAt(double time) const
{
    std::lock_guard lock(mutex_);
    const double start = startNear([&](const Block &b) { return std::abs(b.arrived - time) <= kNearSeconds; });
    return std::size_t(std::max(0.0, (time - start) * kRate));
}

// Returns the amplitude of one frequency as a share of full scale: a sine with peaks of 16384
// reads about 0.5 when whole periods fill the range. A range that runs past the end is shortened,
// and an empty one reads 0.
double MonitorRecording::toneLevel(const std::vector<std::int16_t> &samples, double hz, std::size_t from, std::size_t count)
{
    // Goertzel's single-bin transform.
    if (from >= samples.size())
        return 0.0;
    count = std::min(count, samples.size() - from);
    if (count == 0)
        return 0.0;
    // The angle the tone advances per sample; the loop needs just its cosine and the last two
    // states, so no spectrum is computed.
    const double w = 2.0 * M_PI * hz / kRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double s = samples[from + i] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // For a tone that is absent, rounding can push this slightly below zero, so it is clamped
    // before the root. Multiplying by 2 / count then turns the sum into an amplitude.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / double(count);
}

// Finds the first window from `from` on in which the tone is present and dominant, then refines
// the place inside that window. Returns SIZE_MAX when there is none, which a caller must test
// before using it as an index.
std::size_t MonitorRecording::toneStart(const std::vector<std::int16_t> &samples, double hz, const std::vector<double> &others,
                                        std::size_t from)
{
    // Windows of 10 ms stepped by 2 ms: a window holds whole periods of no tone used, so a tone
    // that is not there reads low.
    constexpr std::size_t kWindow = kRate / 100;
    constexpr std::size_t kStep = kRate / 500;
    // One hundredth of full scale, about 328 in 16-bit units; a window below it counts as not
    // holding the tone.
    constexpr double kLevel = 0.01;
    for (std::size_t at = from; at + kWindow <= samples.size(); at += kStep) {
        const double level = toneLevel(samples, hz, at, kWindow);
        if (level < kLevel)
            continue;
        bool strongest = true;
        // The other tones must each read below half of this one. At a level of 0.10, another at
        // 0.06 rejects the window and one at 0.04 lets it pass, so a window mostly filled by the
        // previous tone is stepped over.
        for (double other : others)
            strongest = strongest && toneLevel(samples, other, at, kWindow) < level / 2.0;
        if (!strongest)
            continue;
        // The window holds the tone's start; the first loud sample after the last quiet stretch or
        // the end of the other tone is the start, to the sample.
        std::size_t start = at;
        const std::size_t end = std::min(samples.size(), at + kWindow);
        for (std::size_t i = at; i < end; ++i) {
            // Widened to int first, because the magnitude of -32768 does not fit in 16 bits. If no
            // sample in the window is louder than 256, its beginning is the answer.
            if (std::abs(int(samples[i])) > 256) {
                start = i;
                break;
            }
        }
        return std::max(start, from);
    }
    return SIZE_MAX;
}

// Gives the longest unbroken run of samples whose magnitude is at most `quiet`, counted in
// samples. With a threshold of 5, the values 0, 3, 9, 2, -5, 1 make runs of 2 and 3, so the result
// is 3. The end is cut to the recording's length, and an empty range gives 0.
std::size_t MonitorRecording::longestQuiet(const std::vector<std::int16_t> &samples, std::size_t from, std::size_t to,
                                           int quiet)
{
    std::size_t longest = 0, run = 0;
    to = std::min(to, samples.size());
    for (std::size_t i = from; i < to; ++i) {
        run = std::abs(int(samples[i])) <= quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace sound
