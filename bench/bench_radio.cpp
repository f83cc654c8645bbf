// From a station's address handed to the running player to the station's first sample at the sound
// server: Quenlo (the real program; the address handed over by a second start, as a user or the
// desktop does) and Audacious (headless; the address handed over the same way, "audacious URL"),
// one after the other on the same PulseAudio server and the same Icecast mount, the same recorder.
// The mount is Debian's icecast2 fed by ffmpeg with a 440 Hz MP3 in a loop (tests/support/Icecast.h);
// the server is Debian's pulseaudio with a null sink, parec recording its monitor. Each round is
// timed from just before the hand-over starts to where the recording first holds the tone; between
// rounds the player is stopped (playerctl, audtool) and the recording falls silent.
//
// Run by hand, pinned: taskset -c 2-5 build-bench/bin/bench_radio
// Each benchmark reports min, median and max in milliseconds over the rounds.
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Icecast.h"
#include "tests/support/SoundServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRounds = 8;
constexpr double kHz = 440.0;
constexpr double kOtherHz = 660.0;
// How long the station plays in each round, and the silence after its stop.
constexpr auto kPlayFor = std::chrono::milliseconds(6000);
constexpr auto kQuietFor = std::chrono::milliseconds(1500);

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct PlayerSetUp
{
    QString name;
    QString program;
    QStringList startArgs;     // the player's own start, with nothing to play
    QStringList stop;          // the remote control's stop
    std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
};

PlayerSetUp quenlo()
{
    PlayerSetUp p;
    p.name = "Quenlo";
    p.program = QCoreApplication::applicationDirPath() + "/quenlo";
    p.stop = {"playerctl", "--player=quenlo", "stop"};
    const QString app = p.home->path() + "/app";
    fixtures::copyDefaultSkin(app + "/images");
    const RegistryStore store(p.home->path() + "/.config/Quenlo");
    WriteRegistryValue(store, kRegistryKeyPath, QStringLiteral("Path"), app, REG_SZ);
    return p;
}

PlayerSetUp audacious()
{
    PlayerSetUp p;
    p.name = "Audacious";
    p.program = "audacious";
    p.startArgs = {"--headless"};
    p.stop = {"audtool", "playback-stop"};
    return p;
}

bool runTool(const QString &program, const QStringList &args, const QStringList &env, const QString &log)
{
    sound::ChildProcess tool;
    return tool.start(program, args, env, log) && tool.wait() == 0;
}

// kRounds hand-overs of the station to the running player; the delays in seconds, none on a failure.
std::vector<double> measure(PlayerSetUp &player, const sound::PulseServer &server, const QString &station,
                            benchmark::State &state)
{
    const QString h = player.home->path();
    QDir().mkpath(h + "/run");
    QFile::setPermissions(h + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A session bus of the benchmark's own, for the player and its remote control.
    fixtures::SessionBus bus;
    if (QString why; !bus.start(&why)) {
        state.SkipWithError(why.toStdString().c_str());
        return {};
    }
    QStringList env = server.clientEnvironment();
    env << "HOME=" + h << "XDG_CONFIG_HOME=" + h + "/.config" << "XDG_CACHE_HOME=" + h + "/.cache"
        << "XDG_DATA_HOME=" + h + "/.local/share" << "XDG_RUNTIME_DIR=" + h + "/run"
        << "DBUS_SESSION_BUS_ADDRESS=" + bus.address() << "QT_QPA_PLATFORM=offscreen" << "NO_AT_BRIDGE=1";

    sound::MonitorRecording recording(server);
    if (!recording.ok() || !recording.waitStarted()) {
        state.SkipWithError("parec did not record");
        return {};
    }
    sound::ChildProcess program;
    if (!program.start(player.program, player.startArgs, env, h + "/player.log")) {
        state.SkipWithError("the player did not start");
        return {};
    }
    // Settled in before the first round.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<double> handedAt;
    for (int k = 0; k < kRounds; ++k) {
        handedAt.push_back(now());
        if (!runTool(player.program, {station}, env, h + "/handover.log")) {
            state.SkipWithError("the hand-over failed");
            return {};
        }
        std::this_thread::sleep_for(kPlayFor);
        if (!runTool(player.stop.first(), player.stop.mid(1), env, h + "/control.log")) {
            state.SkipWithError("the remote control failed");
            return {};
        }
        std::this_thread::sleep_for(kQuietFor);
    }
    recording.stop();
    program.stop();

    const std::vector<std::int16_t> samples = recording.samples();
    std::vector<double> delays;
    for (int k = 0; k < kRounds; ++k) {
        const std::size_t start = sound::MonitorRecording::toneStart(samples, kHz, {kOtherHz}, recording.indexAt(handedAt[k]));
        if (start == SIZE_MAX || recording.timeOf(start) - handedAt[k] > std::chrono::duration<double>(kPlayFor).count()) {
            state.SkipWithError(("round " + std::to_string(k) + ": the station was never heard").c_str());
            return {};
        }
        delays.push_back(recording.timeOf(start) - handedAt[k]);
        if (std::getenv("RADIO_EACH"))
            std::fprintf(stderr, "%s round %d: %.1f ms\n", qPrintable(player.name), k, delays.back() * 1000.0);
    }
    return delays;
}

void FirstSound(benchmark::State &state, bool ours)
{
    sound::PulseServer server;
    if (!server.ok()) {
        state.SkipWithError(server.problem().toStdString().c_str());
        return;
    }
    QTemporaryDir folder;
    const QString mp3 = folder.filePath("tone.mp3");
    fixtures::Icecast icecast(folder.path());
    if (!fixtures::makeMp3(mp3, 8.0, kHz) || !icecast.start()
        || !icecast.feedMp3("/radio.mp3", mp3, "Quenlo Bench Radio")) {
        state.SkipWithError("the station did not start");
        return;
    }
    for (auto _ : state) {
        PlayerSetUp player = ours ? quenlo() : audacious();
        std::vector<double> d = measure(player, server, icecast.url("/radio.mp3"), state);
        if (d.empty())
            return;
        std::sort(d.begin(), d.end());
        state.counters["min_ms"] = d.front() * 1000.0;
        state.counters["median_ms"] = d[d.size() / 2] * 1000.0;
        state.counters["max_ms"] = d.back() * 1000.0;
        state.SetIterationTime(d[d.size() / 2]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Quenlo, then Audacious, in the same run.
    for (const bool ours : {true, false}) {
        const std::string name = std::string(ours ? "Quenlo" : "Audacious") + "StationFirstSound";
        benchmark::RegisterBenchmark(name.c_str(), [ours](benchmark::State &s) { FirstSound(s, ours); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
