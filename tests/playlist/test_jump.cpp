// Jump to a song: the matcher (every word in any of title, artist and file name, ignoring case and
// accents; a growing query narrows what the last one found) and the real dialog over the real view
// with 32,767 rows, driven by keys and clicks.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/playlist/widgets/JumpDialog.h"
#include "player/playlist/widgets/PlaylistMenu.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/playlist/SongMatcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <vector>

namespace {

void fill(PlaylistModel &model, const std::vector<PlaylistSong> &rows)
{
    model.Append(rows);
}

std::vector<PlaylistSong> sample()
{
    return {
        {"/m/beatles/help.mp3", "Help!", "The Beatles"},                       // 1
        {"/m/Café del Mar.wav", "Sunset", "Various"},                          // 2
        {"/m/x.mid", "Déjà Vu", "Beyoncé"},                                    // 3
        {"/m/y.mp3", id3("Yesterday"), id3("The Beatles")},                    // 4: NUL-padded tag texts
        {"/m/ELECTRIC.mp3", "Straße", "Kraftwerk"},                            // 5
        {"/m/help me.wav", "Other", "Someone"},                                // 6
    };
}

TEST(SongMatcher, EveryWordInAnyOfTitleArtistAndFileNameIgnoringCaseAndAccents)
{
    PlaylistModel model;
    fill(model, sample());
    const struct
    {
        const char *query;
        std::vector<int> found;
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {"   ", {1, 2, 3, 4, 5, 6}},
        {"beatles help", {1}},      // the artist and the title
        {"help beatles", {1}},      // in any order
        {"HELP", {1, 6}},           // a title, and a file name
        {"cafe", {2}},              // in the file name, without its accent
        {"café", {2}},
        {"deja vu beyonce", {3}},   // accents in the row, none typed
        {"DÉJÀ", {3}},              // accents typed, upper case
        {"yesterday beatles", {4}}, // the tag's padding is no part of a word
        {"electric", {5}},
        {"straße", {5}},
        {"mp3", {1, 4, 5}},         // the file name's suffix is part of it
        {"beatles/help", {}},       // the folder is no part of the file name
        {"help!the", {}},           // no word across two texts
        {"beatles zzz", {}},
    };
    SongMatcher matcher;
    matcher.TakeRows(model);
    for (const auto &c : cases) {
        SongMatcher fresh;
        fresh.TakeRows(model);
        EXPECT_EQ(fresh.Match(QString::fromUtf8(c.query)), c.found) << c.query;
    }
}

TEST(SongMatcher, AGrowingQueryNarrowsToWhatAFreshSearchFinds)
{
    PlaylistModel model;
    std::vector<PlaylistSong> rows;
    const char *const artists[] = {"The Beatles", "Beyoncé", "Björk", "Sigur Rós", "Daft Punk"};
    for (int i = 1; i <= PlaylistModel::kMaxSongs; ++i)
        rows.push_back({QStringLiteral("/music/%1/track %2.mp3").arg(i % 97).arg(i),
                        QStringLiteral("Song %1").arg(i * 7919 % 100000), QString::fromUtf8(artists[i % 5])});
    fill(model, rows);
    SongMatcher typed;
    typed.TakeRows(model);
    ASSERT_EQ(typed.Count(), PlaylistModel::kMaxSongs);
    // Typed a key at a time, with a word added, a letter taken back and the box emptied.
    const QStringList steps{"b", "bj", "bjo", "bjor", "bjork", "bjork ", "bjork s", "bjork so", "bjork s",
                            "bjork so", "bjork song 1", "bjork song 12", "", "ros", "ros track 3"};
    for (const QString &query : steps) {
        SongMatcher fresh;
        fresh.TakeRows(model);
        EXPECT_EQ(typed.Match(query), fresh.Match(query)) << query.toStdString();
    }
    EXPECT_FALSE(typed.Match(QStringLiteral("ros track 3")).empty());
}

class Jump : public ::testing::Test
{
protected:
    FakeHost host;
    Playlist playlist{host};
    PlaylistView view{playlist, host};

    void SetUp() override
    {
        std::vector<PlaylistSong> rows;
        for (int i = 1; i <= PlaylistModel::kMaxSongs; ++i)
            rows.push_back({QStringLiteral("/m/%1.mp3").arg(i), QStringLiteral("Song %1").arg(i),
                            i % 1000 == 0 ? QStringLiteral("Beyoncé") : QStringLiteral("Band %1").arg(i % 10)});
        playlist.model().Append(rows);
        view.resize(233, 177);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    JumpDialog *open()
    {
        view.JumpToSong();
        auto *dialog = view.findChild<JumpDialog *>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    static std::vector<int> listed(JumpDialog *dialog)
    {
        std::vector<int> numbers;
        const QAbstractItemModel *m = dialog->lstJump->model();
        for (int row = 0; row < m->rowCount(); ++row)
            numbers.push_back(m->index(row, 0).data().toInt());
        return numbers;
    }
    static int selected(JumpDialog *dialog)
    {
        return dialog->lstJump->currentIndex().siblingAtColumn(0).data().toInt();
    }
};

TEST_F(Jump, TypingListsTheSongsFoundWithTheFirstSelectedAndEnterPlaysTheChosenOne)
{
    JumpDialog *dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog->txtJump); // the dialog has the keyboard
    EXPECT_EQ(int(listed(dialog).size()), PlaylistModel::kMaxSongs); // an empty box lists every row

    QTest::keyClicks(dialog->txtJump, QStringLiteral("beyonce song 2"));
    EXPECT_EQ(listed(dialog), (std::vector<int>{2000, 12000, 20000, 21000, 22000, 23000, 24000, 25000, 26000,
                                                27000, 28000, 29000, 32000}));
    EXPECT_EQ(dialog->lstJump->model()->index(0, 2).data().toString(), QString::fromUtf8("Beyoncé"));
    EXPECT_EQ(selected(dialog), 2000);
    QTest::keyClick(dialog->txtJump, Qt::Key_Down);
    QTest::keyClick(dialog->txtJump, Qt::Key_Down);
    QTest::keyClick(dialog->txtJump, Qt::Key_Up);
    EXPECT_EQ(selected(dialog), 12000);
    EXPECT_TRUE(host.played.empty());

    QTest::keyClick(dialog->txtJump, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host.played, std::vector<int>{12000});
    EXPECT_EQ(view.SelectedSong(), 12000);
    const QRect row = view.visualRect(playlist.model().index(12000 - 1, 0));
    EXPECT_TRUE(view.viewport()->rect().intersects(row)); // scrolled to it
}

TEST_F(Jump, ReopensWithTheLastQuerySelectedAndEscClosesWithoutPlaying)
{
    JumpDialog *dialog = open();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->txtJump, QStringLiteral("song 3276"));
    QTest::keyClick(dialog->txtJump, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(host.played.empty());

    ASSERT_EQ(open(), dialog);
    EXPECT_EQ(dialog->txtJump->text(), "song 3276");
    QTRY_COMPARE(dialog->txtJump->selectedText(), QStringLiteral("song 3276"));
    EXPECT_EQ(listed(dialog),
              (std::vector<int>{3276, 13276, 23276, 32760, 32761, 32762, 32763, 32764, 32765, 32766, 32767}));
    QTest::keyClicks(dialog->txtJump, QStringLiteral("song 7")); // typing replaces the selected query
    EXPECT_EQ(listed(dialog).front(), 7);

    // A double click on a found song plays it as Enter does.
    const QModelIndex third = dialog->lstJump->model()->index(2, 1);
    const QPoint at = dialog->lstJump->visualRect(third).center();
    QTest::mouseClick(dialog->lstJump->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog->lstJump->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host.played, std::vector<int>{third.siblingAtColumn(0).data().toInt()});
}

TEST_F(Jump, TheMenuItemOpensItAndItFollowsTheRowsChangedSinceTheLastOpening)
{
    PlaylistMenu menu;
    menu.ConnectTo(playlist, view);
    menu.mnuJump->trigger();
    auto *dialog = view.findChild<JumpDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();

    playlist.model().SetSongTexts(5, QStringLiteral("Unique Naïve Title"), QStringLiteral("X"));
    playlist.model().RemoveSong(1);
    menu.mnuJump->trigger();
    dialog->txtJump->clear();
    QTest::keyClicks(dialog->txtJump, QStringLiteral("naive"));
    EXPECT_EQ(listed(dialog), std::vector<int>{4});
    dialog->reject();
}

} // namespace
