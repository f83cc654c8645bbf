// The desktop controls' costs, on a private session bus of the benchmark's own:
//
// - PlayPause round trip: a client connection sends PlayPause to the real main window and waits
//   for the PropertiesChanged that carries the new PlaybackStatus. Once on the scripted engine (the
//   service's and the window's own cost) and once on the GStreamer engine into a capturing sink
//   (the whole player, the engine's state change included). The floor beside them: a Ping to the
//   player's connection, which the bus library answers by itself (client, bus daemon, player and
//   back, with nothing of the player's in it).
// - Idle CPU: the player (GStreamer engine, a song open and stopped, the window shown) runs its
//   event loop for kIdleSeconds in a process of its own, once on the bus and once without one, and
//   reports its CPU time as a share of one core.
//
// Run by hand: bench_mpris [--benchmark_repetitions=N]. Needs dbus-daemon (scripts/setup).
#include "tests/support/FakeMediaEngine.h"
#include "player/playback/GstMediaEngine.h"
#include "player/shell/window/frmMain.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <memory>

namespace {

constexpr int kIdleSeconds = 30;
constexpr int kRoundTrips = 100;
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.quenlo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

QString busAddress;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// An install folder with the default skin and a start-up playlist of two short songs.
struct InstallFolder
{
    InstallFolder()
    {
        app = dir.path() + QStringLiteral("/app/");
        fixtures::copyDefaultSkin(app + QStringLiteral("images/"));
        const QString one = dir.filePath(QStringLiteral("one.wav"));
        const QString two = dir.filePath(QStringLiteral("two.wav"));
        if (!fixtures::makeToneWav(one, 20.0) || !fixtures::makeToneWav(two, 20.0))
            std::fprintf(stderr, "sox could not make the songs\n");
        fixtures::writeAll(app + QStringLiteral("playlist.mpl"), (one + "\r\n" + two + "\r\n").toUtf8());
    }
    std::unique_ptr<frmMain> window(MediaEngine &engine)
    {
        auto w = std::make_unique<frmMain>(PlayerServices{
            engine, dir.path() + QStringLiteral("/store"),
            [](const QString &text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); },
            [this](const QString &, const QString &) { return dir.path() + QStringLiteral("/app"); }});
        if (const common::Outcome<> started = w->controller().Form_Load(); !started)
            std::fprintf(stderr, "start-up failed: %s\n", qPrintable(started.message()));
        w->show();
        return w;
    }
    QTemporaryDir dir;
    QString app;
};

// The client side: its own connection, listening for the player's PlaybackStatus changes.
class Client : public QObject
{
    Q_OBJECT
public:
    Client() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-client")))
    {
        bus_.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this, SLOT(changed(QDBusMessage)));
        bus_.interface()->isServiceRegistered(kName);
    }
    ~Client() override { QDBusConnection::disconnectFromBus(QStringLiteral("bench-client")); }

    // Sends one call and runs the event loop until done() says so; the time it took.
    std::chrono::nanoseconds roundTrip(const QString &interface, const QString &method, bool untilStatus)
    {
        QEventLoop loop;
        statusSeen_ = false;
        const auto started = std::chrono::steady_clock::now();
        QDBusMessage call = QDBusMessage::createMethodCall(kName, kPath, interface, method);
        QDBusPendingCallWatcher watcher(bus_.asyncCall(call));
        bool replied = false;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
            replied = true;
            if (!untilStatus || statusSeen_)
                loop.quit();
        });
        const auto status = QObject::connect(this, &Client::statusChanged, &loop, [&] {
            if (replied)
                loop.quit();
        });
        if (!(replied && (!untilStatus || statusSeen_)))
            loop.exec();
        QObject::disconnect(status);
        return std::chrono::steady_clock::now() - started;
    }

Q_SIGNALS:
    void statusChanged();

private Q_SLOTS:
    void changed(const QDBusMessage &message)
    {
        if (message.arguments().size() < 2)
            return;
        QVariantMap values;
        message.arguments().at(1).value<QDBusArgument>() >> values;
        if (values.contains(QStringLiteral("PlaybackStatus"))) {
            statusSeen_ = true;
            Q_EMIT statusChanged();
        }
    }

private:
    QDBusConnection bus_;
    bool statusSeen_ = false;
};

void report(benchmark::State &state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

template <class Engine>
void roundTrips(benchmark::State &state, Engine &engine, bool ping)
{
    InstallFolder folder;
    auto window = folder.window(engine);
    if (window->controller().desktopBusName() != kName) {
        state.SkipWithError("the player is not on the bus");
        return;
    }
    Client client;
    // The first one starts the song from its stop; from then on each one pauses or resumes.
    client.roundTrip(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlayPause"), true);
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < kRoundTrips; ++i) {
            const auto took = ping ? client.roundTrip(QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"), false)
                                   : client.roundTrip(QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                      QStringLiteral("PlayPause"), true);
            ms.push_back(std::chrono::duration<double, std::milli>(took).count());
        }
        state.SetIterationTime(std::accumulate(ms.begin(), ms.end(), 0.0) / 1000.0);
        report(state, ms);
    }
}

void BM_BusPingFloor(benchmark::State &state)
{
    FakeMediaEngine engine;
    roundTrips(state, engine, true);
}

void BM_PlayPauseScriptedEngine(benchmark::State &state)
{
    FakeMediaEngine engine;
    engine.setDefaultDuration(20.0);
    roundTrips(state, engine, false);
}

void BM_PlayPauseGStreamer(benchmark::State &state)
{
    AudioCapture capture;
    GstMediaEngine engine{capture.sinkFactory(true)};
    roundTrips(state, engine, false);
}

// The idle player in a process of its own: "--idle-child" runs it and prints its CPU seconds.
int idleChild()
{
    AudioCapture capture;
    GstMediaEngine engine{capture.sinkFactory(true)};
    InstallFolder folder;
    auto window = folder.window(engine);
    const bool onBus = !window->controller().desktopBusName().isEmpty();
    // Start-up's own work is over before the count begins.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(kIdleSeconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    std::printf("%d %.6f %.6f\n", onBus ? 1 : 0, cpuSeconds() - before, double(wall.elapsed()) / 1000.0);
    return 0;
}

void BM_IdleCpu(benchmark::State &state)
{
    const bool onBus = state.range(0) != 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   onBus ? busAddress : QStringLiteral("unix:path=/nonexistent/quenlo-bench-no-bus"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--idle-child")});
        child.waitForFinished((kIdleSeconds + 60) * 1000);
        int seenOnBus = -1;
        double cpu = 0, wall = 0;
        if (std::sscanf(child.readAllStandardOutput().constData(), "%d %lf %lf", &seenOnBus, &cpu, &wall) != 3
            || seenOnBus != (onBus ? 1 : 0) || wall <= 0) {
            state.SkipWithError("the idle player did not report");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    }
}

BENCHMARK(BM_BusPingFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayPauseScriptedEngine)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayPauseGStreamer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpu)->Arg(1)->Arg(0)->ArgName("on_bus")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A session bus of the benchmark's own, for as long as it runs.
class PrivateBus
{
public:
    bool start()
    {
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted())
            return false;
        QByteArray address;
        while (!address.contains('\n') && daemon_.waitForReadyRead(10000))
            address += daemon_.readAllStandardOutput();
        busAddress = QString::fromUtf8(address.trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
        return !busAddress.isEmpty();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished();
    }

private:
    QProcess daemon_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--idle-child") == 0)
        return idleChild();
    PrivateBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "no dbus-daemon: install it (scripts/setup)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_mpris.moc"
