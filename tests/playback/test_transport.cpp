// The transport against the scripted engine and a window stand-in: making a song current, the five
// buttons with Shuffle and Repeat, the state pictures, and the three sliders.
#include "tests/support/FakeMediaEngine.h"
#include "player/playback/Transport.h"
#include "player/playlist/RandomIndex.h"
#include "tests/playback/FakeTransportHost.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so the engine, host and transport start
// fresh and nothing they hold carries over. The random generator is reached through free functions
// and sits outside the fixture, so the test that reseeds it has to reset it.
class TransportTest : public ::testing::Test
{
protected:
    // A file without a length of its own is 200 long, which is what later numbers rest on: the
    // knob at 25 percent, for example, has to seek to 50.
    void SetUp() override { engine.setDefaultDuration(200.0); }

    // Opens row `row` as the program would, then forgets the commands that took.
    void startAt(int row)
    {
        transport.ShowCurrentSong(row);
        // The open itself sends MediaFile. Dropping it here lets a test compare the whole call
        // list with just the commands its own action caused.
        engine.clearCalls();
    }

    // Members are built in the order of declaration and destroyed in reverse. The transport is
    // given the engine, the host and the host's order when it is built, so it has to stay the last
    // of the three.
    FakeMediaEngine engine;
    FakeTransportHost host;
    Transport transport{engine, host, host.order};
};

// The exact command pair for a song that is opened and then started. It is expected even when that
// song is already the current one, because playing a row opens its file again.
QStringList played(const QString &path)
{
    return {QStringLiteral("MediaFile ") + path, QStringLiteral("MediaPlay")};
}

// The open without MediaPlay. Comparing a call list with this also proves that playback was not
// started.
QStringList opened(const QString &path)
{
    return {QStringLiteral("MediaFile ") + path};
}

// --- ShowCurrentSong and PlaySong ---

TEST_F(TransportTest, ShowCurrentSongOpensShowsAndHighlightsWithoutPlaying)
{
    host.addSongs(3);
    host.playerTitle = QStringLiteral("My Player");
    // The fraction matters: 227.4 has to reach the seek bar as the whole number 227.
    engine.setDurationFor(FakeTransportHost::pathOf(2), 227.4);

    transport.ShowCurrentSong(2);

    EXPECT_EQ(engine.calls(), opened(FakeTransportHost::pathOf(2)));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_EQ(host.label1, QStringLiteral("Current Song: Song 2 by Artist 2"));
    // The two spaces after the bracket belong to the text and are compared exactly.
    EXPECT_EQ(host.formTitle, QStringLiteral("My Player - [Song 2-Artist 2]  "));
    EXPECT_EQ(host.caption, host.formTitle);
    EXPECT_EQ(host.seekMax, 227);
    EXPECT_EQ(host.seekMin, 0);
    EXPECT_EQ(host.shownRow, 2);
    EXPECT_EQ(host.selected, 2);
    EXPECT_EQ(host.boldRows(), std::vector<int>{2});
    // The host's flag starts out true and opening a song does not clear it; only starting playback
    // through PlaySong is shown to do that.
    EXPECT_TRUE(host.stoppedByUser);
}

// Ties go to the even neighbour: 180.5 becomes 180 while 181.5 becomes 182, and 2.5 becomes 2.
// Plain rounding up at one half would fail on 180.5, 2.5 and 0.5.
TEST_F(TransportTest, SeekBarMaxIsTheLengthRoundedHalfToEven)
{
    struct Case { double duration; int32_t max; };
    const Case cases[] = {{227.4, 227}, {227.6, 228}, {180.5, 180}, {181.5, 182}, {2.5, 2},
                          {0.4, 0},     {0.5, 0},     {0.0, 0},     {3599.5, 3600}};
    host.addSongs(1);
    // The same row is opened each time with a new length, so the maximum has to be worked out
    // again on every open, even when the current song does not change.
    for (const Case &c : cases) {
        engine.setDurationFor(FakeTransportHost::pathOf(1), c.duration);
        transport.ShowCurrentSong(1);
        EXPECT_EQ(host.seekMax, c.max) << "duration " << c.duration;
    }
}

TEST_F(TransportTest, TheSeekBarsMaxFollowsALengthLearntAfterTheOpen)
{
    host.addSongs(2);
    engine.setDurationFor(FakeTransportHost::pathOf(1), 3600.4); // an estimate
    transport.ShowCurrentSong(1);
    EXPECT_EQ(host.seekMax, 3600);
    // No second open happens here; the engine's notice alone has to move the maximum. 4321.5 is a
    // tie and goes to the even 4322.
    engine.scriptDurationChange(4321.5);
    EXPECT_EQ(host.seekMax, 4322);
    EXPECT_EQ(host.seekMin, 0);
}

TEST_F(TransportTest, ShowCurrentSongPastTheListChangesNothing)
{
    host.addSongs(2);
    startAt(1);
    const QString label = host.label1;
    const QString title = host.formTitle;
    // 77 is a marker. Opening either song would write 200 here, so finding 77 afterwards shows
    // that the seek bar was not touched.
    host.seekMax = 77;

    // With two rows, 3 is the first number too high and 0 the first too low. Unlike PlaySong,
    // ShowCurrentSong does not turn 0 or less into row 1.
    for (int index : {3, 100, 0, -1})
        transport.ShowCurrentSong(index);

    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_EQ(host.label1, label);
    EXPECT_EQ(host.formTitle, title);
    EXPECT_EQ(host.seekMax, 77);
    EXPECT_EQ(host.boldRows(), std::vector<int>{1});
}

TEST_F(TransportTest, OnlyTheCurrentSongIsBold)
{
    host.addSongs(4);
    // The rows jump forwards and backwards by different steps, so clearing only a neighbour of the
    // new row would leave a second bold row.
    for (int row : {1, 3, 4, 2}) {
        transport.ShowCurrentSong(row);
        EXPECT_EQ(host.boldRows(), std::vector<int>{row});
    }
}

TEST_F(TransportTest, AHighlightThatMovedAwayFromCurrentSongIsClearedToo)
{
    // A row above the current song was removed: the bold row moved up to 2, CurrentSong stayed 3.
    host.addSongs(5);
    transport.ShowCurrentSong(3);
    host.removeRow(1);
    ASSERT_EQ(host.boldRows(), std::vector<int>{2});
    ASSERT_EQ(host.currentSong(), 3);

    // Clearing only the row that the current number names, row 3, would leave row 2 bold. The
    // transport has to clear the row that really is bold.
    transport.ShowCurrentSong(4);

    EXPECT_EQ(host.boldRows(), std::vector<int>{4});
}

TEST_F(TransportTest, ACurrentRowThatNoLongerExistsIsNotTouched)
{
    // The list was shortened after song 5 was opened: its row is gone.
    host.addSongs(2);
    // This sets the current number alone and opens nothing, so the number can point at row 5 of a
    // list of two.
    host.order.makeCurrent(5);

    transport.ShowCurrentSong(2);   // the fake host fails the test on any access to row 5

    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_EQ(host.boldRows(), std::vector<int>{2});
}

TEST_F(TransportTest, EmptyTitleOrArtistKeepsEverySeparator)
{
    struct Case { QString title, artist, label, caption; };
    // The separators stay when a text is empty. With both empty, the label keeps the space after
    // the colon and the one before "by", which gives two spaces in a row.
    const Case cases[] = {
        {"Tune", "", "Current Song: Tune by ", "Quenlo - [Tune-]  "},
        {"", "Band", "Current Song:  by Band", "Quenlo - [-Band]  "},
        {"", "", "Current Song:  by ", "Quenlo - [-]  "},
    };
    for (const Case &c : cases) {
        host.rows = {{c.title, c.artist, "/music/a.mp3"}};
        transport.ShowCurrentSong(1);
        EXPECT_EQ(host.label1, c.label);
        EXPECT_EQ(host.formTitle, c.caption);
        EXPECT_EQ(host.caption, c.caption);
    }
}

// Texts read again from the files reach the label and the caption of the song they tell of, found
// by its file: the current row, or wherever a sort has moved that song; no other row's texts, and no
// open, seek or selection with them.
TEST_F(TransportTest, RowTextsReadAgainReachTheLabelAndCaptionOfTheSongShown)
{
    struct Case
    {
        const char *what;
        // Each entry is the zero-based old index of the row that lands in that place: {1, 2, 0}
        // puts Song 2 in row 1, Song 3 in row 2 and Song 1 in row 3.
        std::vector<int> order;  // the rows' new places (a sort), before the texts change
        // Counted from 1, unlike the entries of order, so 1 is subtracted before it indexes the
        // rows.
        int retagged;            // the row (after the sort) whose texts change
        QString label;           // what the label then says
    };
    // The two cases sorted by {1, 2, 0} tell a search by file from a search by row. Song 2 is
    // shown and the current number stays 2, but Song 2 now sits in row 1: new texts in row 1 must
    // show, and new texts in row 2, now Song 3, must not.
    const Case cases[] = {
        {"the current row's file", {0, 1, 2}, 2, "Current Song: New title by New artist"},
        {"the song shown, sorted to another row", {1, 2, 0}, 1, "Current Song: New title by New artist"},
        {"the song now in the current row", {1, 2, 0}, 2, "Current Song: Song 2 by Artist 2"},
        {"another row", {0, 1, 2}, 3, "Current Song: Song 2 by Artist 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.rows.clear();
        host.addSongs(3);
        host.titleScrolls = true;
        startAt(2);
        // The selection is put on a row other than the current one, so that selecting the current
        // row again would be noticed.
        host.selected = 3;
        // Read after the open, which writes the caption itself. From here on, a higher count means
        // that an unneeded write took place.
        const int captionWrites = host.captionWrites;
        std::vector<FakeRow> sorted;
        for (int from : c.order)
            sorted.push_back(host.rows[size_t(from)]);
        // Only the rows move. The current number stays 2, as the last check of the loop confirms,
        // so after a sort it may name a different song.
        host.rows = sorted;
        transport.RowTextsChanged();
        EXPECT_EQ(host.captionWrites, captionWrites) << "unchanged texts leave the caption scrolling";

        host.rows[size_t(c.retagged - 1)].title = QStringLiteral("New title");
        host.rows[size_t(c.retagged - 1)].artist = QStringLiteral("New artist");
        transport.RowTextsChanged();
        EXPECT_EQ(host.label1, c.label);
        const QString caption = c.label == "Current Song: Song 2 by Artist 2"
                                    ? QStringLiteral("Quenlo - [Song 2-Artist 2]  ")
                                    : QStringLiteral("Quenlo - [New title-New artist]  ");
        EXPECT_EQ(host.formTitle, caption);
        EXPECT_EQ(host.caption, caption);
        EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
        EXPECT_EQ(host.selected, 3);
        EXPECT_EQ(host.currentSong(), 2);
    }
}

// The mark belongs to the row and holds the engine's own text. It appears when the open fails,
// outlasts the opening of other songs, and goes when the same file opens.
TEST_F(TransportTest, ASongThatWillNotOpenIsMarkedWithTheEnginesReasonUntilItOpens)
{
    host.addSongs(3);
    const QString reason = QStringLiteral("Could not determine type of stream.");
    engine.setUnplayable(FakeTransportHost::pathOf(2), reason);

    transport.PlaySong(2);
    EXPECT_EQ(host.rows[1].unplayable, reason);
    EXPECT_TRUE(host.rows[0].unplayable.isEmpty());
    EXPECT_TRUE(host.rows[2].unplayable.isEmpty());

    // Other songs opening leave the mark where it is.
    transport.PlaySong(3);
    EXPECT_EQ(host.rows[1].unplayable, reason);
    EXPECT_TRUE(host.rows[2].unplayable.isEmpty());

    // Once the file opens the mark goes.
    engine.setPlayable(FakeTransportHost::pathOf(2));
    // ShowCurrentSong does not start playback, so the successful open alone has to remove the
    // mark.
    transport.ShowCurrentSong(2);
    EXPECT_TRUE(host.rows[1].unplayable.isEmpty());
}

TEST_F(TransportTest, ASongWhoseStreamBreaksWhilePlayingIsMarkedToo)
{
    host.addSongs(2);
    transport.PlaySong(2);
    // The song must have opened and be playing before the failure is scripted; otherwise this
    // would only repeat the case of a file that does not open.
    ASSERT_EQ(engine.MediaState(), MediaEngine::Playing);
    engine.scriptFailure(QStringLiteral("Internal data stream error."));
    EXPECT_EQ(host.rows[1].unplayable, QStringLiteral("Internal data stream error."));
    EXPECT_TRUE(host.rows[0].unplayable.isEmpty());
}

TEST_F(TransportTest, PlaySongStartsTheSongAndClearsTheStopFlag)
{
    host.addSongs(3);
    transport.PlaySong(3);
    EXPECT_EQ(engine.calls(), played(FakeTransportHost::pathOf(3)));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    EXPECT_EQ(host.currentSong(), 3);
    EXPECT_FALSE(host.stoppedByUser);
}

// Zero and negative numbers are raised to 1 here, down to -32768, the lowest signed 16-bit value.
// Starting from song 2 each time makes the move to song 1 visible.
TEST_F(TransportTest, PlaySongReadsZeroOrLessAsTheFirstSong)
{
    host.addSongs(3);
    for (int index : {0, -1, -32768}) {
        startAt(2);
        transport.PlaySong(index);
        EXPECT_EQ(engine.calls(), played(FakeTransportHost::pathOf(1))) << index;
        EXPECT_EQ(host.currentSong(), 1);
    }
}

// Row 9 of two opens nothing and leaves song 2 current, but MediaPlay still goes to the file that
// is open, and the stop flag is cleared as for an ordinary start.
TEST_F(TransportTest, PlaySongPastTheListReplaysTheOpenFile)
{
    host.addSongs(2);
    startAt(2);
    transport.PlaySong(9);
    EXPECT_EQ(engine.calls(), QStringList{"MediaPlay"});
    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_FALSE(host.stoppedByUser);
}

TEST_F(TransportTest, PlaySongWithNothingOpenDoesNothing)
{
    transport.PlaySong(1);   // empty list, engine never given a file
    EXPECT_TRUE(engine.calls().isEmpty());
    // With no file to play, the stop flag keeps its starting value, true. It is cleared only when
    // there is something to start.
    EXPECT_TRUE(host.stoppedByUser);
}

// --- Play, double click, Pause, Stop ---

TEST_F(TransportTest, PlayTakesTheSelectedRowElseTheCurrentSong)
{
    host.addSongs(4);
    startAt(2);
    host.selected = 4;
    transport.imgPlay_Click();
    EXPECT_EQ(engine.calls(), played(FakeTransportHost::pathOf(4)));

    engine.clearCalls();
    // The first click made song 4 current, so without a selection Play falls back to 4. It opens
    // the file again instead of merely resuming it.
    host.selected = 0;   // no row selected
    transport.imgPlay_Click();
    EXPECT_EQ(engine.calls(), played(FakeTransportHost::pathOf(4)));
    EXPECT_EQ(host.currentSong(), 4);
}

// A double click has no fallback to the current song, unlike Play: without a selected row it sends
// no command and leaves the stop flag alone.
TEST_F(TransportTest, DoubleClickPlaysTheSelectedRowAndNothingWithoutOne)
{
    host.addSongs(3);
    startAt(1);
    host.selected = 0;
    transport.lstPlayList1_DblClick();
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_TRUE(host.stoppedByUser);

    host.selected = 3;
    transport.lstPlayList1_DblClick();
    EXPECT_EQ(engine.calls(), played(FakeTransportHost::pathOf(3)));
}

TEST_F(TransportTest, PausePausesOnlyWhilePlayingAndNeverTouchesTheStopFlag)
{
    struct Case { int state; const char *command; };
    // Playing is the one state of these four that leads to MediaPause. The other three lead to
    // MediaPlay, so the button also starts a stopped song.
    const Case cases[] = {{MediaEngine::Playing, "MediaPause"},
                          {MediaEngine::Paused, "MediaPlay"},
                          {MediaEngine::Stopped, "MediaPlay"},
                          {MediaEngine::NoFile, "MediaPlay"}};
    host.addSongs(1);
    for (const Case &c : cases) {
        // Both values are tried because a click that wrote a fixed true or false would go
        // unnoticed with one of them.
        for (bool flag : {true, false}) {
            startAt(1);
            engine.scriptState(c.state);
            host.stoppedByUser = flag;
            transport.imgPause_Click();
            EXPECT_EQ(engine.calls(), QStringList{c.command}) << "state " << c.state;
            EXPECT_EQ(host.stoppedByUser, flag);
        }
    }
}

TEST_F(TransportTest, StopRewindsAndMarksTheStopAsTheUsers)
{
    host.addSongs(2);
    transport.PlaySong(2);
    // A position away from zero makes the rewind visible. The order of commands counts too: the
    // stop comes first, then the seek to 0.
    engine.scriptPosition(42.0);
    engine.clearCalls();

    transport.imgStop_Click();

    EXPECT_EQ(engine.calls(), (QStringList{"MediaStop", "MediaPosition 0"}));
    EXPECT_EQ(engine.MediaPosition(), 0.0);
    EXPECT_TRUE(host.stoppedByUser);
    EXPECT_EQ(host.currentSong(), 2);
}

// --- Next and Previous without Shuffle ---

struct StepCase
{
    const char *name;
    int songs;
    int16_t current;
    bool repeat;
    int16_t expectCurrent;
    bool expectPlayed;        // MediaPlay issued
    bool expectStopFlag;      // bStoppedByUser afterwards (starts false: a song was playing)
};

// GoogleTest finds this function through the namespace of StepCase, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const StepCase &c, std::ostream *os) { *os << c.name; }

// A class of its own for each direction gives Next and Previous separate value lists, though both
// use StepCase.
class NextInOrder : public TransportTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(NextInOrder, FollowsTheListAndRepeat)
{
    const StepCase &c = GetParam();
    host.addSongs(c.songs);
    // This moves the number without opening a file, so the engine's call list is still empty at
    // the click and needs no clearing.
    host.order.makeCurrent(c.current);
    host.setRepeat(c.repeat);
    host.stoppedByUser = false;

    transport.imgNext_Click();

    EXPECT_EQ(host.currentSong(), c.expectCurrent);
    // A file is opened in each case, even when playback ends. From row 3 of 3 without Repeat, Next
    // opens song 1, sends no MediaPlay and sets the stop flag.
    QStringList expected = opened(FakeTransportHost::pathOf(c.expectCurrent));
    if (c.expectPlayed)
        expected << "MediaPlay";
    EXPECT_EQ(engine.calls(), expected);
    EXPECT_EQ(host.stoppedByUser, c.expectStopFlag);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// within the list and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Transport, NextInOrder,
    ::testing::Values(StepCase{"first_to_second", 3, 1, false, 2, true, false},
                      StepCase{"middle_to_next", 3, 2, true, 3, true, false},
                      StepCase{"last_with_repeat_wraps", 3, 3, true, 1, true, false},
                      StepCase{"last_without_repeat_opens_first_and_stops", 3, 3, false, 1, false, true},
                      StepCase{"single_with_repeat_replays", 1, 1, true, 1, true, false},
                      StepCase{"single_without_repeat_stops", 1, 1, false, 1, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

class PreviousInOrder : public TransportTest, public ::testing::WithParamInterface<StepCase> {};

// Repeat has no say here: from row 1 of 3 the step goes to row 3 with it on or off, and the song
// is played each time, never just opened.
TEST_P(PreviousInOrder, StepsBackAndAlwaysWraps)
{
    const StepCase &c = GetParam();
    host.addSongs(c.songs);
    host.order.makeCurrent(c.current);
    host.setRepeat(c.repeat);
    host.stoppedByUser = false;

    transport.imgPrev_Click();

    EXPECT_EQ(host.currentSong(), c.expectCurrent);
    EXPECT_EQ(engine.calls(), played(FakeTransportHost::pathOf(c.expectCurrent)));
    EXPECT_EQ(host.stoppedByUser, c.expectStopFlag);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, PreviousInOrder,
    ::testing::Values(StepCase{"first_wraps_without_repeat", 3, 1, false, 3, true, false},
                      StepCase{"first_wraps_with_repeat", 3, 1, true, 3, true, false},
                      StepCase{"last_to_middle", 3, 3, false, 2, true, false},
                      StepCase{"second_to_first", 3, 2, false, 1, true, false},
                      StepCase{"single_replays", 1, 1, false, 1, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TransportTest, EmptyListNextAndPreviousChangeNothingButReplayAnOpenFile)
{
    host.addSongs(2);
    startAt(2);
    host.clearRows(); // the list was cleared while song 2 stayed open

    for (bool shuffle : {false, true}) {
        host.setShuffle(shuffle);
        for (auto click : {&Transport::imgNext_Click, &Transport::imgPrev_Click}) {
            engine.clearCalls();
            // A marker text: any attempt to show a song would overwrite it, while the replay of
            // the open file leaves it alone.
            host.label1 = "unchanged";
            (transport.*click)();
            EXPECT_EQ(engine.calls(), QStringList{"MediaPlay"});
            EXPECT_EQ(host.currentSong(), 2);
            EXPECT_EQ(host.label1, "unchanged");
        }
    }
}

TEST_F(TransportTest, EmptyListWithNothingOpenStaysSilent)
{
    for (bool shuffle : {false, true}) {
        host.setShuffle(shuffle);
        transport.imgNext_Click();
        transport.imgPrev_Click();
        transport.imgPlay_Click();
    }
    EXPECT_TRUE(engine.calls().isEmpty());
    // 1 is the number the host starts with, even though the list has no row 1.
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_TRUE(host.stoppedByUser);
}

// Three rows remain while the current number stays 5. Next wraps from the exact last row, but not
// from a number already beyond the list.
TEST_F(TransportTest, NextAfterTheListShrankBelowTheCurrentSongReplaysTheOpenFile)
{
    host.addSongs(5);
    startAt(5);
    host.removeRow(5);
    host.removeRow(4);
    transport.imgNext_Click();   // 6 is past the list: the open file plays again
    EXPECT_EQ(engine.calls(), QStringList{"MediaPlay"});
    EXPECT_EQ(host.currentSong(), 5);
}

// --- Shuffle ---

TEST_F(TransportTest, ShuffleNextWithTwoSongsAlwaysTakesTheOtherOne)
{
    host.addSongs(2);
    host.setShuffle(true);
    transport.PlaySong(1);
    for (int i = 0; i < 200; ++i) {
        const int before = host.currentSong();
        transport.imgNext_Click();
        // 3 - before swaps the two rows: 1 gives 2 and 2 gives 1. Over 200 picks, a draw that
        // could repeat the current song would almost surely be caught.
        ASSERT_EQ(host.currentSong(), 3 - before) << "pick " << i;
        ASSERT_EQ(engine.MediaState(), MediaEngine::Playing);
    }
}

TEST_F(TransportTest, ShuffleNextNeverRepeatsTheCurrentSongAndReachesEveryOther)
{
    host.addSongs(7);
    host.setShuffle(true);
    transport.PlaySong(4);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int before = host.currentSong();
        engine.clearCalls();
        transport.imgNext_Click();
        const int now = host.currentSong();
        ASSERT_NE(now, before) << "pick " << i;
        ASSERT_GE(now, 1);
        ASSERT_LE(now, 7);
        ASSERT_EQ(engine.calls(), played(FakeTransportHost::pathOf(now)));
        seen.insert(now);
    }
    // Row 4 counts only if it is picked again after being left, because the start is not put into
    // the set.
    EXPECT_EQ(seen.size(), 7u);
}

// With one row there is no other song to take, so the rule against repeating gives way and the
// same file is opened and played again.
TEST_F(TransportTest, ShuffleWithOneSongPlaysItAgain)
{
    host.addSongs(1);
    host.setShuffle(true);
    for (auto click : {&Transport::imgNext_Click, &Transport::imgPrev_Click}) {
        engine.clearCalls();
        (transport.*click)();
        EXPECT_EQ(engine.calls(), played(FakeTransportHost::pathOf(1)));
    }
}

// Previous under Shuffle does not leave out the current song, unlike Next. The test therefore
// demands at least one repeat in 600 picks, as well as every row being reached.
TEST_F(TransportTest, ShufflePreviousMayPickTheCurrentSongAndStaysInRange)
{
    host.addSongs(3);
    host.setShuffle(true);
    host.setRepeat(false);
    transport.PlaySong(2);
    int same = 0;
    std::set<int> seen;
    for (int i = 0; i < 600; ++i) {
        const int before = host.currentSong();
        transport.imgPrev_Click();
        ASSERT_GE(host.currentSong(), 1);
        ASSERT_LE(host.currentSong(), 3);
        same += host.currentSong() == before;
        seen.insert(host.currentSong());
    }
    EXPECT_GT(same, 0);
    EXPECT_EQ(seen.size(), 3u);
}

// Draws that the generator gives from wherever it stands now.
std::vector<int> draws(int count)
{
    // Each call moves the generator on by count draws. The wide range of 30000 makes it very
    // unlikely that two different sequences agree by chance.
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(RandomIndex(30000));
    return out;
}

TEST_F(TransportTest, OnlyTheShufflePicksReseedTheGenerator)
{
    host.addSongs(5);
    ResetRandomGenerator();
    const std::vector<int> fixed = draws(40);

    // In order, the transport leaves the generator at its fixed start.
    ResetRandomGenerator();
    // If one of these clicks drew even a single number, the 40 draws that follow would be shifted
    // and no longer equal the fixed ones.
    transport.imgNext_Click();
    transport.imgPrev_Click();
    transport.imgPlay_Click();
    EXPECT_EQ(draws(40), fixed);

    // A shuffle pick reseeds from the clock: what follows is not the fixed sequence at any offset.
    host.setShuffle(true);
    ResetRandomGenerator();
    transport.imgNext_Click();
    const std::vector<int> after = draws(20);
    // With 40 fixed draws and 20 later ones, offsets 0 to 20 are tried. A pick that used up a few
    // numbers without reseeding would match at one of them.
    for (size_t offset = 0; offset + after.size() <= fixed.size(); ++offset)
        EXPECT_FALSE(std::equal(after.begin(), after.end(), fixed.begin() + long(offset))) << offset;
    // Puts the generator back to its fixed start, so that tests run later in the same process do
    // not inherit a clock-based seed.
    ResetRandomGenerator();
}

// --- state pictures ---

TEST_F(TransportTest, StatePicturesFollowTheEngineState)
{
    struct Case { int state; int stop, play, pause; };
    const Case cases[] = {{MediaEngine::Stopped, 17, 10, 7},
                          {MediaEngine::Paused, 16, 11, 8},
                          {MediaEngine::Playing, 16, 11, 7},
                          {MediaEngine::NoFile, 17, 10, 7}};
    for (const Case &c : cases) {
        host.pictureStop = host.picturePlay = host.picturePause = -1;
        // The engine first goes to a different state, so that the next line is a real change:
        // Stopped is reached from Playing, and the others from Stopped.
        engine.scriptState(c.state == MediaEngine::Stopped ? MediaEngine::Playing : MediaEngine::Stopped);
        engine.scriptState(c.state);   // the engine's notice reaches the transport by itself
        EXPECT_EQ(host.pictureStop, c.stop) << "state " << c.state;
        EXPECT_EQ(host.picturePlay, c.play) << "state " << c.state;
        EXPECT_EQ(host.picturePause, c.pause) << "state " << c.state;
    }
}

TEST_F(TransportTest, UnknownStatesLeaveThePicturesAlone)
{
    // For these values StatePicturesFor gives an empty optional, and the handler must then write
    // none of the three pictures.
    for (int state : {3, 4, 5, 7, -1, 10}) {
        host.pictureStop = host.picturePlay = host.picturePause = -1;
        engine.scriptState(state);
        EXPECT_EQ(host.pictureStop, -1) << state;
        EXPECT_EQ(host.picturePlay, -1) << state;
        EXPECT_EQ(host.picturePause, -1) << state;
        EXPECT_FALSE(StatePicturesFor(state).has_value());
        // Returning to Stopped makes the next value a change again. The pictures this brings are
        // wiped by the markers at the top of the loop.
        engine.scriptState(MediaEngine::Stopped);
    }
}

TEST_F(TransportTest, TheHandlerReadsTheStateNotTheNotice)
{
    // The notice's values are ignored: the state the engine reports when asked counts.
    host.addSongs(1);
    transport.PlaySong(1);
    host.pictureStop = host.picturePlay = host.picturePause = -1;
    // The notice carries both Playing and Stopped while the engine itself is still playing.
    // Pictures 16, 11 and 7 show that the handler asked the engine.
    Q_EMIT engine.MediaStateChanged(MediaEngine::Playing, MediaEngine::Stopped);
    EXPECT_EQ(host.picturePlay, 11);
    EXPECT_EQ(host.pictureStop, 16);
    EXPECT_EQ(host.picturePause, 7);
}

TEST_F(TransportTest, ButtonsBringTheirStatePictures)
{
    host.addSongs(2);
    transport.PlaySong(1);
    EXPECT_EQ(host.picturePlay, 11);
    transport.imgPause_Click();
    EXPECT_EQ(host.picturePause, 8);
    // A second click on Pause sends MediaPlay, because the engine is no longer playing, and the
    // pause picture goes back from 8 to 7.
    transport.imgPause_Click();
    EXPECT_EQ(host.picturePause, 7);
    transport.imgStop_Click();
    EXPECT_EQ(host.pictureStop, 17);
    EXPECT_EQ(host.picturePlay, 10);
}

// --- volume, balance, seeking ---

TEST_F(TransportTest, VolumeAndBalanceReachTheEngineOnlyFromTheSliders)
{
    host.addSongs(3);
    transport.PlaySong(1);
    transport.imgNext_Click();
    transport.imgPause_Click();
    transport.imgStop_Click();
    for (const QString &call : engine.calls())
        EXPECT_FALSE(call.startsWith("MediaVolume") || call.startsWith("MediaBalance")) << call.toStdString();
    EXPECT_EQ(engine.MediaVolume(), 0);
    EXPECT_EQ(engine.MediaBalance(), 0);

    struct Case { int volume, balance; };
    // The values must arrive unchanged, without scaling or a change of sign; -1234 and 17 would
    // expose rounding to coarser steps.
    for (const Case &c : {Case{-3000, -3000}, Case{0, 3000}, Case{-1234, 0}, Case{-1, 17}}) {
        engine.clearCalls();
        transport.Slider1_Scroll(c.volume);
        transport.Slider2_Scroll(c.balance);
        EXPECT_EQ(engine.calls(), (QStringList{QString("MediaVolume %1").arg(c.volume),
                                               QString("MediaBalance %1").arg(c.balance)}));
        EXPECT_EQ(engine.MediaVolume(), c.volume);
        EXPECT_EQ(engine.MediaBalance(), c.balance);
    }
}

TEST_F(TransportTest, MovedSeeksToThePercentOfTheLength)
{
    struct Case { double duration; int percent; double position; };
    // The seek uses the exact length, not the rounded maximum of the seek bar: 37 percent of 227.4
    // is 84.138, whereas 37 percent of 227 would be 83.99. A length of 0 still sends one seek, to
    // 0.
    const Case cases[] = {{200.0, 0, 0.0},   {200.0, 50, 100.0},  {200.0, 100, 200.0},
                          {227.4, 37, 84.138}, {227.4, 1, 2.274}, {0.0, 60, 0.0}};
    host.addSongs(1);
    for (const Case &c : cases) {
        engine.setDurationFor(FakeTransportHost::pathOf(1), c.duration);
        startAt(1);
        host.percent = c.percent;
        transport.KelSlider1_Moved();
        // This has to be an ASSERT: it leaves the test before front() is called on an empty list.
        ASSERT_EQ(engine.calls().size(), 1);
        EXPECT_TRUE(engine.calls().front().startsWith("MediaPosition "));
        EXPECT_NEAR(engine.MediaPosition(), c.position, 1e-9) << c.duration << " at " << c.percent << "%";
    }
}

TEST_F(TransportTest, MovedWhilePausedOnlySeeks)
{
    host.addSongs(1);
    transport.PlaySong(1);
    transport.imgPause_Click();
    // Clearing after the pause means that a MediaPlay sent by the knob would show up in the list
    // below. 25 percent of the default 200 gives the 50.
    engine.clearCalls();
    host.percent = 25;
    transport.KelSlider1_Moved();
    EXPECT_EQ(engine.calls(), QStringList{"MediaPosition 50"});
    EXPECT_EQ(engine.MediaState(), MediaEngine::Paused);
}

} // namespace
