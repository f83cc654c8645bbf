// The engine knows a file's length as soon as the open returns, for every kind of file the player
// plays, including MP3s whose length only a full scan can tell.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"
#include "player/tags/SongLength.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

struct DurationCase
{
    const char *name;
    const char *file;
    std::function<bool(const QString &)> make;
    double seconds; // the length of the sound put in
    // An MP3 that does not tell its length: it is scanned beside the engine, and the exact length
    // may come a moment after the open, told by MediaDurationChanged.
    bool scanned = false;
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
    bool told = false;
    QObject::connect(&engine, &MediaEngine::MediaDurationChanged, [&] { told = true; });
    engine.setMediaFile(path);
    EXPECT_EQ(engine.MediaFile(), path);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    if (c.scanned) {
        ASSERT_TRUE(gsttest::waitUntil([&] { return told; }, 20000));
    }
    EXPECT_NEAR(engine.MediaDuration(), c.seconds, 0.05);
    EXPECT_NEAR(engine.MediaPosition(), 0.0, 0.01);
}

const DurationCase kCases[] = {
    {"Mp3Cbr", "cbr.mp3", [](const QString &p) { return fixtures::makeMp3(p, 2.5); }, 2.5},
    {"Mp3Vbr", "vbr.mp3", [](const QString &p) { return fixtures::makeMp3(p, 2.5, 440, {"-V", "2"}); }, 2.5},
    // Without the Xing/Info frame nothing in the file's head tells the length.
    {"Mp3CbrWithoutXingFrame", "plain.mp3",
     [](const QString &p) { return fixtures::makeMp3(p, 2.5, 440, {"-t", "-b", "128"}); }, 2.5, true},
    {"Mp3VbrWithoutXingFrame", "plainvbr.mp3",
     [](const QString &p) { return fixtures::makeMp3(p, 2.5, 440, {"-t", "-V", "2"}); }, 2.5, true},
    {"Mp3Mono22kHz", "mono.mp3",
     [](const QString &p) { return fixtures::makeMp3(p, 1.5, 440, {"-m", "m", "--resample", "22.05", "-b", "64"}); }, 1.5},
    {"WaveStereo", "tone.wav", [](const QString &p) { return fixtures::makeToneWav(p, 2.5); }, 2.5},
    {"WaveMono8kHz", "mono.wav", [](const QString &p) { return fixtures::makeToneWav(p, 1.25, 440, 8000, 1); }, 1.25},
    {"Midi", "note.mid", [](const QString &p) { return fixtures::makeMidi(p, 1.5); }, 1.5},
    {"MidiUpperCaseSuffix", "NOTE.MID", [](const QString &p) { return fixtures::makeMidi(p, 2.0); }, 2.0},
    // The types of "Play FLAC, Ogg, Opus and M4A files". (The AAC encoder pads the start, which the
    // MP4 file's edit list takes away again.)
    {"Flac", "tone.flac", [](const QString &p) { return fixtures::makeTaggedSong(p, 2.5); }, 2.5},
    {"OggVorbis", "tone.ogg", [](const QString &p) { return fixtures::makeTaggedSong(p, 2.5); }, 2.5},
    {"OggFlac", "tone.oga", [](const QString &p) { return fixtures::makeTaggedSong(p, 2.5); }, 2.5},
    {"Opus", "tone.opus", [](const QString &p) { return fixtures::makeTaggedSong(p, 2.5); }, 2.5},
    {"M4a", "tone.m4a", [](const QString &p) { return fixtures::makeTaggedSong(p, 2.5); }, 2.5},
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
    bool told = false;
    QObject::connect(&engine, &MediaEngine::MediaDurationChanged, [&] { told = true; });
    engine.setMediaFile(path);
    ASSERT_TRUE(gsttest::waitUntil([&] { return told; }, 20000));
    EXPECT_NEAR(engine.MediaDuration(), oracle, 0.03);
}

// The length the playlist reads from a MIDI file's events is the one GStreamer's MIDI parser finds
// when it opens the file: for a file with its tempo in a track of its own (csvmidi's), and for the
// fixtures' one-note file. (Of a song whose tempo changes, the parser takes every tick at the last
// tempo; the list keeps the length the tempo map gives, until the engine has opened the song.)
TEST(GstDurationOracle, TheListsMidiLengthIsTheParsersOne)
{
    QTemporaryDir dir;
    const QString tempo = dir.filePath("tempo.mid");
    const QString note = dir.filePath("note.mid");
    ASSERT_TRUE(fixtures::makeTempoMidi(tempo, false));
    ASSERT_TRUE(fixtures::makeMidi(note, 3.25));
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    for (const auto &[path, seconds] : {std::pair{tempo, fixtures::kTempoMidiSeconds}, std::pair{note, 3.25}}) {
        const std::optional<qint64> listed = SongLengthMs(path);
        ASSERT_TRUE(listed) << path.toStdString();
        EXPECT_EQ(*listed, qint64(std::llround(seconds * 1000)));
        engine.setMediaFile(path);
        ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped) << engine.MediaError().toStdString();
        EXPECT_NEAR(engine.MediaDuration(), double(*listed) / 1000.0, 0.02) << path.toStdString();
    }
    // The list's length of a song whose tempo changes, from the same writer.
    const QString change = dir.filePath("change.mid");
    ASSERT_TRUE(fixtures::makeTempoMidi(change, true));
    EXPECT_EQ(SongLengthMs(change), qint64(std::llround(fixtures::kTempoChangeMidiSeconds * 1000)));
}

// Holds the length scan's streaming thread past its first frames (past `from`) until opened: the
// scan of a long file on a slow machine, in a short one. Counts the scans that begin.
struct SlowScan
{
    explicit SlowScan(std::uint64_t from = 60) : from(from) {}
    const std::uint64_t from;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> begun{0};

    void frame(std::uint64_t number)
    {
        if (number == 1)
            ++begun;
        if (number <= from)
            return;
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

class GstDurationSlowScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // VBR without a Xing/Info frame: only a scan of every frame tells its length.
        path = dir.filePath("long.mp3");
        ASSERT_TRUE(fixtures::makeMp3(path, 12.0, 440, {"--nohist", "-V", "5", "-t"}));
        QByteArray out;
        ASSERT_TRUE(fixtures::run("soxi", {"-D", path}, &out));
        oracle = out.trimmed().toDouble();
        ASSERT_NEAR(oracle, 12.0, 0.1);
        engine.setLengthScanHook([scan = slow](std::uint64_t n) { scan->frame(n); });
        QObject::connect(&engine, &MediaEngine::MediaDurationChanged, &receiver,
                         [this] { changes.push_back(engine.MediaDuration()); });
    }
    void TearDown() override { slow->release(); }

    QTemporaryDir dir;
    QString path;
    double oracle = 0;
    std::shared_ptr<SlowScan> slow = std::make_shared<SlowScan>();
    AudioCapture capture;
    GstMediaEngine engine{capture.sinkFactory(false)};
    QObject receiver;
    std::vector<double> changes;
};

TEST_F(GstDurationSlowScan, OpensWithAnEstimateAndThenLearnsTheExactLength)
{
    engine.setMediaFile(path);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped); // never refused for a slow scan
    const double estimate = engine.MediaDuration();
    // From the first frames' bit rate and the file's size: near, not exact.
    EXPECT_NEAR(estimate, oracle, 0.25 * oracle);
    gsttest::spin(100);
    EXPECT_TRUE(changes.empty());

    slow->release();
    ASSERT_TRUE(gsttest::waitUntil([&] { return !changes.empty(); }, 20000));
    EXPECT_NEAR(changes.back(), oracle, 0.03);
    EXPECT_NEAR(engine.MediaDuration(), oracle, 0.03);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
}

TEST_F(GstDurationSlowScan, PlayingToTheEndBeforeTheScanIsThroughGivesTheLengthToo)
{
    engine.setMediaFile(path);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    engine.MediaPlay();
    // As fast as the sink takes it; the estimate never ends the song: the stream's end does.
    ASSERT_TRUE(gsttest::waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 30000));
    EXPECT_NEAR(capture.seconds(), oracle, 0.05);
    EXPECT_NEAR(engine.MediaDuration(), oracle, 0.05);
    EXPECT_NEAR(engine.MediaPosition(), engine.MediaDuration(), 1e-9);
    ASSERT_FALSE(changes.empty());
    // The scan's late answer changes nothing any more, and the next file is told apart.
    const std::size_t told = changes.size();
    slow->release();
    gsttest::spin(300);
    EXPECT_EQ(changes.size(), told);
    engine.setMediaFile(path);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
}

TEST_F(GstDurationSlowScan, AnEstimateThatRunsShortNeverEndsTheSongEarly)
{
    engine.setMediaFile(path);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    // Past the estimate, whatever it is: the length read stays ahead of the place.
    engine.setMediaPosition(engine.MediaDuration() - 0.5);
    const double position = engine.MediaPosition();
    EXPECT_GT(engine.MediaDuration(), position + 1.0);
}

TEST_F(GstDurationSlowScan, AFileScannedOnceIsKnownAtEveryLaterOpenWithoutAScan)
{
    engine.setMediaFile(path);
    slow->release();
    ASSERT_TRUE(gsttest::waitUntil([&] { return !changes.empty() && std::abs(changes.back() - oracle) < 0.03; }, 20000));
    ASSERT_NEAR(engine.MediaDuration(), oracle, 0.03);
    ASSERT_EQ(slow->begun, 1);
    changes.clear();

    // Another file between, then the first again: its length is there at once, exact, unscanned.
    const QString other = dir.filePath("other.wav");
    ASSERT_TRUE(fixtures::makeToneWav(other, 1.0));
    engine.setMediaFile(other);
    engine.setMediaFile(path);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_NEAR(engine.MediaDuration(), oracle, 0.03);
    gsttest::spin(200);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(slow->begun, 1);

    // A file changed since is scanned afresh: a shorter song written over it.
    ASSERT_TRUE(fixtures::makeMp3(path, 4.0, 440, {"--nohist", "-V", "5", "-t"}));
    engine.setMediaFile(other);
    engine.setMediaFile(path);
    ASSERT_TRUE(gsttest::waitUntil([&] { return !changes.empty() && std::abs(engine.MediaDuration() - 4.0) < 0.1; }, 20000));
    EXPECT_EQ(slow->begun, 2);
}

TEST(GstDurationScanHeld, ASongWhoseScanGivesNothingYetOpensAndLearnsItsLengthLater)
{
    // The scan's first frame is held (a disk that does not answer the scan's reads): the open
    // neither waits for it nor refuses the song; the length comes when the scan is through.
    QTemporaryDir dir;
    const QString path = dir.filePath("held.mp3");
    ASSERT_TRUE(fixtures::makeMp3(path, 3.0, 440, {"-t", "-V", "4"}));
    QByteArray out;
    ASSERT_TRUE(fixtures::run("soxi", {"-D", path}, &out));
    const double oracle = out.trimmed().toDouble();
    auto held = std::make_shared<SlowScan>(0);
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(true)); // in real time: it is still playing when the scan ends
    engine.setLengthScanHook([held](std::uint64_t n) { held->frame(n); });
    std::vector<double> changes;
    QObject::connect(&engine, &MediaEngine::MediaDurationChanged, [&] { changes.push_back(engine.MediaDuration()); });

    engine.setMediaFile(path);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped) << engine.MediaError().toStdString();
    EXPECT_EQ(engine.MediaDuration(), 0.0); // not known yet, and not made up
    EXPECT_TRUE(changes.empty());
    // It plays meanwhile (what the parser estimates as it plays may come, the scan's answer not).
    engine.MediaPlay();
    ASSERT_TRUE(gsttest::waitUntil([&] { return capture.seconds() >= 0.2; }, 20000));
    ASSERT_EQ(engine.MediaState(), MediaEngine::Playing);

    held->release();
    ASSERT_TRUE(gsttest::waitUntil([&] { return !changes.empty() && std::abs(changes.back() - oracle) < 0.03; }, 20000));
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
