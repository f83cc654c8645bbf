// The engine knows a file's length as soon as the open returns, for every kind of file the player
// plays, including MP3s whose length only a full scan can tell.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct DurationCase
{
    const char *name;
    const char *file;
    std::function<bool(const QString &)> make;
    double seconds; // the length of the sound put in
};

void PrintTo(const DurationCase &c, std::ostream *os)
{
    *os << c.name;
}

class GstDuration : public ::testing::TestWithParam<DurationCase>
{
protected:
    QTemporaryDir dir;
    AudioCapture capture;
};

TEST_P(GstDuration, IsKnownRightAfterTheOpen)
{
    const DurationCase &c = GetParam();
    const QString path = dir.filePath(c.file);
    ASSERT_TRUE(c.make(path)) << "could not make " << c.file;

    GstMediaEngine engine(capture.sinkFactory(false));
    engine.setMediaFile(path);
    EXPECT_EQ(engine.MediaFile(), path);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_NEAR(engine.MediaDuration(), c.seconds, 0.05);
    EXPECT_NEAR(engine.MediaPosition(), 0.0, 0.01);
}

const DurationCase kCases[] = {
    {"Mp3Cbr", "cbr.mp3", [](const QString &p) { return fixtures::makeMp3(p, 2.5); }, 2.5},
    {"Mp3Vbr", "vbr.mp3", [](const QString &p) { return fixtures::makeMp3(p, 2.5, 440, {"-V", "2"}); }, 2.5},
    // Without the Xing/Info frame nothing in the file's head tells the length.
    {"Mp3CbrWithoutXingFrame", "plain.mp3",
     [](const QString &p) { return fixtures::makeMp3(p, 2.5, 440, {"-t", "-b", "128"}); }, 2.5},
    {"Mp3VbrWithoutXingFrame", "plainvbr.mp3",
     [](const QString &p) { return fixtures::makeMp3(p, 2.5, 440, {"-t", "-V", "2"}); }, 2.5},
    {"Mp3Mono22kHz", "mono.mp3",
     [](const QString &p) { return fixtures::makeMp3(p, 1.5, 440, {"-m", "m", "--resample", "22.05", "-b", "64"}); }, 1.5},
    {"WaveStereo", "tone.wav", [](const QString &p) { return fixtures::makeToneWav(p, 2.5); }, 2.5},
    {"WaveMono8kHz", "mono.wav", [](const QString &p) { return fixtures::makeToneWav(p, 1.25, 440, 8000, 1); }, 1.25},
    {"Midi", "note.mid", [](const QString &p) { return fixtures::makeMidi(p, 1.5); }, 1.5},
    {"MidiUpperCaseSuffix", "NOTE.MID", [](const QString &p) { return fixtures::makeMidi(p, 2.0); }, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Files, GstDuration, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GstDurationOracle, MatchesAFullDecodeOfAVbrMp3WithoutXingFrame)
{
    // sox decodes every frame to count the samples; the engine's scan must agree with it. (A reader
    // that estimates from the first frame's bitrate, as mutagen does here, would be far off.)
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.mp3");
    ASSERT_TRUE(fixtures::makeMp3(path, 3.0, 440, {"-t", "-V", "4"}));
    QByteArray out;
    ASSERT_TRUE(fixtures::run("soxi", {"-D", path}, &out));
    const double oracle = out.trimmed().toDouble();
    ASSERT_NEAR(oracle, 3.0, 0.1);

    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    engine.setMediaFile(path);
    EXPECT_NEAR(engine.MediaDuration(), oracle, 0.03);
}

TEST(GstDurationSequence, EachOpenReportsItsOwnFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.wav"), b = dir.filePath("b.mp3"), c = dir.filePath("c.mid");
    ASSERT_TRUE(fixtures::makeToneWav(a, 1.0));
    ASSERT_TRUE(fixtures::makeMp3(b, 2.0));
    ASSERT_TRUE(fixtures::makeMidi(c, 3.0));
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    for (int round = 0; round < 2; ++round) {
        engine.setMediaFile(a);
        EXPECT_NEAR(engine.MediaDuration(), 1.0, 0.05);
        engine.setMediaFile(b);
        EXPECT_NEAR(engine.MediaDuration(), 2.0, 0.05);
        engine.setMediaFile(c);
        EXPECT_NEAR(engine.MediaDuration(), 3.0, 0.05);
    }
    EXPECT_EQ(engine.MediaFile(), c);
}

TEST(GstDurationNoFile, IsZeroBeforeAnyOpen)
{
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_TRUE(engine.MediaFile().isEmpty());
    EXPECT_EQ(engine.MediaDuration(), 0.0);
    EXPECT_EQ(engine.MediaPosition(), 0.0);
}

} // namespace
