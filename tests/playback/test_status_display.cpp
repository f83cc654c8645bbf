// The status timer driven tick by tick: the status label, the seek knob, the scrolling caption and
// the advance at the end of a song, with the scripted engine and a window stand-in.
#include "tests/support/FakeMediaEngine.h"
#include "player/playback/FormatTime.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QString kStopped = QStringLiteral("Stopped                 ");
const QString kPaused = QStringLiteral("Paused                  ");
const QString kPlaying = QStringLiteral("Playing                 ");
const QString kNoFile = QStringLiteral("No file selected        ");

TEST(FormatTime, WholeMinutesAndTwoDigitSeconds)
{
    struct Case { double seconds; const char *text; };
    // The fraction is cut off, not rounded, so 59.9 stays at 0:59. The sign is dropped (-5 gives
    // 0:05), and minutes run on past the hour: 36000 gives 600:00.
    const Case cases[] = {{0, "0:00"},      {5, "0:05"},       {59.9, "0:59"},     {60, "1:00"},
                          {75.5, "1:15"},   {600, "10:00"},    {3599, "59:59"},    {3600, "60:00"},
                          {-5, "0:05"},     {-0.5, "0:00"},    {65, "1:05"},       {227.4, "3:47"},
                          {9.999, "0:09"},  {610, "10:10"},    {36000, "600:00"}};
    for (const Case &c : cases)
        EXPECT_EQ(FormatTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(FormatTime, ValuesNoSongHasStayReadable)
{
    EXPECT_EQ(FormatTime(std::numeric_limits<double>::quiet_NaN()), "0:00");
    // Saturates at the 32-bit whole-second count rather than wrapping.
    EXPECT_EQ(FormatTime(std::numeric_limits<double>::infinity()), "35791394:07");
    // 2147483647 seconds are 35791394 minutes and 7 seconds. A huge negative value must give the
    // same text; taking the lowest 32-bit value, -2147483648, and dropping its sign would end in
    // :08.
    EXPECT_EQ(FormatTime(-1e300), "35791394:07");
}

TEST(StatusWord, OneWordPerStatePaddedTo24)
{
    // The padding belongs to the word, because the label appends the times straight after it with
    // no separator of its own.
    EXPECT_EQ(StatusWord(MediaEngine::Stopped), kStopped);
    EXPECT_EQ(StatusWord(MediaEngine::Paused), kPaused);
    EXPECT_EQ(StatusWord(MediaEngine::Playing), kPlaying);
    EXPECT_EQ(StatusWord(MediaEngine::NoFile), kNoFile);
    for (int state : {0, 1, 2, 6})
        EXPECT_EQ(StatusWord(state).size(), 24) << state;
    // An unknown state gives an empty string, without padding, so a label built from it begins
    // with the times.
    for (int state : {-1, 3, 4, 5, 7, 99})
        EXPECT_TRUE(StatusWord(state).isEmpty()) << state;
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour)
{
    struct Case { double x, r; };
    // An exact half goes to the even side, so 179.5 and 180.5 both give 180. For -0.5 a result of
    // -0.0 passes as well, since it compares equal to 0.
    for (const Case &c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{179.5, 180}, Case{180.5, 180},
                          Case{179.4, 179}, Case{-0.5, 0}, Case{-1.5, -2}, Case{3.51, 4}})
        EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
    // C++ leaves the conversion of NaN or an out-of-range double to an integer undefined, so these
    // inputs need defined results: the nearer 32-bit limit, and 0 for NaN.
    EXPECT_EQ(RoundToInt32(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundToInt32(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundToInt32(std::nan("")), 0);
}

TEST(RotateCaption, MovesTheFirstCharacterToTheEnd)
{
    struct Case { QString in, out; };
    // A single character and an empty string come back as they were. A character outside the basic
    // plane takes two QString code units, and moving just the first would split the pair.
    const Case cases[] = {{"abc", "bca"}, {"ab", "ba"}, {"a", "a"}, {"", ""},
                          {"Q - [x-y]  ", " - [x-y]  Q"},
                          // A character outside the basic plane moves whole.
                          {QString::fromUtf8("\xF0\x9F\x8E\xB5 la"), QString::fromUtf8(" la\xF0\x9F\x8E\xB5")},
                          {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("t\xC3\xA9\xC3\xA9")}};
    for (const Case &c : cases)
        EXPECT_EQ(RotateCaption(c.in), c.out) << c.in.toStdString();
}

class StatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three songs give a first, a middle and a last row. A length of 227.4 prints as 3:47 and
        // has 227 whole seconds.
        host.addSongs(3);
        engine.setDefaultDuration(227.4);
    }

    // Plays row `row`, leaves the engine at `position`, forgets the commands so far.
    void playAt(int row, double position)
    {
        transport.PlaySong(row);
        engine.scriptPosition(position);
        engine.clearCalls();
        host.seekValueWrites = 0; // the open put the knob at the start; the ticks' writes are counted
    }

    FakeMediaEngine engine;
    FakeTransportHost host;
    Transport transport{engine, host, host.order};
    StatusDisplay display{engine, host, transport};
};

TEST_F(StatusTest, PlayingShowsPositionAndLengthAndMovesTheKnob)
{
    playAt(1, 65.0);
    display.Timer1_Timer();
    EXPECT_EQ(host.label2, kPlaying + "1:05/3:47");
    // playAt does not reset this counter, so a count of 1 also shows that starting the song wrote
    // no knob value.
    EXPECT_EQ(host.seekValueWrites, 1);
    EXPECT_FLOAT_EQ(host.seekValue, 65.0f);
    EXPECT_TRUE(engine.calls().isEmpty());   // nothing is commanded while a song runs
}

TEST_F(StatusTest, PausedShowsTheRealTimesAndLeavesTheKnob)
{
    playAt(1, 65.0);
    transport.imgPause_Click();
    // Drops the MediaPause sent by the click, so the list shows the tick alone.
    engine.clearCalls();
    display.Timer1_Timer();
    EXPECT_EQ(host.label2, kPaused + "1:05/3:47");
    EXPECT_EQ(host.seekValueWrites, 0);
    EXPECT_TRUE(engine.calls().isEmpty());
}

TEST_F(StatusTest, StoppedByTheUserShowsZerosAndDoesNotAdvance)
{
    playAt(2, 65.0);
    host.setSeekValue(65.0f);
    transport.imgStop_Click();
    EXPECT_FLOAT_EQ(host.seekValue, 0.0f); // the knob goes back to the start with the song
    engine.clearCalls();
    host.seekValueWrites = 0;
    for (int i = 0; i < 5; ++i)
        display.Timer1_Timer();
    EXPECT_EQ(host.label2, kStopped + "0:00/0:00");
    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_EQ(host.seekValueWrites, 0);
}

TEST_F(StatusTest, NoFileAndUnknownStates)
{
    display.Timer1_Timer();   // nothing opened yet
    EXPECT_EQ(host.label2, kNoFile + "0:00/0:00");

    playAt(1, 65.0);
    // The song is still open, so its real times stay on the label; the word and the knob write are
    // what fall away.
    engine.scriptState(3);
    display.Timer1_Timer();
    EXPECT_EQ(host.label2, "1:05/3:47");   // no word for a state the player does not know
    EXPECT_EQ(host.seekValueWrites, 0);
}

TEST_F(StatusTest, ASongEndsWhenTheEngineReportsItsEndNotWhenThePositionNearsTheLength)
{
    // The rounded place reaching the whole seconds of the length is no end: only the engine's own
    // stop at the end of the stream is, and never a pause however near the end.
    struct Case { double duration, position; int state; bool advances; };
    const Case cases[] = {{180.3, 179.4, MediaEngine::Playing, false}, {180.3, 179.5, MediaEngine::Playing, false},
                          {180.3, 179.9, MediaEngine::Playing, false}, {180.3, 180.3, MediaEngine::Playing, false},
                          {180.3, 120.0, MediaEngine::Playing, false}, {180.3, 179.5, MediaEngine::Paused, false},
                          {180.3, 180.3, MediaEngine::Paused, false},  {180.7, 179.5, MediaEngine::Playing, false},
                          {3.0, 2.6, MediaEngine::Paused, false},
                          // The engine stopped by itself: the end, wherever it reports the place.
                          {180.3, 180.3, MediaEngine::Stopped, true},  {180.3, 179.4, MediaEngine::Stopped, true},
                          {3.0, 3.0, MediaEngine::Stopped, true}};
    for (const Case &c : cases) {
        engine.setDefaultDuration(c.duration);
        playAt(1, c.position);
        if (c.state == MediaEngine::Paused)
            transport.imgPause_Click();
        if (c.state == MediaEngine::Stopped)
            engine.scriptState(MediaEngine::Stopped);
        engine.clearCalls();
        for (int tick = 0; tick < 4; ++tick)
            display.Timer1_Timer();
        if (c.advances) {
            EXPECT_EQ(host.currentSong(), 2) << c.position << " of " << c.duration << " state " << c.state;
            EXPECT_EQ(engine.calls(), (QStringList{"MediaFile " + FakeTransportHost::pathOf(2), "MediaPlay"}));
        } else {
            EXPECT_EQ(host.currentSong(), 1) << c.position << " of " << c.duration << " state " << c.state;
            EXPECT_TRUE(engine.calls().isEmpty()) << c.position;
            EXPECT_EQ(engine.MediaState(), c.state) << c.position;
        }
    }
}

TEST_F(StatusTest, AnEngineThatStoppedByItselfAdvancesAndTheLabelShowsTheNewSong)
{
    engine.setDurationFor(FakeTransportHost::pathOf(2), 180.0);
    playAt(1, 100.0);
    engine.scriptState(MediaEngine::Stopped);   // end of file, not the user's stop

    display.Timer1_Timer();

    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    // The word was taken before the advance; the times are the new song's.
    EXPECT_EQ(host.label2, kStopped + "0:00/3:00");
    EXPECT_FALSE(host.stoppedByUser);
}

TEST_F(StatusTest, AListPlaysThroughByItselfAndStopsAfterTheLastSong)
{
    const double lengths[] = {3.2, 5.0, 4.6};
    for (int row = 1; row <= 3; ++row)
        engine.setDurationFor(FakeTransportHost::pathOf(row), lengths[row - 1]);
    transport.PlaySong(1);

    // Half a second a tick, the engine following the clock and stopping at the end of the file.
    QStringList opened;
    for (int tick = 0; tick < 60; ++tick) {
        if (engine.MediaState() == MediaEngine::Playing) {
            engine.scriptPosition(engine.MediaPosition() + 0.5);
            if (engine.MediaPosition() >= engine.MediaDuration())
                engine.scriptEnd();
        }
        const QString before = engine.MediaFile();
        display.Timer1_Timer();
        if (engine.MediaFile() != before)
            opened << engine.MediaFile();
    }
    EXPECT_EQ(opened, (QStringList{FakeTransportHost::pathOf(2), FakeTransportHost::pathOf(3),
                                   FakeTransportHost::pathOf(1)}));
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);   // song 1 shown, not played
    EXPECT_TRUE(host.stoppedByUser);
    EXPECT_EQ(host.label2, kStopped + "0:00/0:00");
}

TEST_F(StatusTest, WithRepeatTheListGoesRoundAgain)
{
    host.setRepeat(true);
    engine.setDefaultDuration(2.0);
    transport.PlaySong(1);
    QList<int> order;
    for (int tick = 0; tick < 40; ++tick) {
        engine.scriptPosition(engine.MediaPosition() + 0.5);
        if (engine.MediaPosition() >= engine.MediaDuration())
            engine.scriptEnd();
        const int before = host.currentSong();
        display.Timer1_Timer();
        if (host.currentSong() != before)
            order << host.currentSong();
    }
    ASSERT_GE(order.size(), 7);
    EXPECT_EQ(order.mid(0, 7), (QList<int>{2, 3, 1, 2, 3, 1, 2}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
}

TEST_F(StatusTest, SeekingToTheRightEndEndsTheSongWhenTheEngineReachesTheEnd)
{
    playAt(1, 10.0);
    host.percent = 100;
    transport.KelSlider1_Moved();
    EXPECT_DOUBLE_EQ(engine.MediaPosition(), 227.4);
    display.Timer1_Timer();
    EXPECT_EQ(host.currentSong(), 1);   // the engine is still playing what is left
    engine.scriptEnd();
    display.Timer1_Timer();
    EXPECT_EQ(host.currentSong(), 2);

    host.percent = 0;
    transport.KelSlider1_Moved();
    EXPECT_EQ(engine.MediaPosition(), 0.0);
    display.Timer1_Timer();
    EXPECT_EQ(host.currentSong(), 2);
}

TEST_F(StatusTest, EveryPlayingTickWritesThePositionToTheKnobWhateverTheRange)
{
    // The seek bar itself ignores a value outside its range or in an empty one (a song shorter than
    // half a second has Max 0), so the timer writes it on every playing tick.
    struct Case { double duration, position; int32_t max; };
    const Case cases[] = {{0.4, 0.0, 0}, {0.4, 0.2, 0}, {0.6, 0.2, 1}, {227.4, 65.0, 227}, {180.3, 180.2, 180}};
    host.setRepeat(true);
    for (const Case &c : cases) {
        engine.setDefaultDuration(c.duration);
        transport.PlaySong(1);
        ASSERT_EQ(host.seekMax, c.max) << c.duration;
        engine.scriptPosition(c.position);
        host.seekValueWrites = 0;
        host.seekValue = -1;
        display.Timer1_Timer();
        EXPECT_EQ(host.seekValueWrites, 1) << c.position << " of " << c.duration;
        EXPECT_FLOAT_EQ(host.seekValue, float(c.position)) << c.position << " of " << c.duration;
    }
}

TEST_F(StatusTest, NoFileOpenDoesNotStartAListThatWasJustFilled)
{
    // Start-up without a playlist: nothing open, the stop flag still set. Songs arrive.
    for (int i = 0; i < 4; ++i)
        display.Timer1_Timer();
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_EQ(host.label2, kNoFile + "0:00/0:00");
}

TEST_F(StatusTest, ASongThatCannotBeOpenedIsSkippedAtTheNextTick)
{
    // Asked to play, a song that will not open still counts as started: the next end-of-song test
    // moves on. After a stop by the user that is the next tick; after the end of the song before,
    // it is the same tick's end-of-song test, which reads the engine afresh once it has moved on.
    struct Case { const char *how; bool byTheEnd; };
    const Case cases[] = {{"by the end of the song before", true}, {"by the user after a stop", false}};
    engine.setUnplayable(FakeTransportHost::pathOf(2));
    for (const Case &c : cases) {
        playAt(1, 227.0);
        if (c.byTheEnd) {
            engine.scriptEnd();
        } else {
            transport.imgStop_Click();
            transport.PlaySong(2);
            EXPECT_EQ(host.currentSong(), 2) << c.how;
            EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile) << c.how;
            EXPECT_FALSE(host.stoppedByUser) << c.how;
        }
        engine.clearCalls();
        display.Timer1_Timer();
        EXPECT_EQ(host.currentSong(), 3) << c.how;
        EXPECT_EQ(engine.MediaState(), MediaEngine::Playing) << c.how;
        EXPECT_FALSE(host.rows[1].unplayable.isEmpty()) << c.how;
        const QStringList through2 = {"MediaFile " + FakeTransportHost::pathOf(2), "MediaPlay",
                                      "MediaFile " + FakeTransportHost::pathOf(3), "MediaPlay"};
        const QStringList from3 = {"MediaFile " + FakeTransportHost::pathOf(3), "MediaPlay"};
        EXPECT_EQ(engine.calls(), c.byTheEnd ? through2 : from3) << c.how;
    }
}

TEST_F(StatusTest, TheCaptionRunsLeftOneCharacterPerTick)
{
    host.titleScrolls = true;
    host.rows = {{"T", "A", "/music/t.mp3"}};
    host.playerTitle = "Q";
    transport.ShowCurrentSong(1);
    ASSERT_EQ(host.formTitle, "Q - [T-A]  ");

    const char *expected[] = {" - [T-A]  Q", "- [T-A]  Q ", " [T-A]  Q -"};
    for (const char *text : expected) {
        display.Timer1_Timer();
        EXPECT_EQ(host.formTitle, text);
        EXPECT_EQ(host.caption, text);
    }
    for (int i = 3; i < 11; ++i)
        display.Timer1_Timer();
    EXPECT_EQ(host.formTitle, "Q - [T-A]  ");   // a full turn
}

TEST_F(StatusTest, ShortAndEmptyCaptionsAreStillWrittenWhileScrolling)
{
    host.titleScrolls = true;
    for (const char *text : {"x", ""}) {
        host.formTitle = text;
        host.caption = "old";
        const int writes = host.captionWrites;
        display.Timer1_Timer();
        display.Timer1_Timer();
        EXPECT_EQ(host.formTitle, text);
        EXPECT_EQ(host.caption, text);
        EXPECT_EQ(host.captionWrites, writes + 2);
    }
}

TEST_F(StatusTest, WithoutScrollingTheCaptionIsLeftAlone)
{
    host.titleScrolls = false;
    transport.ShowCurrentSong(1);
    const QString title = host.formTitle;
    const int writes = host.captionWrites;
    for (int i = 0; i < 3; ++i)
        display.Timer1_Timer();
    EXPECT_EQ(host.formTitle, title);
    EXPECT_EQ(host.captionWrites, writes);
}

} // namespace
