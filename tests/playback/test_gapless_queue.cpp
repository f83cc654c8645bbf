// Songs without a gap, on the window's side: the song the end-of-song rule would pick is queued on
// the engine (and chosen afresh whenever an input of the rule changes), the window switches to it
// only when the engine reports that its stream has started, and a choice the window dropped after
// the engine had taken it is undone by today's rule. With the scripted engine and a window stand-in.
#include "tests/support/FakeMediaEngine.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"

#include <gtest/gtest.h>

namespace {

class GaplessQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.addSongs(4);
        engine.setDefaultDuration(200.0);
        engine.setDurationFor(FakeTransportHost::pathOf(3), 95.0);
    }

    QString queuedPath() const { return engine.MediaNext().path; }
    QString queuedAfter() const { return engine.MediaNext().after; }

    FakeMediaEngine engine;
    FakeTransportHost host;
    Transport transport{engine, host, host.order};
    StatusDisplay display{engine, host, transport};
};

TEST_F(GaplessQueue, TheQueuedSongIsTheOneTheEndOfTheSongWouldPick)
{
    struct Case { const char *what; int current; bool repeat; bool gapless; int queued; };
    const Case cases[] = {
        {"the next row", 2, false, true, 3},
        {"the end of the list: nothing", 4, false, true, 0},
        {"the end of the list with Repeat: the first", 4, true, true, 1},
        {"the option off: nothing", 2, false, false, 0},
    };
    for (const Case &c : cases) {
        host.setRepeat(c.repeat);
        transport.setGapless(c.gapless);
        transport.PlaySong(c.current);
        EXPECT_EQ(transport.QueuedSong(), c.queued) << c.what;
        EXPECT_EQ(queuedPath(), c.queued ? FakeTransportHost::pathOf(c.queued) : QString()) << c.what;
        EXPECT_EQ(queuedAfter(), c.queued ? FakeTransportHost::pathOf(c.current) : QString()) << c.what;
    }
}

TEST_F(GaplessQueue, WithShuffleTheQueuedSongIsDrawnOnceAndNeverTheOneOn)
{
    host.setShuffle(true);
    for (int round = 0; round < 20; ++round) {
        transport.PlaySong(2);
        const int queued = transport.QueuedSong();
        EXPECT_GE(queued, 1);
        EXPECT_LE(queued, 4);
        EXPECT_NE(queued, 2);
        // With nothing of the rule changed (a change of volume, say), the pick stands.
        transport.Slider1_Scroll(-500);
        EXPECT_EQ(transport.QueuedSong(), queued);
    }
    host.removeRow(4);
    host.removeRow(3);
    host.removeRow(2);
    transport.PlaySong(1);
    EXPECT_EQ(transport.QueuedSong(), 1); // one song: shuffle plays it again
}

TEST_F(GaplessQueue, TheWindowSwitchesWhenTheNextSongsStreamStartsNotBefore)
{
    host.titleScrolls = false;
    transport.PlaySong(2);
    ASSERT_EQ(transport.QueuedSong(), 3);
    engine.clearCalls();
    display.Timer1_Timer();
    // Queued, and the song before still on: the window still shows it.
    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_EQ(host.boldRows(), std::vector<int>{2});
    EXPECT_EQ(host.seekMax, 200);

    ASSERT_TRUE(engine.scriptNextStarts());
    EXPECT_EQ(host.currentSong(), 3);
    EXPECT_EQ(host.boldRows(), std::vector<int>{3});
    EXPECT_EQ(host.label1, QStringLiteral("Current Song: Song 3 by Artist 3"));
    EXPECT_EQ(host.caption, QStringLiteral("Quenlo - [Song 3-Artist 3]  "));
    EXPECT_EQ(host.seekMax, 95);
    EXPECT_EQ(host.selected, 3);
    EXPECT_TRUE(host.rows[2].unplayable.isEmpty());
    EXPECT_FALSE(host.stoppedByUser);
    // Not opened again, not restarted: the engine goes on by itself.
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(QLatin1Char(',')).toStdString();
    // And the song after it is queued in turn.
    EXPECT_EQ(transport.QueuedSong(), 4);
    EXPECT_EQ(queuedAfter(), FakeTransportHost::pathOf(3));

    display.Timer1_Timer();
    EXPECT_EQ(host.currentSong(), 3);
    EXPECT_TRUE(engine.calls().isEmpty());
}

TEST_F(GaplessQueue, EveryInputOfTheRuleReplacesTheQueuedChoice)
{
    struct Case
    {
        const char *what;
        int current;
        void (*change)(FakeTransportHost &, Transport &);
        int queued;          // the row queued after the change
        QString path;        // its file
    };
    const Case cases[] = {
        {"Repeat on at the last row", 4, [](FakeTransportHost &h, Transport &) { h.setRepeat(true); }, 1,
         FakeTransportHost::pathOf(1)},
        {"Repeat off at the last row", 4,
         [](FakeTransportHost &h, Transport &) { h.setRepeat(true); h.setRepeat(false); }, 0, {}},
        {"the queued row removed", 2,
         [](FakeTransportHost &h, Transport &) { h.removeRow(3); }, 3,
         FakeTransportHost::pathOf(4)},
        {"the queued row moved away", 2,
         [](FakeTransportHost &h, Transport &) { h.swapRows(3, 4); }, 3,
         FakeTransportHost::pathOf(4)},
        {"the list cleared", 2, [](FakeTransportHost &h, Transport &) { h.clearRows(); }, 0, {}},
        {"the option turned off", 2, [](FakeTransportHost &, Transport &t) { t.setGapless(false); }, 0, {}},
    };
    for (const Case &c : cases) {
        host.clearRows();
        host.addSongs(4);
        host.setRepeat(false);
        transport.setGapless(true);
        transport.PlaySong(c.current);
        c.change(host, transport);
        EXPECT_EQ(transport.QueuedSong(), c.queued) << c.what;
        EXPECT_EQ(queuedPath(), c.path) << c.what;
        // The engine, at the end, goes on with what is queued now, or with nothing.
        EXPECT_EQ(engine.scriptNextStarts(), c.queued > 0) << c.what;
        if (c.queued > 0) {
            EXPECT_EQ(engine.MediaFile(), c.path) << c.what;
        }
    }
}

TEST_F(GaplessQueue, AUserActionBeforeTheEndQueuesAfterTheSongItPlays)
{
    transport.PlaySong(1);
    ASSERT_EQ(queuedPath(), FakeTransportHost::pathOf(2));
    transport.imgNext_Click();
    EXPECT_EQ(queuedAfter(), FakeTransportHost::pathOf(2));
    EXPECT_EQ(queuedPath(), FakeTransportHost::pathOf(3));
    transport.imgPrev_Click();
    EXPECT_EQ(queuedAfter(), FakeTransportHost::pathOf(1));
    host.selected = 4;
    transport.lstPlayList1_DblClick();
    EXPECT_EQ(host.currentSong(), 4);
    EXPECT_EQ(queuedPath(), QString()); // the last row, Repeat off: nothing follows
    EXPECT_FALSE(engine.scriptNextStarts());
}

TEST_F(GaplessQueue, AChoiceDroppedAfterTheEngineTookItIsUndoneByTodaysRule)
{
    // The engine took "song 3 after song 2" as the stream neared its end; a moment later the user
    // removed song 3. The stream of the old choice starts: the rule of the end picks again.
    transport.PlaySong(2);
    const NextSong::Choice taken = engine.MediaNext();
    host.removeRow(3); // rows: 1, 2, 4
    engine.clearCalls();
    ASSERT_TRUE(engine.scriptNextStarts(taken));
    EXPECT_EQ(host.currentSong(), 3);
    EXPECT_EQ(host.rows[2].path, FakeTransportHost::pathOf(4));
    EXPECT_EQ(engine.calls(), (QStringList{"MediaFile " + FakeTransportHost::pathOf(4), "MediaPlay"}));
    EXPECT_EQ(engine.MediaFile(), FakeTransportHost::pathOf(4));

    // The same for Repeat turned off at the last row: the list ends there, as at the end of any
    // last song.
    host.clearRows();
    host.addSongs(2);
    host.setRepeat(true);
    transport.PlaySong(2);
    const NextSong::Choice wrap = engine.MediaNext();
    ASSERT_EQ(wrap.path, FakeTransportHost::pathOf(1));
    host.setRepeat(false);
    engine.clearCalls();
    ASSERT_TRUE(engine.scriptNextStarts(wrap));
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_TRUE(host.stoppedByUser);
    EXPECT_EQ(engine.calls(), (QStringList{"MediaFile " + FakeTransportHost::pathOf(1)}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
}

} // namespace
