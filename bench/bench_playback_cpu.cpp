// CPU use of the playing player: the GStreamer engine decoding an MP3 in real time while the
// 500 ms status timer runs the status display and the transport, as the window drives them. Also
// the idle player: a song open but stopped, and nothing open at all. Each case runs the event loop
// for a few seconds of wall time and reports the process's CPU time (every thread, GStreamer's
// included) as a share of one core.
//
// The window's own painting is left out: the host below keeps the texts it is given, which is what
// the logic costs; the window's repaints of two labels every half second come on top.
#include "player/playback/GstMediaEngine.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "player/playback/TransportHost.h"
#include "tests/support/Fixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSecondsPerRun = 6;

// One playlist row and the window's texts, kept in memory.
class BenchHost : public TransportHost
{
public:
    explicit BenchHost(QString path) : path_(std::move(path)) {}

    int SongCount() const override { return path_.isEmpty() ? 0 : 1; }
    int SelectedSong() const override { return 0; }
    QString SongTitle(int) const override { return QStringLiteral("Tone"); }
    QString SongArtist(int) const override { return QStringLiteral("Bench"); }
    QString SongPath(int) const override { return path_; }
    void setSongUnplayable(int, const QString &) override {}
    void selectAndShowSong(int) override {}
    void setSongLabel(const QString &text) override { label1_ = text; }
    void setStatusLabel(const QString &text) override { label2_ = text; }
    void setCaption(const QString &text) override { caption_ = text; }
    QString playerName() const override { return QStringLiteral("Quenlo"); }
    QString sFormTitle() const override { return formTitle_; }
    void setFormTitle(const QString &text) override { formTitle_ = text; }
    bool scrollTitle() const override { return true; }
    bool bStoppedByUser() const override { return stopped_; }
    void setStoppedByUser(bool stopped) override { stopped_ = stopped; }
    void setSeekMax(int32_t) override {}
    void setSeekMin(int32_t) override {}
    void setSeekValue(float value) override { value_ = value; }
    int32_t SeekPercent() const override { return 0; }
    void setStatePicture(StateButton, int) override {}

    const QString &statusLabel() const { return label2_; }

private:
    QString path_;
    QString label1_, label2_, caption_, formTitle_;
    bool stopped_ = true;
    float value_ = 0;
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString &mp3Path()
{
    static QString path;
    return path;
}

enum class Mode { Playing, OpenStopped, NothingOpen };

void runPlayer(benchmark::State &state, Mode mode)
{
    const QString path = mode == Mode::NothingOpen ? QString() : mp3Path();
    GstMediaEngine engine;
    BenchHost host(path);
    PlayOrder order;
    order.setRepeatState(1);
    Transport transport(engine, host, order);
    StatusDisplay display(engine, host, transport);
    QTimer timer1;
    timer1.setInterval(StatusDisplay::kTimer1IntervalMs);
    QObject::connect(&timer1, &QTimer::timeout, [&] { display.Timer1_Timer(); });

    if (mode != Mode::NothingOpen)
        transport.ShowCurrentSong(1);
    if (mode == Mode::Playing)
        transport.PlaySong(1);
    if (mode != Mode::NothingOpen && engine.MediaFile().isEmpty()) {
        state.SkipWithError("the engine could not open the MP3");
        return;
    }
    timer1.start();

    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(kSecondsPerRun * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = processCpuSeconds() - cpuBefore;
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    }
    if (mode == Mode::Playing && engine.MediaState() != MediaEngine::Playing)
        state.SkipWithError("the song was not playing at the end of the run");
    state.SetLabel(host.statusLabel().simplified().toStdString());
}

void BM_PlayingMp3(benchmark::State &state) { runPlayer(state, Mode::Playing); }
void BM_IdleSongOpen(benchmark::State &state) { runPlayer(state, Mode::OpenStopped); }
void BM_IdleNothingOpen(benchmark::State &state) { runPlayer(state, Mode::NothingOpen); }

BENCHMARK(BM_PlayingMp3)->UseManualTime()->Iterations(1)->Repetitions(2)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleSongOpen)->UseManualTime()->Iterations(1)->Repetitions(2)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleNothingOpen)->UseManualTime()->Iterations(1)->Repetitions(2)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Long enough that every run ends mid-song: two repetitions of a few seconds each.
    QTemporaryDir dir;
    mp3Path() = dir.filePath(QStringLiteral("tone.mp3"));
    if (!dir.isValid() || !fixtures::makeMp3(mp3Path(), 4 * kSecondsPerRun + 10)) {
        std::fprintf(stderr, "cannot make the MP3 (sox and lame needed)\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
