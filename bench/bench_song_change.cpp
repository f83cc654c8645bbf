// From a commanded song change to the new song's first sample at the sound server: Quenlo (the real
// program, steered by playerctl over a private session bus) and Audacious (headless, steered by
// audtool), one after the other on the same PulseAudio server, the same files, the same recorder.
// The server is Debian's pulseaudio in a folder of the benchmark's own with a null sink; parec
// records its monitor asking for no latency of its own, as a desktop's recorder does, and each change
// (Next and Previous by turns between a 440 Hz and a 660 Hz song) is timed from just before the
// command's tool starts to where the recording first holds the new tone.
//
// Run by hand, pinned: taskset -c 2-5 build-bench/bin/bench_song_change
// Each benchmark reports min, median and max in milliseconds over 20 changes, and the median and
// longest silence before the new song (on the server's own sample clock).
#include "player/settings/MoreFormatsSetting.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SessionBus.h"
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

constexpr int kChanges = 20;
constexpr double kLowHz = 440.0;
constexpr double kHighHz = 660.0;
constexpr double kSongSeconds = 8.0;
// How long each song plays before the next change: longer than the longest start measured (1.8 s),
// so that a late start is measured rather than missed.
constexpr auto kPlayFor = std::chrono::milliseconds(2500);

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Songs
{
    QTemporaryDir dir;
    QString low, high;
};

// Two songs of a kind: "mp3", "flac", "wav" or "mid".
std::unique_ptr<Songs> makeSongs(const QString &kind)
{
    auto s = std::make_unique<Songs>();
    s->low = s->dir.filePath("low." + kind);
    s->high = s->dir.filePath("high." + kind);
    bool ok = false;
    if (kind == "mid") {
        // A4 and E5 on the flute: their fundamentals are the two tones, at a level held well above
        // the tone finder's floor (the piano's E5 starts near it and fades).
        constexpr int kFlute = 73;
        ok = fixtures::makeMidi(s->low, kSongSeconds, 69, kFlute) && fixtures::makeMidi(s->high, kSongSeconds, 76, kFlute);
    } else if (kind == "mp3") {
        ok = fixtures::makeMp3(s->low, kSongSeconds, kLowHz) && fixtures::makeMp3(s->high, kSongSeconds, kHighHz);
    } else {
        const QString lowWav = s->dir.filePath("low-source.wav"), highWav = s->dir.filePath("high-source.wav");
        ok = fixtures::makeToneWav(lowWav, kSongSeconds, kLowHz) && fixtures::makeToneWav(highWav, kSongSeconds, kHighHz)
            && fixtures::run("sox", {lowWav, s->low}) && fixtures::run("sox", {highWav, s->high});
    }
    return ok ? std::move(s) : nullptr;
}

struct PlayerSetUp
{
    QString name;
    QString program;
    QStringList args;
    QStringList next, previous; // the remote control's commands
    std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
};

PlayerSetUp quenlo(const Songs &songs, bool flac)
{
    PlayerSetUp p;
    p.name = "Quenlo";
    p.program = QCoreApplication::applicationDirPath() + "/quenlo";
    p.args = {songs.low, songs.high};
    p.next = {"playerctl", "--player=quenlo", "next"};
    p.previous = {"playerctl", "--player=quenlo", "previous"};
    const QString app = p.home->path() + "/app";
    fixtures::copyDefaultSkin(app + "/images");
    const RegistryStore store(p.home->path() + "/.config/Quenlo");
    WriteRegistryValue(store, kRegistryKeyPath, QStringLiteral("Path"), app, REG_SZ);
    if (flac)
        WriteMoreFormats(store, true);
    return p;
}

PlayerSetUp audacious(const Songs &songs)
{
    PlayerSetUp p;
    p.name = "Audacious";
    p.program = "audacious";
    p.args = {"--headless", songs.low, songs.high};
    p.next = {"audtool", "playlist-advance"};
    p.previous = {"audtool", "playlist-reverse"};
    // Its MIDI player needs to be told of a soundfont.
    const QString config = p.home->path() + "/.config/audacious";
    QDir().mkpath(config);
    fixtures::writeAll(config + "/config", "[amidiplug]\nfsyn_soundfont_file=/usr/share/sounds/sf2/FluidR3_GM.sf2\n");
    return p;
}

bool runTool(const QStringList &command, const QStringList &env, const QString &log)
{
    sound::ChildProcess tool;
    return tool.start(command.first(), command.mid(1), env, log) && tool.wait() == 0;
}

struct Figures
{
    std::vector<double> delays;  // command to the new song's first sample, seconds
    std::vector<double> silences; // the silence before that sample, seconds (sample clock)
};

// Plays the low song, then changes kChanges times; nothing on a failure.
Figures measure(PlayerSetUp &player, const sound::PulseServer &server, benchmark::State &state)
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
    if (!program.start(player.program, player.args, env, h + "/player.log")) {
        state.SkipWithError("the player did not start");
        return {};
    }
    // Started once the low song sounds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sound::MonitorRecording::toneStart(recording.samples(), kLowHz, {kHighHz}) == SIZE_MAX) {
        if (std::chrono::steady_clock::now() > deadline) {
            state.SkipWithError(("no sound from " + player.name).toStdString().c_str());
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(kPlayFor);

    std::vector<double> commandAt;
    Figures none;
    for (int k = 0; k < kChanges; ++k) {
        commandAt.push_back(now());
        if (!runTool(k % 2 == 0 ? player.next : player.previous, env, h + "/control.log")) {
            state.SkipWithError("the remote control failed");
            return none;
        }
        std::this_thread::sleep_for(kPlayFor);
    }
    recording.stop();
    program.stop();

    const std::vector<std::int16_t> samples = recording.samples();
    Figures figures;
    std::vector<double> &delays = figures.delays;
    for (int k = 0; k < kChanges; ++k) {
        const double hz = k % 2 == 0 ? kHighHz : kLowHz;
        const double other = k % 2 == 0 ? kLowHz : kHighHz;
        const std::size_t start = sound::MonitorRecording::toneStart(samples, hz, {other}, recording.indexAt(commandAt[k]));
        if (start == SIZE_MAX) {
            state.SkipWithError(("change " + std::to_string(k) + ": the new song was never heard").c_str());
            return {};
        }
        delays.push_back(recording.timeOf(start) - commandAt[k]);
        // The quiet run that ends where the new song starts, on the server's own sample clock.
        std::size_t quiet = 0;
        while (quiet < start && std::abs(int(samples[start - 1 - quiet])) <= 64)
            ++quiet;
        figures.silences.push_back(double(quiet) / sound::MonitorRecording::kRate);
        if (std::getenv("SONG_CHANGE_EACH"))
            std::fprintf(stderr, "%s change %d: %.1f ms, %.1f ms of silence\n", qPrintable(player.name), k,
                         delays.back() * 1000.0, figures.silences.back() * 1000.0);
    }
    return figures;
}

void report(benchmark::State &state, Figures figures)
{
    if (figures.delays.empty())
        return;
    std::sort(figures.delays.begin(), figures.delays.end());
    std::sort(figures.silences.begin(), figures.silences.end());
    const auto &d = figures.delays;
    state.counters["min_ms"] = d.front() * 1000.0;
    state.counters["median_ms"] = d[d.size() / 2] * 1000.0;
    state.counters["max_ms"] = d.back() * 1000.0;
    state.counters["silence_median_ms"] = figures.silences[d.size() / 2] * 1000.0;
    state.counters["silence_max_ms"] = figures.silences.back() * 1000.0;
    state.SetIterationTime(d[d.size() / 2]);
}

void SongChange(benchmark::State &state, const QString &kind, bool ours)
{
    sound::PulseServer server;
    if (!server.ok()) {
        state.SkipWithError(server.problem().toStdString().c_str());
        return;
    }
    const std::unique_ptr<Songs> songs = makeSongs(kind);
    if (!songs) {
        state.SkipWithError("the songs could not be made");
        return;
    }
    for (auto _ : state) {
        PlayerSetUp player = ours ? quenlo(*songs, kind == "flac") : audacious(*songs);
        report(state, measure(player, server, state));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each kind: Quenlo, then Audacious, in the same run.
    for (const char *kind : {"mp3", "flac", "wav", "mid"}) {
        for (const bool ours : {true, false}) {
            const std::string name = std::string(ours ? "Quenlo" : "Audacious") + "SongChange/" + kind;
            benchmark::RegisterBenchmark(name.c_str(), [kind, ours](benchmark::State &s) { SongChange(s, kind, ours); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
