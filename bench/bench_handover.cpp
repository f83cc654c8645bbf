// Handing files to the running player. This program is the running player (the real window, the
// GStreamer engine and the real desktop wiring of main(), in a private runtime folder); each
// iteration starts the real quenlo program with one new song, as a file manager's "Open with" does,
// and measures
//   - from the second process's start until the song is a row of the running player's list, and
//   - the second process's own run, from its start to its exit,
// 20 times each, as min/median/max. The same run measures Audacious's hand-over (audacious -e),
// when Audacious is installed, for comparison. It also measures what the instance check adds to the
// player's own start-up: reading the command line, finding no player, taking the lock, listening,
// and letting go again at the end.
//
// Run by hand, with a session bus and an X display for Audacious:
//   dbus-run-session -- xvfb-run -a build-bench/bin/bench_handover
// Goals: to the list under 100 ms (median), the second process's run shorter than Audacious's.
#include "player/desktop/DesktopLaunch.h"
#include "player/desktop/DesktopService.h"
#include "player/playback/GstMediaEngine.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"
#include "player/shell/window/frmMain.h"
#include "player/desktop/CommandDoor.h"
#include "player/shell/controller/PlayerDesktopHost.h"
#include "tests/support/Fixtures.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <thread>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 20;

struct Figures
{
    std::vector<double> ms;

    void add(double value) { ms.push_back(value); }
    double min() const { return *std::min_element(ms.begin(), ms.end()); }
    double max() const { return *std::max_element(ms.begin(), ms.end()); }
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    void report(benchmark::State &state, const char *name) const
    {
        if (ms.empty())
            return;
        state.counters[std::string(name) + "_min_ms"] = min();
        state.counters[std::string(name) + "_median_ms"] = median();
        state.counters[std::string(name) + "_max_ms"] = max();
        std::printf("%-28s min %7.2f  median %7.2f  max %7.2f ms\n", name, min(), median(), max());
    }
};

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the predicate holds (checked every millisecond) or the time is up.
// QTest::qWaitFor would sleep 10 ms between its passes, and so delay the running player's answer.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    if (!done())
        loop.exec();
    return done();
}

// Runs a program on a thread of its own, so that its end is seen at once even while this thread's
// event loop is busy (here, with the song that just arrived). The clock starts with the process.
class TimedRun
{
public:
    TimedRun(const QString &program, const QStringList &args, const QProcessEnvironment &env)
    {
        clock_.start();
        thread_ = std::thread([=, this] {
            QProcess process;
            process.setProcessEnvironment(env);
            process.start(program, args);
            const bool ended = process.waitForFinished(20000);
            ok_ = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
            ended_ = msSince(clock_);
        });
    }
    ~TimedRun() { thread_.join(); }

    const QElapsedTimer &clock() const { return clock_; }
    bool done() const { return ended_ >= 0; }
    bool ok() const { return ok_; }
    double ms() const { return ended_; }

private:
    QElapsedTimer clock_;
    std::atomic<double> ended_{-1};
    std::atomic<bool> ok_{false};
    std::thread thread_;
};

// A private home for both players: folders, songs, the skin and the install-folder store.
struct Scene
{
    QTemporaryDir dir;
    QTemporaryDir runtimeDir{QStringLiteral("/dev/shm/quenlo-bench-XXXXXX")};
    QString runtime, store, music;
    QStringList songs;

    Scene()
    {
        // A user's runtime folder is in memory (/run/user/UID); so is this one, where that exists.
        runtime = runtimeDir.isValid() ? runtimeDir.path() : dir.filePath("run");
        music = dir.filePath("music/");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(music);
        const QString app = dir.filePath("app");
        fixtures::copyDefaultSkin(app + "/images/");
        store = dir.filePath("store");
        WriteRegistryValue(RegistryStore(store), kRegistryKeyPath, QStringLiteral("Path"), app, REG_SZ);
        for (int i = 0; i < 2 * kRuns + 2; ++i) {
            const QString song = music + QStringLiteral("song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
            fixtures::makeMp3(song, 2.0, 220.0 + 20 * i);
            songs << song;
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
        return env;
    }
};

Scene *scene = nullptr;

void QuenloHandOver(benchmark::State &state)
{
    const QString program = QCoreApplication::applicationDirPath() + "/quenlo";
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("quenlo is not built beside this program");
        return;
    }
    // The running player, wired as main() wires it.
    qputenv("XDG_RUNTIME_DIR", scene->runtime.toLocal8Bit());
    char name[] = "quenlo";
    char *argv[] = {name, nullptr};
    desktop::DesktopLaunch launch(1, argv);
    desktop::DesktopService service(launch.playerStart());
    GstMediaEngine engine;
    frmMain window(PlayerServices{engine, scene->store});
    PlayerDesktopHost desktop(window.controller(), [&service] { service.Stop(); });
    service.Serve(desktop, window.controller().door());
    if (const common::Outcome<> started = window.controller().Form_Load(); !started) {
        state.SkipWithError(("start-up failed: " + started.message()).toStdString().c_str());
        return;
    }
    window.show();
    service.Started();
    QTest::qWait(200);

    Figures toList, run;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            const int before = window.controller().playlist().model().Count();
            double listed = -1;
            std::unique_ptr<TimedRun> second;
            const auto rows = QObject::connect(&window.controller().playlist().model(), &QAbstractItemModel::rowsInserted,
                                               [&] { listed = msSince(second->clock()); });
            second = std::make_unique<TimedRun>(program, QStringList{scene->songs[i]}, scene->environment());
            waitUntil([&] { return listed >= 0 && second->done(); }, 20000);
            QObject::disconnect(rows);
            if (listed < 0 || !second->ok() || window.controller().playlist().model().Count() != before + 1) {
                state.SkipWithError("the song did not arrive");
                return;
            }
            toList.add(listed);
            run.add(second->ms());
            // The player settles (the song starts playing) before the next start, as between two
            // files opened by hand.
            QTest::qWait(300);
        }
        state.SetIterationTime(run.median() / 1000);
    }
    toList.report(state, "quenlo_to_list");
    run.report(state, "quenlo_second_run");
    window.close();
}

void AudaciousHandOver(benchmark::State &state)
{
    const QString audacious = QStandardPaths::findExecutable("audacious");
    if (audacious.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")
        || !QDBusConnection::sessionBus().isConnected()) {
        state.SkipWithError("needs audacious, an X display and a session bus (dbus-run-session -- xvfb-run -a)");
        return;
    }
    QProcessEnvironment env = scene->environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess running;
    running.setProcessEnvironment(env);
    running.start(audacious, {});
    const QString service = "org.atheme.audacious";
    if (!QTest::qWaitFor([&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value(); },
                         20000)) {
        state.SkipWithError("audacious did not come up");
        return;
    }
    QDBusInterface control(service, "/org/atheme/audacious", service);
    const auto length = [&] {
        const QDBusReply<int> reply = control.call("Length");
        return reply.isValid() ? reply.value() : -1;
    };
    QTest::qWait(500);

    Figures toList, run;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            const int before = length();
            double listed = -1;
            TimedRun second(audacious, {"-e", scene->songs[kRuns + i]}, env);
            // Its list is asked over the bus as fast as it answers.
            waitUntil(
                [&] {
                    if (listed < 0 && length() > before)
                        listed = msSince(second.clock());
                    return listed >= 0 && second.done();
                },
                20000);
            if (listed < 0 || !second.ok()) {
                state.SkipWithError("audacious did not take the song");
                break;
            }
            toList.add(listed);
            run.add(second.ms());
            QTest::qWait(300);
        }
        if (!run.ms.empty())
            state.SetIterationTime(run.median() / 1000);
    }
    toList.report(state, "audacious_to_list");
    run.report(state, "audacious_second_run");
    control.call("Quit");
    if (!running.waitForFinished(10000))
        running.kill();
}

// The instance check's part of the player's own start-up and shut-down, in this process: command
// line, no player found, lock, listening, the session, and letting go at the end. The runtime
// folder is in memory (as /run/user is), or on the disk (in the temporary folder, as where there
// is no runtime folder), where anything synced to the disk shows.
void InstanceCheckAtStartUp(benchmark::State &state, bool onDisk)
{
    QTemporaryDir runtime(onDisk ? QDir::tempPath() + QStringLiteral("/quenlo-check-XXXXXX")
                                 : QStringLiteral("/dev/shm/quenlo-check-XXXXXX"));
    if (!runtime.isValid()) {
        state.SkipWithError("no folder for the runtime folder");
        return;
    }
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    class Host : public DesktopHost
    {
        void OpenPaths(const QStringList &, bool) override {}
        void RaiseWindow() override {}
        void ExitPlayer() override {}
        void EndSignalled() override {}
    } host;
    desktop::CommandDoor door([] { return false; }, [] { return false; });
    char name[] = "quenlo";
    char *argv[] = {name, nullptr};
    for (auto _ : state) {
        desktop::DesktopLaunch launch(1, argv);
        desktop::DesktopService service(launch.playerStart());
        service.Serve(host, door);
        service.Started();
        service.Stop();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Scene shared;
    scene = &shared;
    benchmark::RegisterBenchmark("QuenloHandOver", QuenloHandOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("AudaciousHandOver", AudaciousHandOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("InstanceCheckAtStartUp/memory", InstanceCheckAtStartUp, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("InstanceCheckAtStartUp/disk", InstanceCheckAtStartUp, true)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
