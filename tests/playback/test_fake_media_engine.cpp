// The scripted engine behaves like the real one where the transport and status tests rely on it:
// the states a command leads to, their announcement, and the record of commands.
#include "tests/support/FakeMediaEngine.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Each test drives a scripted engine of its own and compares what it reports: its state, the
// MediaStateChanged signals and the list of command strings. The first walks from no file through
// open, play, pause and stop, the second opens a file marked unplayable, and the third sets values
// by script. The signals are read straight after each command, so they must be emitted before it
// returns.
TEST(FakeMediaEngine, StatesFollowTheCommandsAndAreAnnounced)
{
    FakeMediaEngine engine;
    engine.setDurationFor("/a.mp3", 12.5);
    QSignalSpy spy(&engine, &MediaEngine::MediaStateChanged);

    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    engine.MediaPlay();   // nothing open: nothing to start
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);

    struct Step { void (*act)(FakeMediaEngine &); int state; };
    const Step steps[] = {{[](FakeMediaEngine &e) { e.setMediaFile("/a.mp3"); }, MediaEngine::Stopped},
                          {[](FakeMediaEngine &e) { e.MediaPlay(); }, MediaEngine::Playing},
                          {[](FakeMediaEngine &e) { e.MediaPause(); }, MediaEngine::Paused},
                          {[](FakeMediaEngine &e) { e.MediaPlay(); }, MediaEngine::Playing},
                          {[](FakeMediaEngine &e) { e.MediaStop(); }, MediaEngine::Stopped}};
    int previous = MediaEngine::NoFile;
    for (const Step &s : steps) {
        // Emptied before each step, so that the count of one below covers this command alone.
        spy.clear();
        s.act(engine);
        EXPECT_EQ(engine.MediaState(), s.state);
        // An ASSERT, since front() on an empty spy would be undefined.
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.front().at(0).toInt(), previous);
        EXPECT_EQ(spy.front().at(1).toInt(), s.state);
        previous = s.state;
    }
    EXPECT_EQ(engine.MediaDuration(), 12.5);
    EXPECT_EQ(engine.MediaFile(), "/a.mp3");
    // The first MediaPlay is the one made with nothing open: a command without effect is recorded
    // too, while setDurationFor leaves no entry.
    EXPECT_EQ(engine.calls(), (QStringList{"MediaPlay", "MediaFile /a.mp3", "MediaPlay", "MediaPause",
                                           "MediaPlay", "MediaStop"}));
}

TEST(FakeMediaEngine, AFileThatWillNotOpenLeavesNoFileButKeepsItsPath)
{
    // As the real engine does: MediaFile reads the path last set, and no command brings it to life.
    FakeMediaEngine engine;
    engine.setDefaultDuration(3);
    engine.setMediaFile("/good.wav");
    // Playing first, so the failed open has to take a running engine back to NoFile.
    engine.MediaPlay();
    engine.setUnplayable("/bad.mid");
    engine.setMediaFile("/bad.mid");
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_EQ(engine.MediaFile(), "/bad.mid");
    // Not the default of 3 set above, which a file that fails to open does not get.
    EXPECT_EQ(engine.MediaDuration(), 0.0);
    for (void (FakeMediaEngine::*command)() : {&FakeMediaEngine::MediaPlay, &FakeMediaEngine::MediaPause,
                                               &FakeMediaEngine::MediaStop}) {
        (engine.*command)();
        EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    }
    // Unlike a failed open, an empty path leaves no path to read back.
    engine.setMediaFile(QString());
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_TRUE(engine.MediaFile().isEmpty());
}

TEST(FakeMediaEngine, ScriptedValuesAreNotRecordedAsCommands)
{
    FakeMediaEngine engine;
    engine.scriptPosition(4.5);
    engine.scriptDuration(9);
    engine.scriptState(MediaEngine::Paused);
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_EQ(engine.MediaPosition(), 4.5);
    // Setters are recorded without their "set", followed by the value: "MediaPosition 1.25".
    engine.setMediaPosition(1.25);
    engine.setMediaVolume(-300);
    engine.setMediaBalance(250);
    EXPECT_EQ(engine.calls(), (QStringList{"MediaPosition 1.25", "MediaVolume -300", "MediaBalance 250"}));
}

} // namespace
