// The GStreamer engine's costs that a user feels: how long opening a song takes before its length is
// known (the player reads it in the next statement), and how much CPU playing an MP3 uses.
// Goals: MP3 and wave open within 30 ms, MIDI within 500 ms; playback under 2% of one core.
// The engine is the program's own: the desktop's default output (silent where there is no device).
#include "player/playback/GstMediaEngine.h"
#include "tests/support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

struct Files
{
    QTemporaryDir dir;
    QString mp3, mp3Vbr, mp3Plain, wave, midi;

    Files()
    {
        mp3 = dir.filePath("song.mp3");
        mp3Vbr = dir.filePath("vbr.mp3");
        mp3Plain = dir.filePath("plain.mp3");
        wave = dir.filePath("song.wav");
        midi = dir.filePath("song.mid");
        // Songs of ordinary length: four minutes.
        const bool made = fixtures::makeMp3(mp3, 240.0, 440, {"-b", "192"})
            && fixtures::makeMp3(mp3Vbr, 240.0, 440, {"-V", "2"})
            && fixtures::makeMp3(mp3Plain, 240.0, 440, {"-t", "-b", "192"})
            && fixtures::makeToneWav(wave, 240.0) && fixtures::makeMidi(midi, 240.0);
        if (!made)
            std::fprintf(stderr, "bench_engine: could not make the test files (sox, lame)\n");
    }
};

Files &files()
{
    static Files f;
    return f;
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

void openLatency(benchmark::State &state, const QString &path)
{
    GstMediaEngine engine;
    engine.setMediaFile(path); // the first open also sets up the output
    for (auto _ : state) {
        engine.setMediaFile(path);
        if (engine.MediaDuration() <= 0.0) {
            state.SkipWithError("the file did not open");
            break;
        }
        benchmark::DoNotOptimize(engine.MediaDuration());
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenMp3Cbr(benchmark::State &state) { openLatency(state, files().mp3); }
void BM_OpenMp3Vbr(benchmark::State &state) { openLatency(state, files().mp3Vbr); }
// No Xing/Info frame: the length takes a scan of every frame header.
void BM_OpenMp3WithoutXingFrame(benchmark::State &state) { openLatency(state, files().mp3Plain); }
void BM_OpenWave(benchmark::State &state) { openLatency(state, files().wave); }
void BM_OpenMidi(benchmark::State &state) { openLatency(state, files().midi); }

BENCHMARK(BM_OpenMp3Cbr)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenMp3Vbr)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenMp3WithoutXingFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenWave)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenMidi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
}

// CPU time of the whole process (GStreamer's threads included) per second of playback, as a
// share of one core. Iteration time is the wall time played.
void playbackCpu(benchmark::State &state, const QString &path)
{
    constexpr int kPlayMs = 8000;
    GstMediaEngine engine;
    for (auto _ : state) {
        engine.setMediaFile(path);
        engine.MediaPlay();
        spin(500); // past the start, where decoding runs ahead to fill the queues
        const double cpuStart = cpuSeconds();
        const double positionStart = engine.MediaPosition();
        spin(kPlayMs);
        const double cpu = cpuSeconds() - cpuStart;
        const double played = engine.MediaPosition() - positionStart;
        engine.MediaStop();
        state.SetIterationTime(played);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / played;
        state.counters["played_s"] = played;
    }
}

void BM_PlaybackCpuMp3(benchmark::State &state) { playbackCpu(state, files().mp3); }
void BM_PlaybackCpuMp3Vbr(benchmark::State &state) { playbackCpu(state, files().mp3Vbr); }
void BM_PlaybackCpuMidi(benchmark::State &state) { playbackCpu(state, files().midi); }

BENCHMARK(BM_PlaybackCpuMp3)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackCpuMp3Vbr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackCpuMidi)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
