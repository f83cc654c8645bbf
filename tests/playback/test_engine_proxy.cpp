// The engine on a thread of its own behind its proxy: commands carried out there in order, the
// engine made, living and destroyed there, reads answered at once from the proxy's snapshot (as
// with no file open until the engine is ready), the snapshot following the engine's notices, and
// the transport's clicks and the status timer's ticks waiting in the proxy's one queue and carried
// out in order once the engine has answered, each on the state its predecessors left.
#include "player/playback/EngineProxy.h"
#include "tests/support/FakeMediaEngine.h"
#include "player/playback/FormatTime.h"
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
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The scripted engine, noting the thread of every file opened and of its own end. An open of
// `blockedPath` waits at `openGate` (the engine's thread is busy meanwhile). While it plays, its
// place runs on with the clock, as a real engine's does, without any command.
class NotingEngine : public FakeMediaEngine
{
public:
    struct Notes
    {
        std::atomic<bool> destroyed{false};
        std::atomic<bool> destroyedOnGui{false};
        std::atomic<bool> inOpen{false};
        QThread *destroyedOn = nullptr;
        QStringList calls;  // what it had been asked when it went
    };

    NotingEngine(Notes *notes, QThread *gui) : notes_(notes), gui_(gui) {}
    ~NotingEngine() override
    {
        if (!notes_)
            return;
        notes_->calls = calls();
        notes_->destroyedOn = QThread::currentThread();
        notes_->destroyedOnGui = QThread::currentThread() == gui_;
        notes_->destroyed = true;
    }
    void setMediaFile(const QString &path) override
    {
        openedOn.push_back(QThread::currentThread());
        if (!blockedPath.isEmpty() && path == blockedPath && openGate) {
            notes_->inOpen = true;
            openGate->wait();
            notes_->inOpen = false;
        }
        FakeMediaEngine::setMediaFile(path);
    }
    void MediaPlay() override
    {
        FakeMediaEngine::MediaPlay();
        if (MediaState() == Playing)
            clock_.start();
    }
    double MediaPosition() const override
    {
        const double base = FakeMediaEngine::MediaPosition();
        return runningClock && MediaState() == Playing && clock_.isValid() ? base + clock_.elapsed() / 1000.0 : base;
    }

    std::vector<QThread *> openedOn;
    QString blockedPath;
    fixtures::Gate *openGate = nullptr;
    bool runningClock = false;

private:
    Notes *notes_;
    QThread *gui_;
    QElapsedTimer clock_;
};

bool settle(const EngineProxy &engine)
{
    return QTest::qWaitFor([&] { return engine.isSettled(); }, 20000);
}

class Proxy : public ::testing::Test
{
protected:
    EngineProxy::Factory factory()
    {
        return [this]() -> std::unique_ptr<MediaEngine> {
            madeOn = QThread::currentThread();
            if (!gate.wait())
                return nullptr;
            auto engine = std::make_unique<NotingEngine>(&notes, gui);
            engine->setDefaultDuration(7.4);
            for (const auto &[path, seconds] : durations)
                engine->setDurationFor(path, seconds);
            if (!unplayable.isEmpty())
                engine->setUnplayable(unplayable, QStringLiteral("Broken."));
            engine->blockedPath = blockedPath;
            engine->openGate = &openGate;
            engine->runningClock = runningClock;
            real = engine.get();
            return engine;
        };
    }
    void TearDown() override
    {
        gate.open();
        openGate.open();
    }

    fixtures::Gate gate;      // the engine is made once it opens
    fixtures::Gate openGate;  // an open of blockedPath finishes once it opens
    NotingEngine::Notes notes;
    QThread *const gui = QThread::currentThread();
    NotingEngine *real = nullptr;
    QThread *madeOn = nullptr;
    QString unplayable;  // a path the real engine will not open
    QString blockedPath;
    std::vector<std::pair<QString, double>> durations;
    bool runningClock = false;
};

TEST_F(Proxy, CommandsWaitForTheEngineAndReadsShowNoFileUntilThen)
{
    EngineProxy engine(factory());
    QSignalSpy ready(&engine, &EngineProxy::engineReady);
    QSignalSpy states(&engine, &MediaEngine::MediaStateChanged);
    engine.setMediaVolume(0);
    engine.setMediaFile(QStringLiteral("/music/one.wav"));
    engine.setMediaBalance(-200);
    QCoreApplication::processEvents();  // the loop runs: nothing comes of it while the engine is made
    EXPECT_FALSE(engine.isReady());
    EXPECT_FALSE(engine.isSettled());
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_EQ(engine.MediaDuration(), 0.0);
    EXPECT_EQ(engine.MediaPosition(), 0.0);
    EXPECT_EQ(engine.MediaFile(), QStringLiteral("/music/one.wav"));
    EXPECT_EQ(engine.MediaBalance(), -200);
    engine.MediaPlay();

    gate.open();
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(real->calls(), (QStringList{"MediaVolume 0", "MediaFile /music/one.wav", "MediaBalance -200", "MediaPlay"}));
    // The engine was made, and the song opened, on the engine's thread; the engine lives there.
    ASSERT_NE(madeOn, nullptr);
    EXPECT_NE(madeOn, gui);
    ASSERT_EQ(real->openedOn.size(), 1u);
    EXPECT_EQ(real->openedOn[0], madeOn);
    EXPECT_EQ(real->thread(), madeOn);
    // Reads now give what the engine reported, and its state changes are passed on.
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    EXPECT_DOUBLE_EQ(engine.MediaDuration(), 7.4);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.last().at(1).toInt(), int(MediaEngine::Playing));
    engine.MediaPause();
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(real->calls().last(), QStringLiteral("MediaPause"));
    EXPECT_EQ(states.last().at(1).toInt(), int(MediaEngine::Paused));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Paused);
    EXPECT_EQ(real->openedOn.size(), 1u);
}

// Started later: no thread and no engine until start(); the commands given meanwhile wait and are
// carried out in order once it is made; a proxy that never started goes without a hang.
TEST_F(Proxy, StartedLaterTheEngineIsMadeOnlyThenAndTheCommandsWaitForIt)
{
    gate.open();
    {
        EngineProxy never(factory(), EngineProxy::Start::Later);
        never.setMediaFile(QStringLiteral("/music/none.wav"));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(madeOn, nullptr);

    EngineProxy engine(factory(), EngineProxy::Start::Later);
    engine.setMediaVolume(0);
    engine.setMediaFile(QStringLiteral("/music/one.wav"));
    engine.MediaPlay();
    // The window's loop turns for a while: nothing is made.
    QTest::qWait(50);
    EXPECT_EQ(madeOn, nullptr);
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(engine.MediaFile(), QStringLiteral("/music/one.wav"));
    engine.start();
    engine.start();  // again: nothing more
    ASSERT_TRUE(settle(engine));
    ASSERT_NE(madeOn, nullptr);
    EXPECT_NE(madeOn, gui);
    EXPECT_EQ(real->calls(), (QStringList{"MediaVolume 0", "MediaFile /music/one.wav", "MediaPlay"}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
}

TEST_F(Proxy, TheTransportKeepsEarlyClicksAndCarriesThemOutInOrder)
{
    EngineProxy engine(factory());
    FakeTransportHost host;
    host.addSongs(3);
    Transport transport(engine, host, host.order);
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
    // Ticks meanwhile wait too: none can tell the end of a song from an engine that reads 0 of 0.
    for (int k = 0; k < 3; ++k)
        status.Timer1_Timer();
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_EQ(host.label2, QString());

    gate.open();
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(host.seekMax, 7);
    EXPECT_EQ(real->calls(), (QStringList{"MediaFile /music/1.mp3", "MediaFile /music/1.mp3", "MediaPlay", "MediaPause"}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Paused);
    EXPECT_FALSE(host.stoppedByUser);
    // The pictures follow the engine's state as it changes (paused: STOP, PLAYACTIVE, PAUSEACTIVE).
    EXPECT_EQ(host.pictureStop, 16);
    EXPECT_EQ(host.picturePlay, 11);
    EXPECT_EQ(host.picturePause, 8);
    // The waiting tick came last, once, and read the paused song.
    EXPECT_TRUE(host.label2.startsWith(QStringLiteral("Paused"))) << host.label2.toStdString();
    EXPECT_EQ(host.currentSong(), 1);

    // From now on a click is carried out at once, and the engine answers it.
    transport.imgNext_Click();
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(real->calls().mid(4), (QStringList{"MediaFile /music/2.mp3", "MediaPlay"}));
    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
}

TEST_F(Proxy, AClickOnARowCountsTheRowSelectedAtTheClick)
{
    EngineProxy engine(factory());
    FakeTransportHost host;
    host.addSongs(3);
    Transport transport(engine, host, host.order);
    host.selected = 3;
    transport.imgPlay_Click();
    host.selected = 1;  // the user moves on before the engine is there
    gate.open();
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(real->calls(), (QStringList{"MediaFile /music/3.mp3", "MediaPlay"}));
    EXPECT_EQ(host.currentSong(), 3);
}

TEST_F(Proxy, ASongOneThatWillNotOpenIsMarkedOnceTheEngineHasTried)
{
    unplayable = FakeTransportHost::pathOf(1);
    EngineProxy engine(factory());
    FakeTransportHost host;
    host.addSongs(2);
    Transport transport(engine, host, host.order);
    transport.ShowCurrentSong(1);
    EXPECT_EQ(host.rows[0].unplayable, QString());  // not known yet
    gate.open();
    ASSERT_TRUE(settle(engine));
    // No state changed (no file open before, none after): the answer to the open marks it.
    EXPECT_EQ(host.rows[0].unplayable, QStringLiteral("Broken."));
    EXPECT_EQ(host.seekMax, 0);
    EXPECT_EQ(host.rows[1].unplayable, QString());
}

struct ClickCase
{
    const char *name;
    std::vector<void (Transport::*)()> clicks;
    int song;            // CurrentSong at the end
    int state;           // the engine's state at the end
    bool stoppedByUser;
    QStringList calls;   // after start-up's open of song 1
};

TEST_F(Proxy, ClicksWaitingInTheQueueActInTurnBeforeTheEngineIsReadyAndWhileASongOpens)
{
    using T = Transport;
    const QString one = QStringLiteral("MediaFile /music/1.mp3");
    const QString two = QStringLiteral("MediaFile /music/2.mp3");
    const QString three = QStringLiteral("MediaFile /music/3.mp3");
    const std::vector<ClickCase> cases = {
        {"Play, Pause", {&T::imgPlay_Click, &T::imgPause_Click}, 1, MediaEngine::Paused, false,
         {one, "MediaPlay", "MediaPause"}},
        {"Play, Next, Next", {&T::imgPlay_Click, &T::imgNext_Click, &T::imgNext_Click}, 3, MediaEngine::Playing, false,
         {one, "MediaPlay", two, "MediaPlay", three, "MediaPlay"}},
        {"Play, Stop", {&T::imgPlay_Click, &T::imgStop_Click}, 1, MediaEngine::Stopped, true,
         {one, "MediaPlay", "MediaStop", "MediaPosition 0"}},
        {"Pause, Pause", {&T::imgPause_Click, &T::imgPause_Click}, 1, MediaEngine::Paused, true,
         {"MediaPlay", "MediaPause"}},
        {"Next, Previous", {&T::imgNext_Click, &T::imgPrev_Click}, 1, MediaEngine::Playing, false,
         {two, "MediaPlay", one, "MediaPlay"}},
        {"Previous, Pause, Pause", {&T::imgPrev_Click, &T::imgPause_Click, &T::imgPause_Click}, 3,
         MediaEngine::Playing, false, {three, "MediaPlay", "MediaPause", "MediaPlay"}},
    };
    for (const bool whileOpening : {false, true}) {
        for (const ClickCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (whileOpening ? " while song 1 opens" : " before the engine is there"));
            fixtures::Gate made;
            fixtures::Gate opened;
            NotingEngine::Notes caseNotes;
            NotingEngine *engineMade = nullptr;
            {
                EngineProxy engine([&]() -> std::unique_ptr<MediaEngine> {
                    if (!made.wait())
                        return nullptr;
                    auto e = std::make_unique<NotingEngine>(&caseNotes, gui);
                    e->setDefaultDuration(60);
                    e->blockedPath = FakeTransportHost::pathOf(1);
                    e->openGate = &opened;
                    engineMade = e.get();
                    return e;
                });
                FakeTransportHost host;
                host.addSongs(3);
                Transport transport(engine, host, host.order);
                transport.ShowCurrentSong(1);  // start-up's open
                if (whileOpening) {
                    made.open();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return caseNotes.inOpen.load(); }, 20000));
                    EXPECT_TRUE(engine.isReady());
                }
                for (auto click : c.clicks)
                    (transport.*click)();
                EXPECT_EQ(host.currentSong(), 1);  // nothing carried out yet
                EXPECT_TRUE(host.stoppedByUser);
                made.open();
                opened.open();
                ASSERT_TRUE(settle(engine));
                EXPECT_EQ(host.currentSong(), c.song);
                EXPECT_EQ(engine.MediaState(), c.state);
                EXPECT_EQ(host.stoppedByUser, c.stoppedByUser);
                ASSERT_NE(engineMade, nullptr);
                EXPECT_EQ(engineMade->calls(), QStringList{one} + c.calls);
                // The rows show the song the clicks ended on, and only that one bold.
                for (int row = 1; row <= 3; ++row)
                    EXPECT_EQ(host.order.Marked() == row, row == c.song) << row;
            }
            EXPECT_TRUE(caseNotes.destroyed);
            EXPECT_FALSE(caseNotes.destroyedOnGui);
        }
    }
}

TEST_F(Proxy, ATickThatMovesOnFinishesBeforeTheClickThatWaitedBehindIt)
{
    gate.open();
    EngineProxy engine(factory());
    FakeTransportHost host;
    host.addSongs(3);
    Transport transport(engine, host, host.order);
    StatusDisplay status(engine, host, transport);
    transport.PlaySong(1);
    ASSERT_TRUE(settle(engine));
    ASSERT_EQ(engine.MediaState(), MediaEngine::Playing);

    // The song runs out while the engine is busy; a tick, then a click on Stop, wait meanwhile.
    engine.onEngine([](MediaEngine &e) { static_cast<FakeMediaEngine &>(e).scriptState(MediaEngine::Stopped); });
    status.Timer1_Timer();
    transport.imgStop_Click();
    ASSERT_TRUE(settle(engine));
    // The tick went on to song 2 and showed its times once it was playing; only then was Stop
    // carried out.
    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_EQ(host.label2, StatusWord(MediaEngine::Stopped) + QStringLiteral("0:00/0:07"));
    EXPECT_EQ(real->calls().mid(2), (QStringList{"MediaFile /music/2.mp3", "MediaPlay", "MediaStop", "MediaPosition 0"}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_TRUE(host.stoppedByUser);
}

// Waits for the engine's answers and for the steps its notices asked for (they ask from the event
// loop), until nothing more follows.
bool settleWithNotices(const EngineProxy &engine)
{
    for (int round = 0; round < 4; ++round) {
        if (!settle(engine))
            return false;
        QCoreApplication::processEvents();
    }
    return settle(engine);
}

struct UnopenedCase
{
    const char *what;
    std::vector<int> broken;  // rows whose file the engine will not open
    bool stopAfterTick;       // Stop clicked while the tick waits
    int afterTick;            // the current song once the engine has answered the tick's move
    int afterNextTick;        // and after one more tick
};

TEST_F(Proxy, ASongThatWillNotOpenIsPassedOverAsSoonAsTheEngineSaysSo)
{
    const UnopenedCase cases[] = {
        {"one such song", {2}, false, 3, 3},
        {"two in a row: the second one a tick later", {2, 3}, false, 3, 4},
        {"Stop clicked behind the tick", {2}, true, 2, 2},
    };
    for (const UnopenedCase &c : cases) {
        SCOPED_TRACE(c.what);
        gate.open();
        EngineProxy engine(factory());
        FakeTransportHost host;
        host.addSongs(4);
        Transport transport(engine, host, host.order);
        StatusDisplay status(engine, host, transport);
        transport.setGapless(false);
        engine.onEngine([broken = c.broken](MediaEngine &e) {
            for (int row : broken)
                static_cast<FakeMediaEngine &>(e).setUnplayable(FakeTransportHost::pathOf(row), QStringLiteral("Broken."));
        });
        transport.PlaySong(1);
        ASSERT_TRUE(settle(engine));
        ASSERT_EQ(engine.MediaState(), MediaEngine::Playing);

        engine.onEngine([](MediaEngine &e) { static_cast<FakeMediaEngine &>(e).scriptState(MediaEngine::Stopped); });
        status.Timer1_Timer();
        if (c.stopAfterTick)
            transport.imgStop_Click();
        ASSERT_TRUE(settleWithNotices(engine));
        // No tick came meanwhile: the engine's answer alone passed the song over.
        EXPECT_EQ(host.currentSong(), c.afterTick);
        EXPECT_EQ(host.rows[1].unplayable, QStringLiteral("Broken."));
        const bool opened = std::find(c.broken.begin(), c.broken.end(), c.afterTick) == c.broken.end();
        EXPECT_EQ(engine.MediaState(), opened && !c.stopAfterTick ? MediaEngine::Playing
                                       : opened                   ? MediaEngine::Stopped
                                                                  : MediaEngine::NoFile);
        EXPECT_EQ(host.stoppedByUser, c.stopAfterTick);

        status.Timer1_Timer();
        ASSERT_TRUE(settleWithNotices(engine));
        EXPECT_EQ(host.currentSong(), c.afterNextTick);
    }
}

TEST_F(Proxy, ReadsAnswerAtOnceWhileTheEngineThreadIsBusy)
{
    blockedPath = QStringLiteral("/music/slow.mid");
    durations = {{blockedPath, 95.0}};
    gate.open();
    EngineProxy engine(factory());
    FakeTransportHost host;
    host.addSongs(2);
    host.rows[0].path = blockedPath;
    Transport transport(engine, host, host.order);
    StatusDisplay status(engine, host, transport);
    engine.setMediaVolume(-300);
    transport.ShowCurrentSong(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.inOpen.load(); }, 20000));

    // The engine's thread is held inside the open. This thread keeps turning its event loop and
    // everything it asks of the engine answers at once, from what the proxy knows.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        ++turns;
        EXPECT_EQ(engine.MediaFile(), blockedPath);
        EXPECT_EQ(engine.MediaDuration(), 0.0);
        EXPECT_EQ(engine.MediaPosition(), 0.0);
        EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
        EXPECT_EQ(engine.MediaError(), QString());
        EXPECT_EQ(engine.MediaVolume(), -300);
        status.Timer1_Timer();
    });
    turn.start(1);
    transport.imgPlay_Click();
    transport.imgPause_Click();
    engine.setMediaBalance(500);
    EXPECT_EQ(engine.MediaBalance(), 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return turns >= 50; }, 20000));
    turn.stop();
    EXPECT_TRUE(notes.inOpen);  // all that time the engine was still opening
    EXPECT_FALSE(engine.isSettled());
    EXPECT_EQ(host.label2, QString());
    EXPECT_TRUE(host.stoppedByUser);

    openGate.open();
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(real->calls(), (QStringList{"MediaVolume -300", "MediaFile " + blockedPath, "MediaBalance 500",
                                          "MediaFile " + blockedPath, "MediaPlay", "MediaPause"}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Paused);
    EXPECT_EQ(host.seekMax, 95);
    EXPECT_TRUE(host.label2.startsWith(QStringLiteral("Paused"))) << host.label2.toStdString();
}

TEST_F(Proxy, TheSnapshotFollowsTheEnginesNotices)
{
    durations = {{QStringLiteral("/music/a.wav"), 5.0}, {QStringLiteral("/music/b.wav"), 9.0}};
    runningClock = true;
    gate.open();
    EngineProxy engine(factory());
    gsttest::StateLog log(engine);
    std::vector<double> lengths;  // MediaDuration at each MediaDurationChanged
    std::vector<QString> opened;  // MediaFile at each MediaOpened
    QObject receiver;
    QObject::connect(&engine, &MediaEngine::MediaDurationChanged, &receiver,
                     [&] { lengths.push_back(engine.MediaDuration()); });
    QObject::connect(&engine, &MediaEngine::MediaOpened, &receiver, [&] { opened.push_back(engine.MediaFile()); });

    // What the engine said of a file replaced before its answer arrived is not passed on.
    engine.setMediaFile(QStringLiteral("/music/a.wav"));
    engine.setMediaFile(QStringLiteral("/music/b.wav"));
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(lengths, std::vector<double>{9.0});
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("/music/b.wav")});
    EXPECT_EQ(log.changes, (std::vector<std::pair<int, int>>{{MediaEngine::NoFile, MediaEngine::Stopped}}));

    // While it plays, the place runs on with no command given.
    engine.MediaPlay();
    ASSERT_TRUE(settle(engine));
    const double started = engine.MediaPosition();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.MediaPosition() >= started + 0.3; }, 20000));
    EXPECT_TRUE(engine.isSettled());

    // A seek reads back at once, as the place asked for.
    engine.setMediaPosition(3.25);
    EXPECT_DOUBLE_EQ(engine.MediaPosition(), 3.25);
    ASSERT_TRUE(settle(engine));
    EXPECT_GE(engine.MediaPosition(), 3.25);

    // A length learnt later, and a stream that breaks, reach the snapshot with their notices.
    engine.onEngine([](MediaEngine &e) { static_cast<FakeMediaEngine &>(e).scriptDurationChange(12.5); });
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(lengths, (std::vector<double>{9.0, 12.5}));
    EXPECT_DOUBLE_EQ(engine.MediaDuration(), 12.5);
    engine.onEngine([](MediaEngine &e) { static_cast<FakeMediaEngine &>(e).scriptFailure(QStringLiteral("Gone.")); });
    ASSERT_TRUE(settle(engine));
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_EQ(engine.MediaError(), QStringLiteral("Gone."));
    EXPECT_EQ(engine.MediaDuration(), 0.0);
    ASSERT_FALSE(log.changes.empty());
    EXPECT_EQ(log.changes.back(), std::make_pair(int(MediaEngine::Playing), int(MediaEngine::NoFile)));
    EXPECT_EQ(log.stateSeen.back(), int(MediaEngine::NoFile));  // handlers read the new state
    EXPECT_FALSE(log.offGuiThread);
}

TEST_F(Proxy, DestroyingItWhileAnOpenIsInFlightDropsWhatWaitsAndEndsTheEngineOnItsThread)
{
    blockedPath = QStringLiteral("/music/slow.mid");
    gate.open();
    bool stepRan = false;
    QThread *engineThread = nullptr;
    std::thread opener;
    {
        EngineProxy engine(factory());
        QObject context;
        engine.setMediaFile(blockedPath);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notes.inOpen.load(); }, 20000));
        engineThread = real->thread();
        engine.MediaPlay();
        engine.whenSettled(context, [&] { stepRan = true; });
        // The open finishes only once the proxy is going.
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            openGate.open();
        });
    }
    opener.join();
    EXPECT_FALSE(stepRan);
    ASSERT_TRUE(notes.destroyed);
    EXPECT_EQ(notes.destroyedOn, engineThread);
    EXPECT_FALSE(notes.destroyedOnGui);
    // The open was let finish; the Play given after it was dropped.
    EXPECT_EQ(notes.calls, QStringList{"MediaFile " + blockedPath});
    // Nothing the engine reported afterwards reaches a proxy that is gone.
    QCoreApplication::processEvents();
}

TEST_F(Proxy, AStepWhoseContextIsGoneIsDropped)
{
    EngineProxy engine(factory());
    bool ran = false;
    {
        QObject context;
        engine.whenSettled(context, [&] { ran = true; });
    }
    QObject other;
    bool otherRan = false;
    engine.whenSettled(other, [&] { otherRan = true; });
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherRan; }, 20000));
    EXPECT_FALSE(ran);
}

TEST(ProxyEnd, AnEngineMadeBeforeTheLoopRanGoesWithItsThread)
{
    NotingEngine::Notes notes;
    std::atomic<bool> madeOne{false};
    QThread *const gui = QThread::currentThread();
    {
        EngineProxy engine([&]() -> std::unique_ptr<MediaEngine> {
            auto made = std::make_unique<NotingEngine>(&notes, gui);
            madeOne = true;
            return made;
        });
        engine.setMediaFile(QStringLiteral("/music/never.wav"));
        // Waited for without running this thread's event loop: the engine's answers never arrive.
        for (int k = 0; k < 20000 && !madeOne; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(madeOne);
        EXPECT_FALSE(engine.isReady());
    }
    ASSERT_TRUE(notes.destroyed);
    EXPECT_FALSE(notes.destroyedOnGui);  // it ended on the thread that made it
}

TEST(ProxyGstEngine, TheRealEngineOnItsThreadOpensSongOneAndPlaysItToTheEnd)
{
    QTemporaryDir dir;
    const QString song = dir.filePath("short.wav");
    ASSERT_TRUE(fixtures::makeToneWav(song, 0.7));
    AudioCapture capture;
    EngineProxy engine([&] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(true)); });
    gsttest::StateLog log(engine);
    engine.setMediaVolume(0);
    engine.setMediaFile(song);  // opened on the engine's thread
    ASSERT_TRUE(gsttest::waitUntil([&] { return engine.isSettled(); }, 20000));
    EXPECT_NEAR(engine.MediaDuration(), 0.7, 0.02);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    // The engine's bus messages reach it on its thread: the end of the file stops it by itself.
    engine.MediaPlay();
    ASSERT_TRUE(gsttest::waitUntil(
        [&] { return !log.changes.empty() && log.changes.back() == std::make_pair(2, 0); }, 10000));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    ASSERT_GE(log.changes.size(), 2u);
    EXPECT_EQ(log.changes[log.changes.size() - 2], std::make_pair(0, 2));
    EXPECT_FALSE(log.offGuiThread);
    EXPECT_NEAR(capture.seconds(), 0.7, 0.05);
}

TEST(ProxyEqualizer, TheGainsReachTheEngineOnItsThreadInTurnWithTheOtherCommands)
{
    QThread *const gui = QThread::currentThread();
    EngineProxy engine([] { return std::make_unique<FakeMediaEngine>(); });
    EqualizerGains first;
    first.bandsDb[2] = 6.0;
    EqualizerGains second = first;
    second.preampDb = -3.0;
    std::vector<std::pair<EqualizerGains, bool>> seen; // what the engine had, and whether off the window's thread
    for (const EqualizerGains &gains : {first, second}) {
        engine.setMediaEqualizer(gains);
        EXPECT_EQ(engine.MediaEqualizer(), gains); // read back at once
        engine.onEngine([&seen, gui](MediaEngine &e) { seen.emplace_back(e.MediaEqualizer(), QThread::currentThread() != gui); });
    }
    ASSERT_TRUE(settle(engine));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::pair(first, true));
    EXPECT_EQ(seen[1], std::pair(second, true));
}

} // namespace
