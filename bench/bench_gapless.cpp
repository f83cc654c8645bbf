// The gap at a change of song, in samples, on MP3: the status timer's way (the engine stops at the
// end of the file, the next tick opens the next song) against songs that follow without a gap (the
// next file queued on the same pipeline). The real engine behind its proxy, with the transport and
// the status timer as the window runs them, plays two songs into a sink that keeps real time; the
// gap is the time the sink went without sound where song two's first buffer came, past the end of
// song one's last (so it includes the sink's own timing, a few samples on an idle machine).
// Goal: no gap without one beyond the sink's own timing; that the samples join exactly is
// tests/playback/test_gapless_sound.cpp's to show.
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Songs
{
    QTemporaryDir dir;
    QString one = dir.filePath("one.mp3");
    QString two = dir.filePath("two.mp3");
    Songs()
    {
        if (!fixtures::makeMp3(one, 1.6, 440, {"-b", "192"}) || !fixtures::makeMp3(two, 1.6, 660, {"-b", "192"}))
            std::fprintf(stderr, "bench_gapless: could not make the songs (sox, lame)\n");
    }
};

Songs &songs()
{
    static Songs s;
    return s;
}

// Plays song one into song two and returns the hole in the sound between them, in samples.
double gapOnce(bool gapless)
{
    AudioCapture capture;
    EngineProxy engine([&] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); });
    FakeTransportHost host;
    host.rows = {{"One", "A", songs().one}, {"Two", "B", songs().two}};
    Transport transport(engine, host, host.order);
    StatusDisplay status(engine, host, transport);
    transport.setGapless(gapless);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { status.Timer1_Timer(); });
    timer.start(StatusDisplay::kTimer1IntervalMs);
    transport.ShowCurrentSong(1);
    gsttest::waitUntil([&] { return engine.isSettled(); }, 20000);
    capture.clear();
    transport.PlaySong(1);
    // Song two has played for a while.
    gsttest::waitUntil([&] { return host.currentSong() == 2 && capture.seconds() > 2.4; }, 20000);
    const std::vector<AudioCapture::Arrival> arrivals = capture.arrivals();
    const int rate = std::max(1, capture.sampleRate());
    // The change of song: the first buffer past song one's samples (lame's Info frame makes the
    // decoder give back exactly the samples encoded).
    const auto songOne = std::size_t(1.6 * rate);
    std::size_t heard = 0;
    for (std::size_t i = 0; i + 1 < arrivals.size(); ++i) {
        heard += arrivals[i].frames;
        if (heard < songOne)
            continue;
        const double held = double(arrivals[i].frames) / rate;
        const double hole = (arrivals[i + 1].microseconds - arrivals[i].microseconds) / 1e6 - held;
        return std::max(0.0, hole * rate);
    }
    return -1;
}

void songChange(benchmark::State &state)
{
    const bool gapless = state.range(0) != 0;
    std::vector<double> gaps;
    for (auto _ : state)
        gaps.push_back(gapOnce(gapless));
    std::sort(gaps.begin(), gaps.end());
    state.counters["gap_min_samples"] = gaps.front();
    state.counters["gap_median_samples"] = gaps[gaps.size() / 2];
    state.counters["gap_max_samples"] = gaps.back();
    state.SetLabel(gapless ? "gapless on" : "gapless off (the status timer's way)");
}

BENCHMARK(songChange)->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
