// Songs without a gap at their edges, heard: a next song that will not play, a song too short to
// be heard before the next is asked for. The real engine on its own thread behind its proxy, with
// the transport and the status timer as the window runs them, into a sink that plays in real time
// and keeps every sample; the songs are FLAC tones, each song its own pitch, so that what was heard
// tells which song played and for how long.
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using gsttest::waitUntil;

namespace {

constexpr int kLongWaitMs = 40000;
constexpr int kRate = 44100;

bool makeFlac(const QString &path, double seconds, double hz)
{
    const QString wav = path + QStringLiteral(".wav");
    return fixtures::makeToneWav(wav, seconds, hz, kRate) && fixtures::run("flac", {"-s", "-f", wav, "-o", path});
}

// A list of songs played through an engine of its own, from the first row to the end.
struct ListRun
{
    AudioCapture capture; // outlives the engine
    std::unique_ptr<EngineProxy> engine;
    FakeTransportHost host;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<StatusDisplay> status;
    QTimer timer;
    int follows = 0; // songs that followed without a gap

    explicit ListRun(const QStringList &paths)
    {
        for (const QString &path : paths)
            host.rows.push_back({path.section(QLatin1Char('/'), -1), QStringLiteral("Tone"), path});
        engine = std::make_unique<EngineProxy>(
            [this] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); });
        transport = std::make_unique<Transport>(*engine, host, host.order);
        status = std::make_unique<StatusDisplay>(*engine, host, *transport);
        QObject::connect(engine.get(), &MediaEngine::MediaNextStarted, [this](std::uint64_t) { ++follows; });
        QObject::connect(&timer, &QTimer::timeout, [this] { status->Timer1_Timer(); });
        timer.start(StatusDisplay::kTimer1IntervalMs);
        transport->ShowCurrentSong(1);
    }

    // The whole list has played, and the first song is shown again, silent.
    bool done() const
    {
        return host.stoppedByUser && engine->isSettled() && engine->MediaState() == MediaEngine::Stopped
            && capture.frames() > 0;
    }

    bool playToTheEnd()
    {
        if (!waitUntil([&] { return engine->isSettled(); }, kLongWaitMs))
            return false;
        capture.clear();
        transport->PlaySong(1);
        return waitUntil([&] { return done(); }, kLongWaitMs);
    }
};

// The seconds of channel 0 in which a tone near hz is heard, in steps of 50 ms: a step counts when
// it is not silent and its zero crossings are the tone's (each song is one pure tone).
double heardOf(const AudioCapture &capture, double hz)
{
    const std::vector<float> heard = capture.channel(0);
    const std::size_t step = kRate / 20;
    double seconds = 0.0;
    for (std::size_t from = 0; from + step <= heard.size(); from += step) {
        int crossings = 0;
        double energy = 0.0;
        for (std::size_t i = from; i < from + step; ++i) {
            energy += double(heard[i]) * heard[i];
            if (i > from && (heard[i - 1] < 0.0f) != (heard[i] < 0.0f))
                ++crossings;
        }
        const double toneHz = crossings / 2.0 * 20.0;
        if (std::sqrt(energy / double(step)) > 0.01 && std::abs(toneHz - hz) < 0.1 * hz)
            seconds += 0.05;
    }
    return seconds;
}

// The places (in samples of channel 0) where a tone breaks off within itself: an upward zero
// crossing that does not come one period of the tone after the one before, while both lie within
// the same tone. A song heard whole and in order has none; a stretch lost or heard twice shows.
std::vector<std::size_t> breaksIn(const AudioCapture &capture, double hz, double fromSeconds, double toSeconds)
{
    const std::vector<float> all = capture.channel(0);
    const auto sampleAt = [&](double seconds) { return std::min(all.size(), std::size_t(seconds * kRate)); };
    const std::vector<float> heard(all.begin() + long(sampleAt(fromSeconds)), all.begin() + long(sampleAt(toSeconds)));
    const double period = kRate / hz;
    std::vector<std::size_t> breaks;
    double last = -1.0;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        if (!(heard[i - 1] < 0.0f && heard[i] >= 0.0f))
            continue;
        // Between crossings, to a fraction of a sample.
        const double at = double(i - 1) + heard[i - 1] / (heard[i - 1] - heard[i]);
        if (last >= 0.0) {
            const double gap = at - last;
            // Another tone, or silence, between them is no break of this one.
            const bool sameTone = gap < 3.0 * period;
            if (sameTone && std::abs(gap - period) > 0.5)
                breaks.push_back(i);
        }
        last = at;
    }
    return breaks;
}

struct BrokenNext
{
    const char *name;
    // Makes the file at path, from a good song of the same length made there first.
    std::function<bool(const QString &path)> spoil;
};

void PrintTo(const BrokenNext &c, std::ostream *os)
{
    *os << c.name;
}

class GaplessBrokenNext : public ::testing::TestWithParam<BrokenNext>
{
};

// A next song that will not play never cuts the song playing: it is heard to its end, and the
// broken one is passed over there, as a song that cannot be opened is, for the one after it.
TEST_P(GaplessBrokenNext, TheSongPlayingIsHeardToItsEndAndTheBrokenOneIsPassedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.flac"), broken = dir.filePath("f.flac"), c = dir.filePath("c.flac");
    ASSERT_TRUE(makeFlac(a, 2.5, 440.0));
    ASSERT_TRUE(makeFlac(broken, 2.5, 660.0));
    ASSERT_TRUE(GetParam().spoil(broken));
    ASSERT_TRUE(makeFlac(c, 1.0, 880.0));

    ListRun run({a, broken, c});
    ASSERT_TRUE(run.playToTheEnd());
    EXPECT_NEAR(heardOf(run.capture, 440.0), 2.5, 0.15);
    EXPECT_NEAR(heardOf(run.capture, 880.0), 1.0, 0.15);
    EXPECT_NEAR(run.capture.seconds(), 3.5, 0.01);
    // Heard whole and in order: nothing lost or heard twice where the next one broke.
    const std::vector<std::size_t> breaks = breaksIn(run.capture, 440.0, 0.0, 2.5 - 0.01);
    EXPECT_TRUE(breaks.empty()) << breaks.size() << " breaks, the first at " << breaks.front() << " of "
                                << run.capture.frames();
    EXPECT_FALSE(run.host.rows[1].unplayable.isEmpty());
    EXPECT_TRUE(run.host.rows[0].unplayable.isEmpty());
    EXPECT_TRUE(run.host.rows[2].unplayable.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, GaplessBrokenNext,
    ::testing::Values(BrokenNext{"RandomBytes",
                                 [](const QString &path) {
                                     QByteArray bytes(50 * 1024, '\0');
                                     for (char &b : bytes)
                                         b = char(QRandomGenerator::global()->generate());
                                     return fixtures::writeAll(path, bytes);
                                 }},
                      BrokenNext{"TruncatedInItsHead",
                                 [](const QString &path) {
                                     return fixtures::writeAll(path, fixtures::readAll(path).left(60));
                                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// The sound held up for a while once the next song has broken (playbin reads a file about a second
// ahead of what is heard, and asks for the next one then), as a busy machine holds up a sound
// server: the song playing waits for its sound and is heard whole. A place that stands still is
// no end.
TEST(GaplessBrokenNextHeldUp, TheSongPlayingIsHeardWholeThoughItsSoundIsHeldUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.flac"), broken = dir.filePath("f.flac"), c = dir.filePath("c.flac");
    ASSERT_TRUE(makeFlac(a, 2.5, 440.0));
    ASSERT_TRUE(makeFlac(broken, 2.5, 660.0));
    ASSERT_TRUE(fixtures::writeAll(broken, fixtures::readAll(broken).left(60)));
    ASSERT_TRUE(makeFlac(c, 1.0, 880.0));

    ListRun run({a, broken, c});
    run.capture.holdOnceAt(1.9, 1500);
    // How much had been heard when the engine let the first song go.
    double heardAtItsEnd = -1.0;
    QObject::connect(run.engine.get(), &MediaEngine::MediaStateChanged, [&](int, int state) {
        if (state == MediaEngine::Stopped && heardAtItsEnd < 0.0 && run.capture.frames() > 0)
            heardAtItsEnd = run.capture.seconds();
    });
    ASSERT_TRUE(run.playToTheEnd());
    EXPECT_GT(heardAtItsEnd, 2.5 - 0.1) << "let go before its sound was through";
    EXPECT_NEAR(heardOf(run.capture, 440.0), 2.5, 0.15);
    EXPECT_NEAR(heardOf(run.capture, 880.0), 1.0, 0.15);
    EXPECT_NEAR(run.capture.seconds(), 3.5, 0.01);
    EXPECT_FALSE(run.host.rows[1].unplayable.isEmpty());
}

// A song shorter than the time the next one is asked for is followed without a gap as well: the
// next starts where it ends, not once the engine has opened it afresh.
TEST(GaplessShortSong, ASongOfATenthOfASecondIsFollowedWithoutAGap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.flac"), b = dir.filePath("b.flac");
    ASSERT_TRUE(makeFlac(a, 0.1, 440.0));
    ASSERT_TRUE(makeFlac(b, 1.0, 880.0));

    ListRun run({a, b});
    ASSERT_TRUE(run.playToTheEnd());
    EXPECT_EQ(run.follows, 1);
    EXPECT_NEAR(run.capture.seconds(), 1.1, 0.02);
}

struct ChoiceChange
{
    const char *name;
    double from; // seconds into the first song
    void (*change)(ListRun &run);
};

void PrintTo(const ChoiceChange &c, std::ostream *os)
{
    *os << c.name << " from " << c.from << " s";
}

class GaplessChoiceChanges : public ::testing::TestWithParam<ChoiceChange>
{
};

// The choice of the next song changes while the engine takes it, hands it on and starts its
// stream (the next song is asked for a second or so before the end): whatever the moment, a song
// plays after the one that ended, and the list plays on.
TEST_P(GaplessChoiceChanges, AChangeOfTheChoiceAtTheSwitchStillLeadsToASongPlaying)
{
    const ChoiceChange c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.flac"), b = dir.filePath("b.flac"), d = dir.filePath("c.flac");
    ASSERT_TRUE(makeFlac(a, 2.0, 440.0));
    ASSERT_TRUE(makeFlac(b, 1.0, 660.0));
    ASSERT_TRUE(makeFlac(d, 1.0, 880.0));
    ListRun run({a, b, d});
    ASSERT_TRUE(waitUntil([&] { return run.engine->isSettled(); }, kLongWaitMs));
    run.capture.clear();
    run.transport->PlaySong(1);
    ASSERT_TRUE(waitUntil([&] { return run.engine->MediaPosition() >= c.from || run.engine->MediaFile() != a; },
                          kLongWaitMs));
    c.change(run);
    ASSERT_TRUE(waitUntil([&] { return heardOf(run.capture, 660.0) + heardOf(run.capture, 880.0) >= 0.9; },
                          kLongWaitMs))
        << "state " << run.engine->MediaState() << ", file " << run.engine->MediaFile().toStdString() << ": "
        << run.engine->MediaError().toStdString();
    EXPECT_NEAR(heardOf(run.capture, 440.0), 2.0, 0.15);
}

// Five toggles 50 ms apart, as the window makes them: Shuffle ends on.
void toggleShuffle(ListRun &run)
{
    for (int toggle = 0; toggle < 5; ++toggle) {
        run.host.setShuffle(!run.host.order.Shuffle());
        gsttest::spin(50);
    }
}

// The next row swapped with the one after it: the choice is another song.
void moveTheNextRow(ListRun &run)
{
    run.host.swapRows(2, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GaplessChoiceChanges,
    ::testing::Values(ChoiceChange{"ShuffleToggled", 1.6, toggleShuffle},
                      ChoiceChange{"ShuffleToggledAtTheEnd", 1.9, toggleShuffle},
                      ChoiceChange{"ShuffleToggledAtTheVeryEnd", 1.95, toggleShuffle},
                      ChoiceChange{"NextRowMoved", 1.6, moveTheNextRow}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
