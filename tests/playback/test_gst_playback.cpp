// Playing a file: the states and their notifications, the position against the clock, seeking, the
// end of the file, and playing with no audio device at all.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <gst/gst.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using gsttest::spin;
using gsttest::StateLog;
using gsttest::waitUntil;

namespace {

using Changes = std::vector<std::pair<int, int>>;

// googletest runs the suite-level set-up and tear-down for this suite and again for each suite
// derived from it, so GstSeek and GstSeekSound make the files afresh in a folder of their own
// through the same static dir. Each test gets a new capture, engine and log. The factory is asked
// for a sink that keeps time, so playing lasts as long as the sound and positions can be held
// against a clock.
class GstPlayback : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Must come before the first path() call, which reads it. A failed assertion below returns
        // at once and leaves the later files unmade.
        dir = new QTemporaryDir;
        ASSERT_TRUE(fixtures::makeToneWav(path("long.wav"), 3.0));
        ASSERT_TRUE(fixtures::makeToneWav(path("short.wav"), 0.8));
        ASSERT_TRUE(fixtures::makeMp3(path("cbr.mp3"), 3.0));
        ASSERT_TRUE(fixtures::makeMp3(path("vbr.mp3"), 3.0, 440, {"-V", "2"}));
        // lame's -t leaves out the Info tag, so the file carries no frame count or seek table.
        ASSERT_TRUE(fixtures::makeMp3(path("plain.mp3"), 3.0, 440, {"-t", "-b", "128"}));
        // 440 Hz for the first 1.5 s, 880 Hz after: the sound tells where a seek landed.
        ASSERT_TRUE(fixtures::makeToneWav(path("low.wav"), 1.5, 440));
        ASSERT_TRUE(fixtures::makeToneWav(path("high.wav"), 1.5, 880));
        // sox joins its inputs in order, so the pitch changes at 1.5 s of a 3 s file.
        ASSERT_TRUE(fixtures::run("sox", {path("low.wav"), path("high.wav"), path("split.wav")}));
        ASSERT_TRUE(fixtures::run("lame", {"--quiet", "-b", "192", path("split.wav"), path("split.mp3")}));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char *name) { return dir->filePath(name); }

    static QTemporaryDir *dir;
    AudioCapture capture;
    // Members are built in this order and destroyed in reverse: the log goes first, then the
    // engine, and the capture that supplied the sink outlives both.
    GstMediaEngine engine{capture.sinkFactory(true)};
    StateLog log{engine};
};

QTemporaryDir *GstPlayback::dir = nullptr;

TEST_F(GstPlayback, NotificationsFollowOpenPlayPausePlayStopPlayToTheEnd)
{
    engine.setMediaFile(path("short.wav"));
    engine.MediaPlay();
    spin(100);
    engine.MediaPause();
    spin(100);
    engine.MediaPlay();
    spin(100);
    engine.MediaStop();
    // Stop keeps the place, so without this the last run would begin about 0.2 s in. The seek adds
    // no change of its own to the list.
    engine.setMediaPosition(0.0);
    engine.MediaPlay();
    // The seventh change is the end of the file. The 100 ms after it would let an unwanted eighth
    // show up and fail the comparison.
    ASSERT_TRUE(waitUntil([&] { return log.changes.size() >= 7; }, 5000));
    spin(100);
    // Each pair is the old state and the new one, so a pair starts with the number the last one
    // ended on: open, play, pause, play, stop, play, end of file.
    const Changes expected{{6, 0}, {0, 2}, {2, 1}, {1, 2}, {2, 0}, {0, 2}, {2, 0}};
    EXPECT_EQ(log.changes, expected);
    // A handler reads the new state already in place.
    EXPECT_EQ(log.stateSeen, (std::vector<int>{0, 2, 1, 2, 0, 2, 0}));
    EXPECT_FALSE(log.offGuiThread);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
}

TEST_F(GstPlayback, CommandsThatChangeNothingNotifyNothing)
{
    engine.MediaPlay(); // no file yet
    engine.MediaPause();
    engine.MediaStop();
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    engine.setMediaFile(path("long.wav"));
    engine.MediaPause(); // only a playing file pauses
    engine.MediaStop();
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    engine.MediaPlay();
    engine.MediaPlay();
    // Time for a late notification to arrive, yet far short of the 3 s at which the end of the
    // file would add a change.
    spin(50);
    EXPECT_EQ(log.changes, (Changes{{6, 0}, {0, 2}}));
}

TEST_F(GstPlayback, EndOfFileStopsByItselfAndNotifies)
{
    engine.setMediaFile(path("short.wav"));
    const double length = engine.MediaDuration();
    engine.MediaPlay();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 5000));
    // It took about the file's length, not a moment.
    EXPECT_GT(clock.elapsed(), 600);
    ASSERT_FALSE(log.changes.empty());
    EXPECT_EQ(log.changes.back(), std::make_pair(2, 0));
    EXPECT_NEAR(engine.MediaPosition(), length, 0.05);
    // Every sample reached the sink.
    EXPECT_NEAR(capture.seconds(), length, 0.05);
}

TEST_F(GstPlayback, PlayAfterTheEndStartsAgain)
{
    engine.setMediaFile(path("short.wav"));
    engine.MediaPlay();
    ASSERT_TRUE(waitUntil([&] { return log.changes.size() == 3; }, 5000));
    // Drops the first run, so the length checked at the end of the test is that of the second run
    // alone.
    capture.clear();
    engine.MediaPlay();
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    spin(200);
    // Resuming at the old place would read about 0.8 s; a fresh start reads about 0.2 s here.
    EXPECT_LT(engine.MediaPosition(), 0.6);
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 5000));
    EXPECT_NEAR(capture.seconds(), engine.MediaDuration(), 0.05);
}

TEST_F(GstPlayback, PositionAdvancesInRealTimeAndStandsStillWhenPausedOrStopped)
{
    engine.setMediaFile(path("long.wav"));
    EXPECT_EQ(engine.MediaPosition(), 0.0);
    engine.MediaPlay();
    // Lets the start-up pass, so that it does not count in the ratio below.
    spin(200);
    QElapsedTimer clock;
    clock.start();
    const double start = engine.MediaPosition();
    spin(1000);
    const double played = engine.MediaPosition() - start;
    const double wall = clock.elapsed() / 1000.0;
    // Parallel test runs disturb the event loop, not the pipeline clock: the ratio stays near 1.
    EXPECT_NEAR(played / wall, 1.0, 0.1) << played << " s in " << wall << " s";

    engine.MediaPause();
    const double paused = engine.MediaPosition();
    spin(400);
    EXPECT_NEAR(engine.MediaPosition(), paused, 0.01);

    engine.MediaPlay();
    spin(300);
    EXPECT_GT(engine.MediaPosition(), paused + 0.15);

    engine.MediaStop();
    // About 1.5 s have played by now: 0.2, 1.0 and 0.3.
    const double stopped = engine.MediaPosition();
    EXPECT_GT(stopped, 0.5); // Stop keeps the place; the player rewinds itself
    spin(300);
    EXPECT_NEAR(engine.MediaPosition(), stopped, 0.01);
}

// A target needs more than 0.3 s of file after it, as the test plays on from there: 2.25 s reaches
// about 2.55 s of 3. Nearer the end the file would stop by itself and the state checks would fail.
struct SeekCase
{
    const char *file;
    double target;
};

void PrintTo(const SeekCase &c, std::ostream *os)
{
    *os << c.file << " to " << c.target;
}

// The fixture already brings ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GstSeek : public GstPlayback, public ::testing::WithParamInterface<SeekCase>
{
};

TEST_P(GstSeek, LandsWhereAskedWhilePausedAndWhilePlaying)
{
    const SeekCase &c = GetParam();
    engine.setMediaFile(path(c.file));
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);

    engine.setMediaPosition(c.target); // stopped
    spin(50);
    EXPECT_NEAR(engine.MediaPosition(), c.target, 0.05);

    engine.MediaPlay();
    // Moves the position some 0.3 s off the target, well over the 0.05 s allowed, so a paused seek
    // that does nothing is caught.
    spin(300);
    engine.MediaPause();
    engine.setMediaPosition(c.target); // paused
    spin(50);
    EXPECT_NEAR(engine.MediaPosition(), c.target, 0.05);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Paused);

    engine.MediaPlay();
    spin(100);
    engine.setMediaPosition(c.target); // playing
    // Read at once because the position is moving again; a wait of 50 ms would use up the whole
    // tolerance.
    const double landed = engine.MediaPosition();
    EXPECT_NEAR(landed, c.target, 0.05);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    spin(300);
    EXPECT_GT(engine.MediaPosition(), landed + 0.15); // and plays on from there
}

INSTANTIATE_TEST_SUITE_P(Files, GstSeek,
                         ::testing::Values(SeekCase{"long.wav", 0.5}, SeekCase{"long.wav", 2.25},
                                           SeekCase{"cbr.mp3", 1.2}, SeekCase{"vbr.mp3", 2.0},
                                           SeekCase{"plain.mp3", 1.7}));

struct SoundAtCase
{
    const char *file;
    double target;
    double frequency;
};

void PrintTo(const SoundAtCase &c, std::ostream *os)
{
    *os << c.file << " at " << c.target;
}

class GstSeekSound : public GstPlayback, public ::testing::WithParamInterface<SoundAtCase>
{
};

TEST_P(GstSeekSound, PlaysTheSoundAtTheNewPlace)
{
    const SoundAtCase &c = GetParam();
    engine.setMediaFile(path(c.file));
    engine.setMediaPosition(c.target);
    capture.clear();
    engine.MediaPlay();
    ASSERT_TRUE(capture.waitForSeconds(0.4, 3000));
    engine.MediaPause();
    // Channel 0, leaving out the first 0.05 s. The 5 Hz allowed is small against the 440 Hz
    // between the two tones.
    EXPECT_NEAR(capture.dominantFrequency(0, 0.05), c.frequency, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Files, GstSeekSound,
                         ::testing::Values(SoundAtCase{"split.wav", 1.7, 880}, SoundAtCase{"split.wav", 0.3, 440},
                                           SoundAtCase{"split.mp3", 2.2, 880}, SoundAtCase{"split.mp3", 0.6, 440}));

TEST_F(GstPlayback, SeekingToTheEndWhilePlayingEndsTheFile)
{
    engine.setMediaFile(path("long.wav"));
    engine.MediaPlay();
    engine.setMediaPosition(engine.MediaDuration());
    // The wait is shorter than the 3 s file, so a seek that was ignored cannot pass by playing to
    // the end.
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 2000));
    EXPECT_NEAR(engine.MediaPosition(), engine.MediaDuration(), 0.05);
}

// Seeks while playing, the last near the end, into a sink that never tells the stream's end (as
// one waiting on a sound server's stream clock that stopped after a seek does): the song is heard
// from the last place to its end and then ends, rather than standing "Playing" for good.
class GstSeekEnd : public GstPlayback, public ::testing::WithParamInterface<std::vector<double>>
{
};

TEST_P(GstSeekEnd, ASongSoughtWhilePlayingEndsThoughTheOutputNeverTellsItsEnd)
{
    const std::vector<double> &targets = GetParam();
    capture.keepTheEnd();
    engine.setMediaFile(path("long.wav"));
    engine.MediaPlay();
    ASSERT_TRUE(capture.waitForSeconds(0.2, 10000));
    for (const double target : targets) {
        capture.clear();
        engine.setMediaPosition(target);
    }
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 20000));
    EXPECT_NEAR(capture.seconds(), 3.0 - targets.back(), 0.1);
    // Played again, it starts from the beginning as after any end.
    capture.clear();
    engine.MediaPlay();
    ASSERT_TRUE(capture.waitForSeconds(0.3, 10000));
    EXPECT_LT(engine.MediaPosition(), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Seeks, GstSeekEnd,
                         ::testing::Values(std::vector<double>{2.5}, std::vector<double>{1.0, 2.6},
                                           std::vector<double>{0.5}));

TEST_F(GstPlayback, SeekOutsideTheFileIsKeptInside)
{
    engine.setMediaFile(path("long.wav"));
    engine.setMediaPosition(-5.0);
    EXPECT_NEAR(engine.MediaPosition(), 0.0, 0.01);
    engine.setMediaPosition(1e9);
    spin(50);
    EXPECT_LE(engine.MediaPosition(), engine.MediaDuration());
    EXPECT_GT(engine.MediaPosition(), engine.MediaDuration() - 0.05);
}

TEST_F(GstPlayback, OpeningAnotherFileWhilePlayingStopsTheFirst)
{
    engine.setMediaFile(path("long.wav"));
    engine.MediaPlay();
    spin(300);
    engine.setMediaFile(path("cbr.mp3"));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_EQ(engine.MediaPosition(), 0.0);
    EXPECT_NEAR(engine.MediaDuration(), 3.0, 0.05);
    capture.clear();
    spin(300);
    EXPECT_EQ(capture.frames(), 0u); // nothing plays on after the new open
    // The second open adds the change from playing to stopped and nothing else: it does not pass
    // through the no-file state.
    EXPECT_EQ(log.changes, (Changes{{6, 0}, {0, 2}, {2, 0}}));
}

TEST(GstDefaultOutput, PlaysInRealTimeWithOrWithoutAnAudioDevice)
{
    // The engine as the program makes it: the desktop's default output. A build machine has no sound
    // card, and the file must still play through to its end at the real rate.
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    ASSERT_TRUE(fixtures::makeToneWav(path, 1.2));
    GstMediaEngine engine;
    engine.setMediaVolume(-6000); // near silence where there is a speaker
    engine.setMediaFile(path);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_NEAR(engine.MediaDuration(), 1.2, 0.05);
    engine.MediaPlay();
    QElapsedTimer clock;
    clock.start();
    spin(500);
    EXPECT_GT(engine.MediaPosition(), 0.2);
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 5000));
    EXPECT_GT(clock.elapsed(), 900);
    EXPECT_NEAR(engine.MediaPosition(), 1.2, 0.05);
}

TEST(GstBrokenOutput, ASinkThatCannotStartGivesWayToSilentRealTimePlayback)
{
    // As a sound card that is there but refuses to open: a file sink aimed at a folder that does not
    // exist fails when the stream starts.
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    ASSERT_TRUE(fixtures::makeToneWav(path, 1.0));
    const QByteArray nowhere = QFile::encodeName(dir.filePath("no such folder/out.raw"));
    int sinksMade = 0;
    // The factory counts its calls and returns a failing sink each time. It captures by reference,
    // so the count and the path must outlive the engine, as their place above it ensures.
    GstMediaEngine engine([&] {
        ++sinksMade;
        GstElement *sink = gst_element_factory_make("filesink", nullptr);
        g_object_set(sink, "location", nowhere.constData(), nullptr);
        return sink;
    });
    StateLog log(engine);
    engine.setMediaFile(path);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_NEAR(engine.MediaDuration(), 1.0, 0.05);
    engine.MediaPlay();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 5000));
    // Most of the 1.0 s must pass on the clock; output that ran unpaced would end far sooner.
    EXPECT_GT(clock.elapsed(), 800);
    EXPECT_EQ(log.changes, (Changes{{6, 0}, {0, 2}, {2, 0}}));
    // The next file tries the real output again.
    engine.setMediaFile(path);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    // One call for each open: the output that took over from the failed sink did not come from
    // this factory.
    EXPECT_EQ(sinksMade, 2);
}

} // namespace
