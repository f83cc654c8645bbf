// Several songs at once: removing many rows from the model, the one confirmation that names how
// many, and the real view's Shift-click, Ctrl-click, Ctrl+A and Delete, over lists of up to 32,767
// rows. The rules of one removal hold: a row keeps its bold mark, nothing plays, nothing is opened.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/playlist/widgets/PlaylistMenu.h"
#include "player/playlist/widgets/PlaylistView.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

// Song n gets the path /m/n.mp3 and sits in row n, because the numbering starts at 1. A test can
// therefore name a song by its first row number even after rows have moved. A count of 0 gives an
// empty list.
std::vector<PlaylistSong> songs(int count)
{
    std::vector<PlaylistSong> rows;
    rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("/m/%1.mp3").arg(i), QStringLiteral("T%1").arg(i), QStringLiteral("A")});
    return rows;
}

// Builds the file names to expect, in the order the numbers are given. The pattern must stay the
// same as the one in songs(), or the comparisons with Filenames() fail.
QStringList paths(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QStringLiteral("/m/%1.mp3").arg(n);
    return list;
}

// ---- The model --------------------------------------------------------------------------------

struct RemoveCase
{
    const char *name;
    // Row numbers in any order. Repeats and numbers outside the list are allowed, and the cases
    // use both.
    std::vector<int> remove;
    // The paths expected afterwards, top to bottom, built by paths() from the original song
    // numbers and not from the new row numbers.
    QStringList left;
    int boldAfter; // the row bold afterwards (song 4 was bold), 0: none
    int removals;  // removal notices: one per run of adjacent rows
};

class RemoveSongs : public ::testing::TestWithParam<RemoveCase>
{
};

TEST_P(RemoveSongs, RemovesEveryRunAndTheBoldMarkStaysWithItsSong)
{
    const RemoveCase &c = GetParam();
    PlaylistModel model;
    PlayOrder order;
    order.follow(model);
    model.showMarkOf(order);
    // The order follows the empty model before the songs arrive, so it has to learn of them from
    // the model. Row 4 can be made current only once it exists.
    model.Append(songs(6));
    order.makeCurrent(4);
    // Both spies start after the list is filled and song 4 is marked, so they count only what the
    // removal itself sends out.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The runs behind the expected notices are counted on row numbers, not on the order of the
    // argument: {3, 4, 6} holds the runs 3-4 and 6, so two notices.
    model.RemoveSongs(c.remove);
    EXPECT_EQ(model.Filenames(), c.left);
    EXPECT_TRUE(invariantsHold(model));
    // Rows count from 1, so a boldAfter of 0 matches no row and demands that none is bold. With
    // every song gone the loop does not run at all.
    for (int n = 1; n <= model.Count(); ++n)
        EXPECT_EQ(model.IsBold(n), n == c.boldAfter) << n;
    EXPECT_EQ(removed.count(), c.removals);
    // Zero also passes, since removing everything or nothing leaves no row to renumber.
    EXPECT_LE(changed.count(), 1); // the renumbered rows, in one notice
}

// How the numbers come about, with song 4 bold at the start: {5, 1, 3} leaves 2, 4, 6, so song 4
// is bold in row 2, after three separate runs. In {0, 2, 2, 7, -1, 32767} only row 2 exists in a
// list of six, and its repeat must not take a second song. {6, 5, 4, 3, 2, 1} is a single run
// although it is given backwards.
INSTANTIATE_TEST_SUITE_P(
    Model, RemoveSongs,
    ::testing::Values(RemoveCase{"One", {2}, paths({1, 3, 4, 5, 6}), 3, 1},
                      RemoveCase{"RunAboveTheBold", {1, 2, 3}, paths({4, 5, 6}), 1, 1},
                      RemoveCase{"Scattered", {5, 1, 3}, paths({2, 4, 6}), 2, 3},
                      RemoveCase{"TheBoldOneAmongThem", {3, 4, 6}, paths({1, 2, 5}), 0, 2},
                      RemoveCase{"RepeatsAndStrangers", {0, 2, 2, 7, -1, 32767}, paths({1, 3, 4, 5, 6}), 3, 1},
                      RemoveCase{"All", {6, 5, 4, 3, 2, 1}, {}, 0, 1},
                      RemoveCase{"None", {}, paths({1, 2, 3, 4, 5, 6}), 4, 0}),
    [](const ::testing::TestParamInfo<RemoveCase> &info) { return std::string(info.param.name); });

// ---- The playlist's confirmation --------------------------------------------------------------

struct ConfirmCase
{
    const char *name;
    std::vector<int> remove;
    // Copied to the host's confirmsDelete. When false, the songs go without a question.
    bool confirm;
    // The replies the host will give, true for yes. The list stays empty where no question is
    // expected.
    std::deque<bool> answers;
    QStringList questions;
    // Rows remaining of the five that each case starts with.
    int left;
};

TEST(DeleteSongs, AsksOnceNamingHowManyOrAsForOneSong)
{
    // Questions are compared as whole strings, so the count, the punctuation and the \r\n breaks
    // must match exactly.
    const QString many = QStringLiteral("Are you sure?|Are you sure you want to remove these 3 songs from your "
                                        "playlist?\r\nThe songs will still be on your computer.");
    // The one-song wording also gives the path. It is fixed to /m/2.mp3 because both cases that
    // use it remove song 2.
    const QString one = QStringLiteral("Are you sure?|Are you sure you want to remove this song from your "
                                       "playlist?\r\nThe song will still be on your computer at:\r\n/m/2.mp3");
    // What counts is the number of different rows that exist: {5, 1, 2, 5} is three songs and
    // leaves 2 of 5, and {0, 2, 9} is one song and gets the one-song wording. With {0, 9} nothing
    // is left to remove, so the waiting answer goes unused.
    const ConfirmCase cases[] = {
        {"three, confirmed", {1, 2, 5}, true, {true}, {many}, 2},
        {"three, refused", {1, 2, 5}, true, {false}, {many}, 5},
        {"three, not asked", {1, 2, 5}, false, {}, {}, 2},
        {"three named twice", {5, 1, 2, 5}, true, {true}, {many}, 2},
        {"one", {2}, true, {true}, {one}, 4},
        {"one among strangers", {0, 2, 9}, true, {false}, {one}, 5},
        {"none", {0, 9}, true, {true}, {}, 5},
    };
    for (const ConfirmCase &c : cases) {
        // A new host for each case, as questions and unused answers would otherwise carry over
        // into the next.
        FakeHost host;
        Playlist playlist(host);
        playlist.model().Append(songs(5));
        host.confirmsDelete = c.confirm;
        host.answers = c.answers;
        playlist.DeleteSongs(c.remove);
        EXPECT_EQ(host.questions, c.questions) << c.name;
        EXPECT_EQ(playlist.model().Count(), c.left) << c.name;
        EXPECT_TRUE(host.played.empty() && host.shown.empty()) << c.name;
    }
}

// ---- The view ---------------------------------------------------------------------------------

class Several : public ::testing::Test
{
protected:
    // The order of these three members matters: members are built from top to bottom, the playlist
    // takes the host, and the view takes both. They are destroyed in the reverse order.
    FakeHost host;
    Playlist playlist{host};
    PlaylistView view{playlist, host};

    void SetUp() override
    {
        view.resize(233, 177);
        view.show();
        // Clicks are aimed by the view's own geometry, so the window must be on screen first. A
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Events are processed after the rows go in, so that layout work the view has put off is done
    // before a test asks where a row lies.
    void fill(int count)
    {
        playlist.model().Append(songs(count));
        QCoreApplication::processEvents();
    }
    // Takes a row number from 1 and returns a point in viewport coordinates. Scrolling must come
    // first, because visualRect() depends on the scroll position. It scrolls to the number cell of
    // the row but returns the centre of the title cell.
    QPoint rowPoint(int n)
    {
        const QModelIndex index = playlist.model().index(n - 1, PlaylistModel::TitleColumn);
        view.scrollTo(index.siblingAtColumn(PlaylistModel::NumberColumn));
        return view.visualRect(index).center();
    }
    // Sent to the viewport and not to the view, since the point from rowPoint() is in the
    // viewport's coordinates.
    void click(int n, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, rowPoint(n));
    }
};

TEST_F(Several, ShiftClickCtrlClickAndCtrlASelectSeveralRows)
{
    fill(10);
    click(2);
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedSongs(), (std::vector<int>{2, 3, 4, 5}));
    click(8, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedSongs(), (std::vector<int>{2, 3, 4, 5, 8}));
    EXPECT_EQ(view.SelectedSong(), 8); // the one last clicked
    click(3, Qt::ControlModifier);     // off again
    EXPECT_EQ(view.SelectedSongs(), (std::vector<int>{2, 4, 5, 8}));
    EXPECT_EQ(view.SelectedSong(), 2); // the last clicked is no longer selected: the first
    click(6);                          // a plain click selects one row again
    EXPECT_EQ(view.SelectedSongs(), std::vector<int>{6});

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedSongs().size(), 10u);
    EXPECT_EQ(playlist.model().Count(), 10); // selecting changes nothing
}

TEST_F(Several, DeleteRemovesEverySelectedRowAfterOneQuestion)
{
    fill(10);
    playlist.order().makeCurrent(7); // the current song, below the rows that go
    host.confirmsDelete = true;
    host.answers = {true};
    // Rows 2 to 4 and then row 9: four songs, three of them above the current one, which is why
    // song 7 ends in row 7 - 3 = 4.
    click(2);
    click(4, Qt::ShiftModifier);
    click(9, Qt::ControlModifier);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Delete);

    // An assertion that stops the test, because the next line reads the first question.
    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_TRUE(host.questions[0].contains(QStringLiteral("these 4 songs"))) << host.questions[0].toStdString();
    EXPECT_EQ(playlist.model().Filenames(), paths({1, 5, 6, 7, 8, 10}));
    EXPECT_TRUE(invariantsHold(playlist.model()));
    EXPECT_TRUE(playlist.model().IsBold(4)); // song 7 moved up to row 4 and stays bold
    EXPECT_TRUE(host.played.empty() && host.shown.empty());
}

TEST_F(Several, CtrlAAndDeleteEmpty32767Rows)
{
    fill(PlaylistModel::kMaxSongs);
    host.confirmsDelete = true;
    // One answer for each press of Delete. The rows are not selected again in between, so the
    // second question naming all 32767 also shows that a refusal keeps the selection.
    host.answers = {false, true};
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Delete); // No: all stay
    EXPECT_EQ(playlist.model().Count(), PlaylistModel::kMaxSongs);
    QTest::keyClick(&view, Qt::Key_Delete); // Yes
    EXPECT_EQ(playlist.model().Count(), 0);
    ASSERT_EQ(host.questions.size(), 2);
    EXPECT_TRUE(host.questions[1].contains(QStringLiteral("these 32767 songs")));
}

TEST_F(Several, TheMenusDeleteTakesTheSelectionARightClickOnItKeeps)
{
    fill(6);
    PlaylistMenu menu;
    menu.ConnectTo(playlist, view);
    click(1);
    click(3, Qt::ShiftModifier);
    // The right click falls inside rows 1 to 3, so the selection must survive it and Delete takes
    // all three.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, rowPoint(2)); // on the selection
    EXPECT_EQ(view.SelectedSongs(), (std::vector<int>{1, 2, 3}));
    menu.mnuDelete->trigger();
    EXPECT_EQ(playlist.model().Filenames(), paths({4, 5, 6}));

    // Row numbers now differ from song numbers: rows 1 to 3 hold songs 4, 5 and 6. The right click
    // on row 3 drops rows 1 and 2 from the selection, so only song 6 goes.
    click(1);
    click(2, Qt::ShiftModifier);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, rowPoint(3)); // beside it: that row only
    EXPECT_EQ(view.SelectedSongs(), std::vector<int>{3});
    menu.mnuDelete->trigger();
    EXPECT_EQ(playlist.model().Filenames(), paths({4, 5}));
}

} // namespace
