// The sound that comes out: its pitch, the volume and balance settings measured on the samples, and
// MIDI files rendered through the soundfont.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using gsttest::waitUntil;

namespace {

// The engine here gets an unpaced sink, so a 1.5 s file need not take 1.5 s, and the tests measure
// the captured samples afterwards. playThrough leaves one whole file in the capture; the
// measurements then read one channel, 0 for left or 1 for right, from a given second on. Engine
// settings start new with each test, while the files are made once for each suite.
class GstSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(fixtures::makeToneWav(path("440.wav"), 1.5, 440));
        ASSERT_TRUE(fixtures::makeToneWav(path("1000.wav"), 1.5, 1000));
        ASSERT_TRUE(fixtures::makeToneWav(path("mono.wav"), 1.5, 440, 44100, 1));
        ASSERT_TRUE(fixtures::makeMp3(path("440.mp3"), 1.5, 440));
        ASSERT_TRUE(fixtures::makeMp3(path("660.mp3"), 1.5, 660, {"-V", "2"}));
        ASSERT_TRUE(fixtures::makeMidi(path("note.mid"), 1.0));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char *name) { return dir->filePath(name); }

    // Plays a whole file into the capture, as fast as the pipeline runs.
    void playThrough(const char *name)
    {
        capture.clear();
        engine.setMediaFile(path(name));
        // A fatal assertion in a helper leaves only the helper: the test that called it carries on
        // with whatever the capture holds.
        ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped) << name;
        engine.MediaPlay();
        ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 10000)) << name;
        // Holds for the mono file as well, so channel 1 can be measured after it too.
        ASSERT_EQ(capture.channels(), 2);
    }

    static QTemporaryDir *dir;
    AudioCapture capture;
    GstMediaEngine engine{capture.sinkFactory(false)};
};

QTemporaryDir *GstSound::dir = nullptr;

// The steady middle of a tone, away from the start and the end of the encoding.
constexpr double kFrom = 0.3, kTo = 1.2;

struct ToneCase
{
    const char *file;
    double frequency;
};

class GstTone : public GstSound, public ::testing::WithParamInterface<ToneCase>
{
};

TEST_P(GstTone, ComesOutAtItsFrequencyOnBothChannels)
{
    const ToneCase &c = GetParam();
    playThrough(c.file);
    EXPECT_NEAR(capture.seconds(), 1.5, 0.05);
    EXPECT_NEAR(capture.dominantFrequency(0, kFrom), c.frequency, 1.0);
    EXPECT_NEAR(capture.dominantFrequency(1, kFrom), c.frequency, 1.0);
    // sox wrote the tone at half of full scale: a sine of amplitude 0.5 has an RMS of 0.354 (-9 dB).
    EXPECT_NEAR(capture.rmsDb(0, kFrom, kTo), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Files, GstTone,
                         ::testing::Values(ToneCase{"440.wav", 440}, ToneCase{"1000.wav", 1000},
                                           ToneCase{"440.mp3", 440}, ToneCase{"660.mp3", 660},
                                           ToneCase{"mono.wav", 440}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // 440.wav becomes 440_wav. Two files that differ only in such marks
                             // would clash.
                             std::string name = info.param.file;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Settings are in hundredths of a decibel: -150 means -1.5 dB. A positive balance cuts the left
// channel and a negative one the right, leaving the other as it was.
struct LevelCase
{
    int volume;
    int balance;
    double leftDb;  // change against full level, both channels
    double rightDb;
    double tolerance;
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << "volume " << c.volume << " balance " << c.balance;
}

class GstLevel : public GstSound, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(GstLevel, MeasuresOnTheSamples)
{
    const LevelCase &c = GetParam();
    for (const char *file : {"440.wav", "440.mp3"}) {
        // The engine keeps its settings from file to file, so the second pass would otherwise
        // measure its reference at the changed level.
        engine.setMediaVolume(0);
        engine.setMediaBalance(0);
        playThrough(file);
        // Comparing with this first run takes the file's own level out: a tone at -9 dB must read
        // -39 dB at volume -3000, a change of -30.
        const double left = capture.rmsDb(0, kFrom, kTo), right = capture.rmsDb(1, kFrom, kTo);

        engine.setMediaVolume(c.volume);
        engine.setMediaBalance(c.balance);
        EXPECT_EQ(engine.MediaVolume(), c.volume);
        EXPECT_EQ(engine.MediaBalance(), c.balance);
        playThrough(file);
        EXPECT_NEAR(capture.rmsDb(0, kFrom, kTo) - left, c.leftDb, c.tolerance) << file;
        EXPECT_NEAR(capture.rmsDb(1, kFrom, kTo) - right, c.rightDb, c.tolerance) << file;
    }
}

// In the last case the left channel loses 6 dB to the volume and 12 dB to the balance, 18 in all,
// and the right only the 6.
INSTANTIATE_TEST_SUITE_P(Settings, GstLevel,
                         ::testing::Values(LevelCase{-600, 0, -6, -6, 0.5}, LevelCase{-3000, 0, -30, -30, 0.5},
                                           LevelCase{-150, 0, -1.5, -1.5, 0.5},
                                           LevelCase{0, 3000, -30, 0, 1.0}, LevelCase{0, -3000, 0, -30, 1.0},
                                           LevelCase{0, 1000, -10, 0, 1.0},
                                           // Both together: the balance cut comes on top of the volume.
                                           LevelCase{-600, 1200, -18, -6, 1.0}));

TEST_F(GstSound, VolumeChangedWhilePlayingActsAtOnce)
{
    capture.clear();
    engine.setMediaFile(path("440.wav"));
    engine.MediaPlay();
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 10000));
    const double full = capture.rmsDb(0, kFrom, kTo);

    AudioCapture live;
    // Paced, unlike the fixture's engine, so that the change can land in the middle of the sound;
    // an unpaced run could be over before it.
    GstMediaEngine realTime(live.sinkFactory(true));
    realTime.setMediaFile(path("440.wav"));
    realTime.MediaPlay();
    ASSERT_TRUE(live.waitForSeconds(0.5, 3000));
    realTime.setMediaVolume(-1200);
    // The two windows below keep clear of this point: at 0.5 s they run from 0.1 to 0.45 s and
    // from 0.6 to 1.4 s, so the step itself falls in neither.
    const double changedAt = live.seconds();
    ASSERT_TRUE(waitUntil([&] { return realTime.MediaState() == MediaEngine::Stopped; }, 5000));
    // Heard within a buffer or two, not after the second of sound that playbin keeps queued.
    EXPECT_NEAR(live.rmsDb(0, 0.1, changedAt - 0.05) - full, 0, 0.5);
    EXPECT_NEAR(live.rmsDb(0, changedAt + 0.1, 1.4) - full, -12, 0.5);
}

TEST_F(GstSound, SettingsLastFromFileToFile)
{
    engine.setMediaVolume(-600);
    engine.setMediaBalance(-3000);
    playThrough("440.wav");
    const double left = capture.rmsDb(0, kFrom, kTo), right = capture.rmsDb(1, kFrom, kTo);
    // If opening a file of another kind reset the settings, the third run would come out at other
    // levels than the first.
    playThrough("note.mid");
    playThrough("440.wav");
    EXPECT_NEAR(capture.rmsDb(0, kFrom, kTo), left, 0.1);
    EXPECT_NEAR(capture.rmsDb(1, kFrom, kTo), right, 0.1);
    // Rules out that both runs ignored the settings alike: a balance of -3000 must leave the right
    // channel 30 dB down.
    EXPECT_NEAR(left - right, 30, 1.0);
}

TEST_F(GstSound, MidiFileMakesSound)
{
    playThrough("note.mid");
    // A rendered note may ring on after its release, so only a lower bound is asked for.
    EXPECT_GT(capture.seconds(), 0.9);
    // A held piano note, well above silence, on both channels.
    EXPECT_GT(capture.rmsDb(0, 0.1, 0.9), -45.0);
    EXPECT_GT(capture.rmsDb(1, 0.1, 0.9), -45.0);
}

} // namespace
