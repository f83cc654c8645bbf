// The engine that starts beside the window: commands kept in order until the real engine is ready,
// the start-up's own commands carried out on the start-up thread, reads as with no file open until
// then, the transport's clicks kept and carried out in order once it is ready, and the song shown
// meanwhile getting its length.
#include "player/playback/DeferredMediaEngine.h"
#include "player/playback/FakeMediaEngine.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Gate.h"

#include <QTemporaryDir>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The scripted engine, noting the thread of every file opened and of its own end.
class NotingEngine : public FakeMediaEngine
{
public:
    explicit NotingEngine(std::atomic<bool> *destroyedOffGui = nullptr, std::thread::id gui = {})
        : destroyedOffGui_(destroyedOffGui), gui_(gui)
    {
    }
    ~NotingEngine() override
    {
        if (destroyedOffGui_)
            *destroyedOffGui_ = std::this_thread::get_id() != gui_;
    }
    void setMediaFile(const QString &path) override
    {
        openedOn.push_back(std::this_thread::get_id());
        FakeMediaEngine::setMediaFile(path);
    }
    std::vector<std::thread::id> openedOn;

private:
    std::atomic<bool> *destroyedOffGui_;
    std::thread::id gui_;
};

class DeferredEngine : public ::testing::Test
{
protected:
    DeferredMediaEngine::Factory factory()
    {
        return [this]() -> std::unique_ptr<MediaEngine> {
            made = std::this_thread::get_id();
            if (!gate.wait())
                return nullptr;
            auto engine = std::make_unique<NotingEngine>();
            engine->setDefaultDuration(7.4);
            if (!unplayable.isEmpty())
                engine->setUnplayable(unplayable, QStringLiteral("Broken."));
            real = engine.get();
            return engine;
        };
    }
    void TearDown() override { gate.open(); }

    fixtures::Gate gate;
    NotingEngine *real = nullptr;
    std::thread::id made;
    QString unplayable;  // a path the real engine will not open
};

TEST_F(DeferredEngine, CommandsWaitForTheEngineAndReadsShowNoFileUntilThen)
{
    DeferredMediaEngine engine(factory());
    QSignalSpy ready(&engine, &MediaEngine::engineReady);
    QSignalSpy states(&engine, &MediaEngine::MediaStateChanged);
    engine.setMediaVolume(0);
    engine.setMediaFile(QStringLiteral("/music/one.wav"));
    engine.setMediaBalance(-200);
    QCoreApplication::processEvents();  // the loop runs: the start-up thread may go on once made
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.engine(), nullptr);
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_EQ(engine.MediaDuration(), 0.0);
    EXPECT_EQ(engine.MediaPosition(), 0.0);
    EXPECT_EQ(engine.MediaFile(), QStringLiteral("/music/one.wav"));
    EXPECT_EQ(engine.MediaBalance(), -200);
    engine.MediaPlay();  // after the loop ran: carried out by the GUI thread once ready

    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady(); }, 20000));
    ASSERT_EQ(engine.engine(), real);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(real->calls(), (QStringList{"MediaVolume 0", "MediaFile /music/one.wav", "MediaBalance -200", "MediaPlay"}));
    // The engine was made and the song opened on the start-up thread, not on this one.
    EXPECT_NE(made, std::this_thread::get_id());
    ASSERT_EQ(real->openedOn.size(), 1u);
    EXPECT_EQ(real->openedOn[0], made);
    EXPECT_EQ(real->thread(), engine.thread());
    // Reads and commands now go straight through, and the state changes are passed on.
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    EXPECT_DOUBLE_EQ(engine.MediaDuration(), 7.4);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.last().at(1).toInt(), int(MediaEngine::Playing));
    engine.MediaPause();
    EXPECT_EQ(real->calls().last(), QStringLiteral("MediaPause"));
    EXPECT_EQ(states.last().at(1).toInt(), int(MediaEngine::Paused));
    EXPECT_EQ(real->openedOn.size(), 1u);
}

TEST_F(DeferredEngine, TheTransportKeepsEarlyClicksAndCarriesThemOutInOrder)
{
    DeferredMediaEngine engine(factory());
    FakeTransportHost host;
    host.addSongs(3);
    Transport transport(engine, host);
    StatusDisplay status(engine, host, transport);

    // Start-up shows song 1 while the engine is still starting: the labels at once, the length later.
    transport.ShowCurrentSong(1);
    EXPECT_EQ(host.label1, QStringLiteral("Current Song: Song 1 by Artist 1"));
    EXPECT_EQ(host.seekMax, 0);
    QCoreApplication::processEvents();

    // Play, then Pause: each must act on what the one before left, so they wait as clicks.
    transport.imgPlay_Click();
    transport.imgPause_Click();
    EXPECT_TRUE(host.stoppedByUser);  // nothing carried out yet
    // Ticks meanwhile do nothing: no next song for an engine that reads 0 of 0.
    for (int k = 0; k < 3; ++k)
        status.Timer1_Timer();
    EXPECT_EQ(host.currentSong, 1);

    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady(); }, 20000));
    EXPECT_EQ(host.seekMax, 7);
    EXPECT_EQ(real->calls(), (QStringList{"MediaFile /music/1.mp3", "MediaFile /music/1.mp3", "MediaPlay", "MediaPause"}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Paused);
    EXPECT_FALSE(host.stoppedByUser);
    // The pictures follow the engine's state as it changes (paused: STOP, PLAYACTIVE, PAUSEACTIVE).
    EXPECT_EQ(host.pictureStop, 16);
    EXPECT_EQ(host.picturePlay, 11);
    EXPECT_EQ(host.picturePause, 8);

    // From now on a click acts at once.
    transport.imgNext_Click();
    EXPECT_EQ(real->calls().mid(4), (QStringList{"MediaFile /music/2.mp3", "MediaPlay"}));
}

TEST_F(DeferredEngine, AClickOnARowCountsTheRowSelectedAtTheClick)
{
    DeferredMediaEngine engine(factory());
    FakeTransportHost host;
    host.addSongs(3);
    Transport transport(engine, host);
    host.selected = 3;
    transport.imgPlay_Click();
    host.selected = 1;  // the user moves on before the engine is there
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady(); }, 20000));
    EXPECT_EQ(real->calls(), (QStringList{"MediaFile /music/3.mp3", "MediaPlay"}));
    EXPECT_EQ(host.currentSong, 3);
}

TEST_F(DeferredEngine, ASongOneThatWillNotOpenIsMarkedOnceTheEngineHasTried)
{
    unplayable = FakeTransportHost::pathOf(1);
    DeferredMediaEngine engine(factory());
    FakeTransportHost host;
    host.addSongs(2);
    Transport transport(engine, host);
    transport.ShowCurrentSong(1);
    EXPECT_EQ(host.rows[0].unplayable, QString());  // not known yet
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady(); }, 20000));
    EXPECT_EQ(host.rows[0].unplayable, QStringLiteral("Broken."));
    EXPECT_EQ(host.seekMax, 0);
    EXPECT_EQ(host.rows[1].unplayable, QString());
}

TEST(DeferredEngineEnd, AnEngineDroppedBeforeTheLoopRanGoesWithItsThread)
{
    std::atomic<bool> offGui{false};
    std::atomic<bool> madeOne{false};
    const std::thread::id gui = std::this_thread::get_id();
    {
        DeferredMediaEngine engine([&]() -> std::unique_ptr<MediaEngine> {
            madeOne = true;
            return std::make_unique<NotingEngine>(&offGui, gui);
        });
        engine.setMediaFile(QStringLiteral("/music/never.wav"));
        // Waited for without running the event loop: the engine is made but never released.
        for (int k = 0; k < 20000 && !madeOne; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(madeOne);
        EXPECT_FALSE(engine.isReady());
    }
    EXPECT_TRUE(offGui);  // it never reached this thread, so it ended on the thread that made it
}

TEST(DeferredGstEngine, TheRealEngineStartedAsideOpensSongOneAndPlaysItToTheEnd)
{
    QTemporaryDir dir;
    const QString song = dir.filePath("short.wav");
    ASSERT_TRUE(fixtures::makeToneWav(song, 0.7));
    AudioCapture capture;
    DeferredMediaEngine engine([&] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(true)); });
    gsttest::StateLog log(engine);
    engine.setMediaVolume(0);
    engine.setMediaFile(song);  // opened on the start-up thread
    ASSERT_TRUE(gsttest::waitUntil([&] { return engine.isReady(); }, 20000));
    EXPECT_NEAR(engine.MediaDuration(), 0.7, 0.02);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    // The engine's bus messages reach this thread now: the end of the file stops it by itself.
    engine.MediaPlay();
    ASSERT_TRUE(gsttest::waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 10000));
    ASSERT_FALSE(log.changes.empty());
    EXPECT_EQ(log.changes.back(), std::make_pair(2, 0));
    EXPECT_FALSE(log.offGuiThread);
    EXPECT_NEAR(capture.seconds(), 0.7, 0.05);
}

} // namespace
