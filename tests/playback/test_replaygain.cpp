// ReplayGain: what the tags say becomes the level heard. The rules on plain values, then real files
// tagged by flac's and opus-tools' own writers, played through the real engine into a capturing
// sink and measured there: each plays at its gain (within 0.1 dB of the same file played with
// ReplayGain off), the volume slider still acts on top, and the limiter keeps a gain that lifts the
// peaks past full scale from clipping.
#include "player/playback/GstMediaEngine.h"
#include "player/playback/ReplayGain.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using gsttest::waitUntil;

namespace {

TEST(ReplayGainRules, R128GainsAreSixteenBitFractionsOfADecibelFiveBelowTheReference)
{
    struct Case { const char *value; std::optional<double> gain; };
    // The largest a file can hold, 32767 (+133 dB), is no gain: beyond what a real tag holds.
    const Case cases[] = {{"-2816", -6.0}, {"0", 5.0}, {"256", 6.0}, {"-1280", 0.0}, {" 768 ", 8.0},
                          {"-8960", -30.0}, {"6400", 30.0}, {"-8961", std::nullopt}, {"6401", std::nullopt},
                          {"32767", std::nullopt}, {"-32768", std::nullopt}, {"32768", std::nullopt},
                          {"", std::nullopt}, {"-6.5", std::nullopt}, {"12dB", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(ReplayGainFromR128(QString::fromLatin1(c.value)), c.gain) << c.value;

    ReplayGains gains;
    TakeR128Comment(QStringLiteral("R128_TRACK_GAIN=-2816"), gains);
    TakeR128Comment(QStringLiteral("r128_album_gain=256"), gains);
    TakeR128Comment(QStringLiteral("REPLAYGAIN_TRACK_GAIN=-1.00 dB"), gains); // GStreamer reads these itself
    TakeR128Comment(QStringLiteral("R128_TRACK_GAIN"), gains);
    EXPECT_EQ(gains.track, -6.0);
    EXPECT_EQ(gains.album, 6.0);
}

TEST(ReplayGainRules, AGainOrAReferenceBeyondWhatARealTagHoldsIsNoGain)
{
    struct Case { double value; std::optional<double> reference; std::optional<double> gain; };
    const Case cases[] = {
        {-6.0, std::nullopt, -6.0},    {-6.0, 83.0, 0.0},          {-6.0, 89.0, -6.0},
        {-24.0, std::nullopt, -24.0},  {25.0, std::nullopt, 25.0}, {30.0, std::nullopt, 30.0},
        {-30.5, std::nullopt, std::nullopt},  {1e308, std::nullopt, std::nullopt},
        {-1e308, std::nullopt, std::nullopt}, {INFINITY, std::nullopt, std::nullopt},
        {NAN, std::nullopt, std::nullopt},    {-6.0, -1e308, std::nullopt},
        {-6.0, 1e308, std::nullopt},          {-6.0, NAN, std::nullopt},
        {-6.0, 50.0, std::nullopt},           {25.0, 80.0, std::nullopt}, // moved past +30 dB
        {1e308, 1e308, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TaggedGain(c.value, c.reference), c.gain) << c.value << " at " << c.reference.value_or(89.0);
}

TEST(ReplayGainRules, EachModePrefersItsOwnGainAndFallsBackOnTheOtherThenOnZero)
{
    struct Case { ReplayGainMode mode; std::optional<double> track, album; double gain; };
    const Case cases[] = {
        {ReplayGainMode::Off, -6.0, -2.0, 0.0},     {ReplayGainMode::Track, -6.0, -2.0, -6.0},
        {ReplayGainMode::Album, -6.0, -2.0, -2.0},  {ReplayGainMode::Track, std::nullopt, -2.0, -2.0},
        {ReplayGainMode::Album, -6.0, std::nullopt, -6.0}, {ReplayGainMode::Track, std::nullopt, std::nullopt, 0.0},
        {ReplayGainMode::Album, std::nullopt, std::nullopt, 0.0}, {ReplayGainMode::Track, NAN, 3.0, 3.0},
        {ReplayGainMode::Track, 1e308, 3.0, 3.0}, {ReplayGainMode::Album, -6.0, -90.0, -6.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChosenGain(c.mode, {c.track, c.album}), c.gain) << int(c.mode);
}

constexpr int kRate = 44100;
constexpr double kSeconds = 2.0;
// A steady tone at -14 dBFS peak, and three short bursts that come near full scale: lifted by 3 dB
// they would pass it.
constexpr double kToneLevel = 0.2;
constexpr double kBursts[] = {0.5, 1.0, 1.5};
constexpr double kBurstSeconds = 0.004;
// Where the level is measured: the tone alone.
constexpr double kFrom = 0.6, kTo = 0.95;

std::vector<float> toneWithBursts()
{
    std::vector<float> out(std::size_t(kSeconds * kRate) * 2);
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
        const double t = double(i) / kRate;
        double v = kToneLevel * std::sin(2 * M_PI * 1000 * t);
        for (const double at : kBursts)
            if (t >= at && t < at + kBurstSeconds)
                v += 0.75 * std::sin(2 * M_PI * 3000 * (t - at));
        out[2 * i] = out[2 * i + 1] = float(v);
    }
    return out;
}

class ReplayGainSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(fixtures::writeWave(path("tone.wav"), toneWithBursts(), kRate, 2));
        const struct { const char *name; QStringList tags; } flacs[] = {
            {"minus6.flac", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_TRACK_PEAK=0.95"}},
            {"plus3.flac", {"REPLAYGAIN_TRACK_GAIN=+3.00 dB", "REPLAYGAIN_TRACK_PEAK=0.95"}},
            {"album.flac", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_ALBUM_GAIN=-2.00 dB"}},
            {"untagged.flac", {}},
            // Honest, if large, and beyond what a real tag holds.
            {"minus24.flac", {"REPLAYGAIN_TRACK_GAIN=-24.00 dB"}},
            {"huge.flac", {"REPLAYGAIN_TRACK_GAIN=+1e308 dB", "REPLAYGAIN_TRACK_PEAK=0.95"}},
            {"beyond.flac", {"REPLAYGAIN_TRACK_GAIN=-40.00 dB"}},
            {"hugeref.flac", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_REFERENCE_LOUDNESS=-1e308 dB"}},
            {"hugetrack.flac", {"REPLAYGAIN_TRACK_GAIN=+1e308 dB", "REPLAYGAIN_ALBUM_GAIN=-2.00 dB"}},
        };
        for (const auto &f : flacs) {
            ASSERT_TRUE(fixtures::run("flac", {"-s", "-f", path("tone.wav"), "-o", path(f.name)})) << f.name;
            for (const QString &tag : f.tags)
                ASSERT_TRUE(fixtures::run("metaflac", {"--set-tag=" + tag, path(f.name)})) << f.name;
        }
        // -2816 / 256 = -11 dB against R128's reference, -6 dB against ReplayGain's.
        ASSERT_TRUE(fixtures::run("opusenc", {"--quiet", "--comment", "R128_TRACK_GAIN=-2816", path("tone.wav"),
                                              path("minus6.opus")}));
        ASSERT_TRUE(fixtures::run("opusenc", {"--quiet", "--comment", "R128_TRACK_GAIN=32767", path("tone.wav"),
                                              path("huge.opus")}));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char *name) { return dir->filePath(QString::fromLatin1(name)); }

    // Plays a whole file into a fresh capture; the level of the tone and the largest sample.
    struct Heard
    {
        double levelDb = 0;
        float peak = 0;
    };
    Heard play(const char *name, ReplayGainMode mode, int volume = 0)
    {
        capture.clear();
        engine.setMediaReplayGain(int(mode));
        engine.setMediaVolume(volume);
        engine.setMediaFile(path(name));
        EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped) << name;
        engine.MediaPlay();
        EXPECT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 20000)) << name;
        Heard heard;
        heard.levelDb = capture.rmsDb(0, kFrom, kTo);
        for (const float s : capture.interleaved())
            heard.peak = std::max(heard.peak, std::abs(s));
        return heard;
    }

    static QTemporaryDir *dir;
    AudioCapture capture;
    GstMediaEngine engine{capture.sinkFactory(false)};
};

QTemporaryDir *ReplayGainSound::dir = nullptr;

TEST_F(ReplayGainSound, EachFilePlaysAtItsGainAndTheVolumeSliderStillActsOnTop)
{
    struct Case { const char *file; ReplayGainMode mode; int volume; double gainDb; };
    const Case cases[] = {
        {"minus6.flac", ReplayGainMode::Track, 0, -6.0},   {"plus3.flac", ReplayGainMode::Track, 0, 3.0},
        {"minus6.opus", ReplayGainMode::Track, 0, -6.0},   {"album.flac", ReplayGainMode::Album, 0, -2.0},
        {"album.flac", ReplayGainMode::Track, 0, -6.0},    {"untagged.flac", ReplayGainMode::Track, 0, 0.0},
        {"minus6.flac", ReplayGainMode::Off, 0, 0.0},      {"minus6.flac", ReplayGainMode::Track, -300, -9.0},
        {"minus6.opus", ReplayGainMode::Album, 0, -6.0},   {"minus24.flac", ReplayGainMode::Track, 0, -24.0},
        // Beyond what a real tag holds: no gain, or the other one the tags give.
        {"huge.flac", ReplayGainMode::Track, 0, 0.0},      {"beyond.flac", ReplayGainMode::Track, 0, 0.0},
        {"hugeref.flac", ReplayGainMode::Track, 0, 0.0},   {"huge.opus", ReplayGainMode::Track, 0, 0.0},
        {"hugetrack.flac", ReplayGainMode::Track, 0, -2.0},
    };
    for (const Case &c : cases) {
        const Heard off = play(c.file, ReplayGainMode::Off);
        const Heard on = play(c.file, c.mode, c.volume);
        EXPECT_NEAR(on.levelDb - off.levelDb, c.gainDb, 0.1) << c.file << " mode " << int(c.mode) << " volume " << c.volume;
    }
    // The tone itself is where it was written: -14 dBFS peak, so an RMS of -17 dBFS.
    EXPECT_NEAR(play("untagged.flac", ReplayGainMode::Off).levelDb, 20 * std::log10(kToneLevel / std::sqrt(2.0)), 0.05);
}

TEST_F(ReplayGainSound, TheLimiterKeepsALiftedFileFromClipping)
{
    float written = 0;
    for (const float s : toneWithBursts())
        written = std::max(written, std::abs(s));
    const Heard off = play("plus3.flac", ReplayGainMode::Off);
    EXPECT_NEAR(off.peak, written, 0.001);
    // Lifted by 3 dB the bursts would pass full scale; the limiter holds them below it, while the
    // tone below its knee gets the whole gain.
    ASSERT_GT(written * std::pow(10.0, 3.0 / 20.0), 1.15);
    const Heard on = play("plus3.flac", ReplayGainMode::Track);
    EXPECT_LE(on.peak, 1.0f);
    EXPECT_GT(on.peak, 0.9f);
    EXPECT_NEAR(on.levelDb - off.levelDb, 3.0, 0.1);
}

} // namespace
