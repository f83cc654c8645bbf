// The play order: the rule of which song comes next (Next, a song's end, Previous) with Repeat and
// Shuffle, the current song's number and its mark through removals, sorts, rebuilds and clears, and
// the choice of the song to follow without a gap, on its own and under a real playlist.
#include "player/playlist/PlayOrder.h"
#include "tests/playlist/PlaylistTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <set>

namespace {

// One row of the rule table: the state given to a fresh PlayOrder and the two picks expected from
// it.
struct RuleCase
{
    const char *what;
    int count;      // rows in the list
    int current;    // the current song's number
    bool repeat;
    // 0 means the list ends. The pick is not held to the list: 3 rows with song 5 current gives 6,
    // so a caller has to compare it with the row count.
    int next;       // NextPick
    // Before song 1 comes the row numbered by the count, with or without Repeat, so 5 rows give 5
    // and an empty list gives 0.
    int previous;   // PreviousPick
};

TEST(PlayOrderRule, NextAndPreviousWithoutShuffle)
{
    // Only a current number equal to the count ends or wraps the list. With 5 rows at song 5, Next
    // is 0, or 1 with Repeat; with no rows at song 2 it is 3 either way.
    const RuleCase cases[] = {
        {"the middle", 5, 3, false, 4, 2},
        {"the middle with Repeat", 5, 3, true, 4, 2},
        {"the first: Previous wraps whatever Repeat says", 5, 1, false, 2, 5},
        {"the first with Repeat", 5, 1, true, 2, 5},
        {"the last: the list ends", 5, 5, false, 0, 4},
        {"the last with Repeat: the first again", 5, 5, true, 1, 4},
        {"one song", 1, 1, false, 0, 1},
        {"one song with Repeat", 1, 1, true, 1, 1},
        {"the current row removed from the end: past the list", 3, 5, false, 6, 4},
        {"the list cleared", 0, 2, false, 3, 1},
        {"the list cleared with Repeat", 0, 2, true, 3, 1},
        {"the list cleared at song 1", 0, 1, false, 2, 0},
    };
    for (const RuleCase &c : cases) {
        PlayOrder order;
        order.makeCurrent(int16_t(c.current));
        order.setRepeatState(c.repeat ? 1 : 0);
        // Both picks come from the same object, which also shows that asking moves nothing: in the
        // middle case Previous would be 3, not 2, had NextPick made song 4 current.
        EXPECT_EQ(order.NextPick(c.count), c.next) << c.what;
        EXPECT_EQ(order.PreviousPick(c.count), c.previous) << c.what;
    }
}

TEST(PlayOrderRule, AGreyedBoxCountsAsOffAndIsKeptAsGrey)
{
    PlayOrder order;
    order.makeCurrent(3);
    order.setRepeatState(2);
    order.setShuffleState(2);
    EXPECT_EQ(order.RepeatState(), 2);
    EXPECT_EQ(order.ShuffleState(), 2);
    EXPECT_FALSE(order.Repeat());
    EXPECT_FALSE(order.Shuffle());
    // Were grey taken as on, Repeat would give 1 here and Shuffle would give 1 or 2.
    EXPECT_EQ(order.NextPick(3), 0);   // the end of the list, no wrap and no draw
    order.setRepeatState(7);           // no such state: off
    EXPECT_EQ(order.RepeatState(), 0);
}

TEST(PlayOrderRule, ShuffleNextIsNeverTheSongOnAndPreviousMayBe)
{
    struct Case { int count; int current; };
    // Two rows leave a single candidate for Next, and song 5 of 5 with Repeat off shows that a
    // shuffled list has no end: 0 is never drawn.
    for (const Case c : {Case{2, 1}, Case{2, 2}, Case{3, 2}, Case{5, 5}}) {
        PlayOrder order;
        order.setShuffleState(1);
        order.setRepeatState(0);   // Repeat plays no part with Shuffle on
        order.makeCurrent(int16_t(c.current));
        std::set<int> next, previous;
        // The picks are random, so they are gathered until a missing number is all but impossible:
        // with even draws, one of five rows stays out of 200 draws with a chance of about 4 in
        // 10^20.
        for (int i = 0; i < 200; ++i) {
            next.insert(order.NextPick(c.count));
            previous.insert(order.PreviousPick(c.count));
        }
        std::set<int> others, all;
        for (int k = 1; k <= c.count; ++k) {
            all.insert(k);
            if (k != c.current)
                others.insert(k);
        }
        // Comparing whole sets fails on a number that never came up as well as on one that should
        // not have.
        EXPECT_EQ(next, others) << c.count << " rows at " << c.current;
        EXPECT_EQ(previous, all) << c.count << " rows at " << c.current;
    }
    // A list shorter than two: song 1, whatever is current.
    PlayOrder order;
    order.setShuffleState(1);
    order.makeCurrent(4);
    // With no rows the pick is still 1, a row that does not exist, so a pick alone does not prove
    // there is a song to play.
    for (int count : {0, 1}) {
        EXPECT_EQ(order.NextPick(count), 1) << count;
        EXPECT_EQ(order.PreviousPick(count), 1) << count;
    }
}

TEST(PlayOrderRule, RepeatAndShuffleSayWhenTheyChangeAndOnlyThen)
{
    PlayOrder order;
    QSignalSpy changed(&order, &PlayOrder::Changed);
    QSignalSpy due(&order, &PlayOrder::ChoiceDue);
    order.setRepeatState(1);
    order.setRepeatState(1);
    order.setShuffleState(2);
    order.setShuffleState(0);
    order.setShuffleState(0);
    // Five calls, three changes: Repeat 0 to 1, Shuffle 0 to 2 and Shuffle 2 to 0. Going grey
    // counts although Shuffle() stays false, because the stored state is what is compared.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(due.count(), 3);
}

// ---- the current song and its mark ----

struct MarkCase
{
    const char *what;
    void (*change)(Playlist &);
    int markAfter;      // the bold row afterwards; 0: none
    QString songMarked; // its path
};

// The number in a path is the row the song was first added at, so a path still tells which song it
// is after rows move.
QString pathOf(int n)
{
    return QStringLiteral("/m/%1.mp3").arg(n);
}

TEST(PlayOrderMark, TheNumberStaysWhileTheMarkKeepsToItsRow)
{
    // Six rows with song 4 current. Removing 1, 3 and 5 leaves songs 2, 4, 6, so the mark lands on
    // row 2. Sorting by title turns the list into 6, 5, 4, 3, 2, 1, so the mark stays on row 4 and
    // now covers song 3.
    const MarkCase cases[] = {
        {"rows above removed: the mark moves up with its song", [](Playlist &p) { p.model().RemoveSongs({1, 2}); }, 2,
         pathOf(4)},
        {"rows below removed", [](Playlist &p) { p.model().RemoveSongs({5, 6}); }, 4, pathOf(4)},
        {"rows on both sides removed in runs", [](Playlist &p) { p.model().RemoveSongs({1, 3, 5}); }, 2, pathOf(4)},
        {"the current row removed", [](Playlist &p) { p.model().RemoveSongs({3, 4}); }, 0, {}},
        {"sorted in place: the mark keeps its position", [](Playlist &p) { p.SortByTitle(); }, 4, pathOf(3)},
        {"rebuilt by file name", [](Playlist &p) { p.SortByFilename(); }, 0, {}},
        {"cleared", [](Playlist &p) { p.Clear(); }, 0, {}},
        {"songs added", [](Playlist &p) { p.AddSong(QStringLiteral("/m/0.mp3")); }, 4, pathOf(4)},
    };
    for (const MarkCase &c : cases) {
        FakeHost host;
        Playlist playlist(host);
        // Titles in the reverse of the rows' order, so a sort by title turns the list round.
        for (int n = 1; n <= 6; ++n)
            playlist.model().Append({{pathOf(n), QStringLiteral("Title %1").arg(7 - n), QString()}});
        playlist.order().makeCurrent(4);
        // Without a mark to begin with, the cases that expect none afterwards would pass for
        // nothing.
        ASSERT_TRUE(playlist.model().IsBold(4));

        c.change(playlist);

        // The number outlives its row: it stays 4 even when the list is cleared.
        EXPECT_EQ(playlist.order().Current(), 4) << c.what;
        EXPECT_EQ(playlist.order().Marked(), c.markAfter) << c.what;
        // The model's bold rows must agree with Marked(): that one row and no other, or none at
        // all when it is 0.
        for (int n = 1; n <= playlist.model().Count(); ++n)
            EXPECT_EQ(playlist.model().IsBold(n), n == c.markAfter) << c.what << ", row " << n;
        if (c.markAfter) {
            EXPECT_EQ(playlist.model().Path(c.markAfter), c.songMarked) << c.what;
        }
    }
}

TEST(PlayOrderMark, MakingASongCurrentRepaintsTheRowsTheMarkLeftAndReached)
{
    FakeHost host;
    Playlist playlist(host);
    for (int n = 1; n <= 5; ++n)
        playlist.model().Append({{pathOf(n), QStringLiteral("T"), QString()}});
    playlist.order().makeCurrent(4);
    playlist.model().RemoveSongs({1}); // the mark moved up to row 3, the number stays 4
    // Set up after the removal, so only the notices of the next makeCurrent are counted.
    QSignalSpy changed(&playlist.model(), &QAbstractItemModel::dataChanged);

    playlist.order().makeCurrent(1);

    ASSERT_EQ(changed.count(), 2);
    // The row to repaint comes from the mark, not from the current number: going by the number 4
    // would repaint index 3 and leave row 3 bold on screen.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);   // row 3, where the mark stood
    EXPECT_EQ(changed[1][0].toModelIndex().row(), 0);
    // The third argument of dataChanged is the list of changed roles.
    for (const QList<QVariant> &notice : changed)
        EXPECT_TRUE(notice[2].value<QList<int>>().contains(PlaylistModel::BoldRole));
    EXPECT_EQ(playlist.order().Marked(), 1);
    EXPECT_FALSE(playlist.model().IsBold(3));
}

// ---- the song to follow without a gap ----

TEST(PlayOrderChoice, IsTheRulesPickAndStandsWhileNothingOfItChanges)
{
    struct Case
    {
        const char *what;
        int count;
        int current;
        bool repeat;
        bool gapless;
        int queued;
    };
    // A pick past the list becomes 0 here, unlike in NextPick, so a queued row can be looked up in
    // the list.
    const Case cases[] = {
        {"the next row", 4, 2, false, true, 3},
        {"the last row: nothing", 4, 4, false, true, 0},
        {"the last row with Repeat: the first", 4, 4, true, true, 1},
        {"the option off: nothing", 4, 2, false, false, 0},
        {"a current song past the list: nothing", 2, 3, true, true, 0},
        {"an empty list: nothing", 0, 1, true, true, 0},
    };
    const auto path = [](int row) { return pathOf(row); };
    for (const Case &c : cases) {
        PlayOrder order;
        order.makeCurrent(int16_t(c.current));
        order.setRepeatState(c.repeat ? 1 : 0);
        order.setGapless(c.gapless);
        // True means the choice was made anew, not that a song was found; the cases that queue
        // nothing return it too.
        ASSERT_TRUE(order.Choose(c.count, path)) << c.what;
        EXPECT_EQ(order.Queued().row, c.queued) << c.what;
        EXPECT_EQ(order.Queued().path, c.queued ? pathOf(c.queued) : QString()) << c.what;
        // The choice also keeps the path of the song it is to follow, and leaves it empty when
        // nothing is queued.
        EXPECT_EQ(order.Queued().after, c.queued ? pathOf(c.current) : QString()) << c.what;
        EXPECT_FALSE(order.Choose(c.count, path)) << c.what << ": nothing changed, the choice stands";
    }
}

TEST(PlayOrderChoice, ASortInPlaceThatMovesTheNextSongChoosesAgain)
{
    // The current song stays on its row; the one after it is another song once sorted.
    FakeHost host;
    Playlist playlist(host);
    // By title the order becomes A, B, C, which is songs 1, 3, 2: row 1 keeps its song and row 2
    // changes from song 2 to song 3.
    const std::pair<int, const char *> rows[] = {{1, "A"}, {2, "C"}, {3, "B"}};
    for (const auto &[n, title] : rows)
        playlist.model().Append({{pathOf(n), QString::fromLatin1(title), QString()}});
    PlayOrder &order = playlist.order();
    order.makeCurrent(1);
    const auto path = [&](int row) { return playlist.model().Path(row); };
    ASSERT_TRUE(order.Choose(playlist.model().Count(), path));
    ASSERT_EQ(order.Queued().path, pathOf(2));
    QSignalSpy due(&order, &PlayOrder::ChoiceDue);

    playlist.SortByTitle();

    EXPECT_GE(due.count(), 1);
    ASSERT_EQ(playlist.model().Path(1), pathOf(1));
    // The queued row is 2 before and after the sort, so comparing row numbers alone would keep the
    // old song; the path is what differs.
    EXPECT_TRUE(order.Choose(playlist.model().Count(), path));
    EXPECT_EQ(order.Queued().row, 2);
    EXPECT_EQ(order.Queued().path, pathOf(3));
}

TEST(PlayOrderChoice, EveryChangeOfTheRowsMakesItDue)
{
    using Change = void (*)(Playlist &);
    const std::pair<const char *, Change> changes[] = {
        {"added", [](Playlist &p) { p.AddSong(QStringLiteral("/m/9.mp3")); }},
        {"removed", [](Playlist &p) { p.model().RemoveSongs({2}); }},
        {"sorted by artist", [](Playlist &p) { p.SortByArtist(); }},
        {"reversed", [](Playlist &p) { p.ReverseOrder(); }},
        {"cleared", [](Playlist &p) { p.Clear(); }},
    };
    for (const auto &[what, change] : changes) {
        FakeHost host;
        Playlist playlist(host);
        for (int n = 1; n <= 3; ++n)
            playlist.model().Append({{pathOf(n), QStringLiteral("T"), QString()}});
        const auto path = [&](int row) { return playlist.model().Path(row); };
        // This settles the choice first, since a Choose that had never run would return true below
        // without any change of the rows.
        ASSERT_TRUE(playlist.order().Choose(playlist.model().Count(), path));
        QSignalSpy due(&playlist.order(), &PlayOrder::ChoiceDue);
        change(playlist);
        EXPECT_GE(due.count(), 1) << what;
        // The choice is made again even where no song can follow, as after a clear.
        EXPECT_TRUE(playlist.order().Choose(playlist.model().Count(), path)) << what;
    }
}

} // namespace
