// Where a song ends, heard through the real engine on its own thread behind its proxy, with the
// transport and the status timer ticking every 500 ms as the window runs them, into a sink that
// plays in real time and counts every sample: a song is heard to its last sample, and a song paused
// in its last second stays paused.
#include "player/playback/EngineProxy.h"
#include "player/playback/FormatTime.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using gsttest::waitUntil;

namespace {

constexpr int kLongWaitMs = 20000;
constexpr int kRate = 44100;
constexpr double kSongSeconds = 3.0;

class SongEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(fixtures::makeToneWav(path("three.wav"), kSongSeconds, 440));
        // lame writes its Info frame with the encoder's delay and padding: the decoder gives back
        // exactly the samples encoded.
        ASSERT_TRUE(fixtures::makeMp3(path("three.mp3"), kSongSeconds, 440));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char *name) { return dir->filePath(QString::fromLatin1(name)); }

    // A list of one song, its file at `name`; the status timer runs as the window's does.
    void start(const char *name)
    {
        host.rows = {{QStringLiteral("Three"), QStringLiteral("Seconds"), path(name)}};
        transport.ShowCurrentSong(1);
        ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }, kLongWaitMs));
        ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
        QObject::connect(&timer, &QTimer::timeout, [this] { status.Timer1_Timer(); });
        timer.start(StatusDisplay::kTimer1IntervalMs);
    }

    static QTemporaryDir *dir;
    AudioCapture capture; // outlives the engine
    EngineProxy engine{[this] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); }};
    FakeTransportHost host;
    Transport transport{engine, host, host.order};
    StatusDisplay status{engine, host, transport};
    QTimer timer;
};

QTemporaryDir *SongEnd::dir = nullptr;

TEST_F(SongEnd, ASongIsHeardToItsLastSample)
{
    for (const char *name : {"three.wav", "three.mp3"}) {
        SCOPED_TRACE(name);
        start(name);
        capture.clear();
        transport.PlaySong(1);
        // The end of the list: song 1 is shown again, ready but silent.
        ASSERT_TRUE(waitUntil([&] { return host.stoppedByUser && engine.isSettled()
                                           && engine.MediaState() == MediaEngine::Stopped
                                           && capture.frames() > 0; },
                              kLongWaitMs));
        EXPECT_EQ(capture.sampleRate(), kRate);
        EXPECT_EQ(capture.frames(), std::size_t(kSongSeconds * kRate));
        EXPECT_EQ(host.currentSong(), 1);
        timer.stop();
        QObject::disconnect(&timer, nullptr, nullptr, nullptr);
    }
}

TEST_F(SongEnd, ASongPausedInItsLastSecondStaysPaused)
{
    start("three.wav");
    transport.PlaySong(1);
    transport.SeekTo(2.2);
    ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }, kLongWaitMs));
    capture.clear();
    ASSERT_TRUE(capture.waitForSeconds(0.4, kLongWaitMs));
    transport.imgPause_Click();
    ASSERT_TRUE(waitUntil([&] { return engine.isSettled() && engine.MediaState() == MediaEngine::Paused; },
                          kLongWaitMs));
    const double pausedAt = engine.MediaPosition();
    ASSERT_GT(pausedAt, 2.5);
    ASSERT_LT(pausedAt, kSongSeconds);

    // Several ticks, each of which sees the rounded place at the whole seconds of the length.
    QTest::qWait(4 * StatusDisplay::kTimer1IntervalMs);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Paused);
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_FALSE(host.stoppedByUser);
    EXPECT_NEAR(engine.MediaPosition(), pausedAt, 0.01);
    EXPECT_EQ(host.label2, StatusWord(MediaEngine::Paused) + QStringLiteral("0:02/0:03"));

    // Resumed, it plays what was left, to its last sample, and then the list ends.
    const std::size_t heard = capture.frames();
    transport.imgPause_Click();
    ASSERT_TRUE(waitUntil([&] { return host.stoppedByUser && engine.isSettled(); }, kLongWaitMs));
    EXPECT_GE(capture.frames() - heard, std::size_t((kSongSeconds - pausedAt - 0.05) * kRate));
}

} // namespace
