// The list view and the playlist menu driven as the user drives them: keys, right and double clicks
// and drops from a file manager, through QTest under the offscreen platform.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/playlist/widgets/PlaylistMenu.h"
#include "player/playlist/widgets/PlaylistView.h"

#include <QAccessible>
#include <QHeaderView>
#include <QSignalSpy>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Gives each test its own host, playlist of three songs and visible view, so no test sees rows,
// questions or menus left by another. Events are sent straight to the widgets, and the host
// records what the view asked of it.
class View : public ::testing::Test
{
protected:
    // The order of these three members matters: the playlist is built on the host and the view on
    // both, and C++ destroys them in reverse, so the view goes first.
    FakeHost host;
    Playlist playlist{host};
    PlaylistView view{playlist, host};

    void SetUp() override
    {
        for (const char *p : {"/m/1.wav", "/m/2.wav", "/m/3.wav"})
            ASSERT_TRUE(playlist.AddSong(p));
        // At 15 twips to the pixel, 3495 / 15 = 233.
        view.resize(233, 300); // the layout's list: 3495 twips wide
        view.show();
        // Row rectangles and click positions need a window that is laid out. A failed ASSERT in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Song numbers start at 1 and model rows at 0, so rowPoint(2) is the centre of the title cell
    // in row 1. The point is in viewport coordinates, hence the clicks go to view.viewport() and
    // not to the view.
    QPoint rowPoint(int n) const
    {
        return view.visualRect(playlist.model().index(n - 1, PlaylistModel::TitleColumn)).center();
    }
    // Counts on a list short enough to leave the last few pixels of the viewport empty; with many
    // more songs this point would hit a row.
    QPoint belowRows() const { return QPoint(50, view.viewport()->height() - 5); }

    // Plays a whole drop, the enter event first and then the drop. sendEvent returns once the
    // event is handled, so the mime data may live on the stack. Callers can check the rows right
    // afterwards, because the wait at the end covers the songs added in the background.
    void drop(const QList<QUrl> &urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
        // What a drop adds comes in from a walk beside this thread.
        ASSERT_TRUE(walkEnds(playlist));
    }
};

TEST_F(View, ShowsThreeNamedColumnsAndNeverSorts)
{
    EXPECT_EQ(view.objectName(), "lstPlayList1");
    EXPECT_EQ(view.model(), &playlist.model());
    EXPECT_FALSE(view.isSortingEnabled());
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal), "Number");
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal), "SongTitle");
    EXPECT_EQ(view.model()->headerData(2, Qt::Horizontal), "Artist");
    // The three columns fill the layout's 3475 twips (232 px); the number column takes what one
    // digit needs, and the title and artist columns share the rest as 2100 to 1000 twips.
    EXPECT_EQ(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), 232);
    EXPECT_LT(view.columnWidth(0), 25);
    // With a number column of 22 px, for example, 210 px are left and the title gets 210 * 2100 /
    // 3100 = 142.3, so 142 or 143 passes.
    EXPECT_NEAR(view.columnWidth(1), (232 - view.columnWidth(0)) * 2100.0 / 3100.0, 1.0);
    // The header has a viewport of its own; the point lies 10 px inside the title column's
    // heading.
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, QPoint(view.columnWidth(0) + 10, 5));
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/m/1.wav", "/m/2.wav", "/m/3.wav"}));
}

TEST_F(View, RightClickSelectsTheRowAndOpensTheMenuAtThePointer)
{
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, rowPoint(2));
    EXPECT_EQ(view.SelectedSong(), 2);
    // Stops the test here when no menu was asked for, since menus[0] of an empty container is
    // undefined.
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0], view.viewport()->mapToGlobal(rowPoint(2)));

    // The menu is still wanted where there is no row, but the earlier selection of song 2 must go,
    // or Delete in that menu would act on a song the user did not point at.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, belowRows());
    EXPECT_EQ(view.SelectedSong(), 0);  // below the last row: nothing selected
    EXPECT_EQ(host.menus.size(), 2u);
}

TEST_F(View, LeftClickSelectsWithoutTheMenu)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(3));
    EXPECT_EQ(view.SelectedSong(), 3);
    EXPECT_TRUE(host.menus.empty());
    QTest::keyClick(&view, Qt::Key_Up);  // other keys keep their usual meaning
    EXPECT_EQ(view.SelectedSong(), 2);
}

// One press of Delete on song 2 of three: how the host is set up for it, and what must be left
// afterwards.
struct DeleteCase
{
    const char *name;
    Qt::KeyboardModifiers modifiers;
    bool confirm;
    // The host's replies to the questions, empty where no question is expected.
    std::deque<bool> answers;
    QStringList left;
    // How often the host must have been asked: 0 when confirm is off, 1 when it is on, whatever
    // the answer.
    int questions;
};

TEST_F(View, DeleteKeyRemovesTheSelectedSong)
{
    const DeleteCase cases[] = {
        {"plain", Qt::NoModifier, false, {}, {"/m/1.wav", "/m/3.wav"}, 0},
        {"shift", Qt::ShiftModifier, false, {}, {"/m/1.wav", "/m/3.wav"}, 0},
        {"ctrl+alt", Qt::ControlModifier | Qt::AltModifier, false, {}, {"/m/1.wav", "/m/3.wav"}, 0},
        {"confirmed", Qt::NoModifier, true, {true}, {"/m/1.wav", "/m/3.wav"}, 1},
        {"refused", Qt::NoModifier, true, {false}, {"/m/1.wav", "/m/2.wav", "/m/3.wav"}, 1},
    };
    // The list is filled anew for each case, because most cases take a song out of it.
    for (const DeleteCase &c : cases) {
        playlist.Clear();
        for (const char *p : {"/m/1.wav", "/m/2.wav", "/m/3.wav"})
            playlist.AddSong(p);
        // The current song is 3 while the selected one is 2, so the test tells the two apart.
        // After the delete, song 3 has become number 2, which is also left.size(); when refused it
        // stays number 3 and left.size() is 3.
        playlist.order().makeCurrent(3);
        // Without this the questions of earlier cases would be counted again.
        host.questions.clear();
        host.confirmsDelete = c.confirm;
        host.answers = c.answers;
        view.selectAndShowSong(2);
        QTest::keyClick(&view, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(playlist.model().Filenames(), c.left) << c.name;
        EXPECT_TRUE(invariantsHold(playlist.model())) << c.name;
        // The bold highlight moves up with its song.
        EXPECT_TRUE(playlist.model().IsBold(c.left.size())) << c.name;
        ASSERT_EQ(host.questions.size(), c.questions) << c.name;
        if (c.questions) {
            // The path at the end is that of the selected song, not of the current one.
            EXPECT_EQ(host.questions[0], "Are you sure?|Are you sure you want to remove this song from your "
                                         "playlist?\r\nThe song will still be on your computer at:\r\n/m/2.wav");
        }
    }
}

TEST_F(View, WithoutASelectedRowDeleteAndDoubleClickDoNothing)
{
    // With confirmation on, an attempted delete would leave a question behind, so the empty list
    // below shows that the key press never got that far.
    host.confirmsDelete = true;
    view.clearSelection();
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, belowRows());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, belowRows());
    EXPECT_EQ(playlist.model().Count(), 3);
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_TRUE(host.played.empty());
}

TEST_F(View, DoubleClickPlaysTheSongUnderThePointer)
{
    // What the window system sends: a click, then the double click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(3));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowPoint(3));
    // Comparing the whole vector also proves that the click and double click together play the
    // song once, not twice.
    EXPECT_EQ(host.played, std::vector<int>{3});
    EXPECT_EQ(playlist.model().Count(), 3);
}

TEST_F(View, DroppedFilesAndFoldersAreAdded)
{
    // The folder is deleted with this object, so it has to outlive the walk that drop() waits for.
    QTemporaryDir dir;
    // The dot in a parent folder's name must not be mistaken for the start of a file extension.
    ASSERT_TRUE(touch(dir.filePath("ann.lee/Music/A/x.mp3")));
    ASSERT_TRUE(touch(dir.filePath("ann.lee/Music/y.wav")));
    ASSERT_TRUE(touch(dir.filePath("one.mid")));
    // A playlist file with one entry; the row expected from it is that entry, /m/9.wav, and not
    // list.mpl itself.
    ASSERT_TRUE(touch(dir.filePath("list.mpl"), "/m/9.wav\r\n"));
    // A station's address goes in as a row of its own; another scheme is left out.
    drop({QUrl::fromLocalFile(dir.filePath("ann.lee/Music") + "/"), QUrl("https://example.org/a.mp3"),
          QUrl("ftp://example.org/b.mp3"), QUrl::fromLocalFile(dir.filePath("one.mid")),
          QUrl::fromLocalFile(dir.filePath("list.mpl"))});
    // Rows follow the order of the dropped URLs, after the three already there. Within the folder,
    // the song in subfolder A comes before the one lying directly in it. That makes 3 + 2 + 1 + 1
    // + 1 = 8 rows.
    EXPECT_EQ(playlist.model().Filenames(),
              (QStringList{"/m/1.wav", "/m/2.wav", "/m/3.wav", dir.filePath("ann.lee/Music/A/x.mp3"),
                           dir.filePath("ann.lee/Music/y.wav"), "https://example.org/a.mp3", dir.filePath("one.mid"),
                           "/m/9.wav"}));
    EXPECT_TRUE(invariantsHold(playlist.model()));
    EXPECT_EQ(host.shown, std::vector<int>{1});  // the dropped playlist opened as the open command opens it
    EXPECT_TRUE(host.played.empty());
}

TEST_F(View, ADropOfNoFileNorStationIsRefused)
{
    QMimeData mime;
    // The second URL has the file scheme but also a host part, so it names a file on another
    // machine and does not count as a local one.
    mime.setUrls({QUrl("ftp://example.org/a.mp3"), QUrl("file://elsewhere/a.mp3")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Text that merely looks like a path carries no URLs. This drop comes without an enter event
    // before it, so the drop handler has to turn it down by itself.
    QMimeData text;
    text.setText("/m/x.wav");
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    EXPECT_EQ(playlist.model().Count(), 3);
}

TEST(Menu, ItemsNamesAndCaptionsInOrder)
{
    // Not connected to a playlist: names and captions are there from construction on.
    PlaylistMenu menu;
    EXPECT_EQ(menu.objectName(), "mnuSort");
    EXPECT_EQ(menu.title(), "Sort");
    // Writes a menu as "name=caption" entries in display order, with "-" for a separator, so one
    // comparison covers names, captions and order together.
    const auto list = [](QMenu *m) {
        QStringList items;
        for (QAction *a : m->actions())
            items << a->objectName() + "=" + (a->isSeparator() ? QString("-") : a->text());
        return items;
    };
    // The ampersand marks the access key, and Qt shows what follows the tab as the shortcut
    // column. Submenus appear here as a single entry; their contents are checked below.
    EXPECT_EQ(list(&menu), (QStringList{"mnuOpen=&Open", "mnuOpenUrl=Open &URL...\tCtrl+U", "mnuSave=&Save", "mnuBar=-", "mnuClear=&Clear",
                                        "mnuDelete=&Delete", "mnuJump=&Jump to Song", "mnuBar2=-", "mnuHidePlaylist=&Hide Playlist",
                                        "mnuBar6=-", "mnuSortBy=Sort &By", "mnuBar3=-", "mnuFileInfo=&File Info",
                                        "mnuPref=&Preferences"}));
    EXPECT_EQ(list(menu.mnuSortByMenu), (QStringList{"mnuArtist=&Artist/Songtitle", "mnuTitle=&Songtitle",
                                                     "mnuFilename=&Filename", "mnuBar4=-", "mnuRandom=&Randomize",
                                                     "mnuReverse=R&everse Order"}));
    EXPECT_EQ(list(menu.mnuPrefMenu), (QStringList{"mnuFont=&Font", "mnuFontColor=Font &Color",
                                                   "mnuBackColor=&Back Color", "mnuListOptions=&Options"}));
    // Looked up by name, the action must be the very object the menu's field points to.
    EXPECT_EQ(menu.findChild<QAction *>("mnuHidePlaylist"), menu.mnuHidePlaylist);
    EXPECT_TRUE(menu.mnuHidePlaylist->isCheckable());
}

// One running story: each item acts on the list the step before it left, so the steps can't be
// reordered without new expected values.
TEST_F(View, MenuItemsReachThePlaylist)
{
    PlaylistMenu menu;
    menu.ConnectTo(playlist, view);
    view.selectAndShowSong(1);
    menu.mnuDelete->trigger();
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/m/2.wav", "/m/3.wav"}));
    menu.mnuReverse->trigger();
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/m/3.wav", "/m/2.wav"}));
    menu.mnuFilename->trigger();
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/m/2.wav", "/m/3.wav"}));
    // The titles run against the file names, "b" for 2.wav and "a" for 3.wav, so sorting by title
    // must swap the rows that sorting by file name just set.
    playlist.model().SetSongTexts(1, "b", "");
    playlist.model().SetSongTexts(2, "a", "");
    menu.mnuTitle->trigger();
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/m/3.wav", "/m/2.wav"}));
    menu.mnuArtist->trigger();
    menu.mnuRandom->trigger();
    // Shuffling two songs may give either order, so just the count can be checked.
    EXPECT_EQ(playlist.model().Count(), 2);
    host.openName = "/m/new.mid";
    menu.mnuOpen->trigger();
    ASSERT_TRUE(walkEnds(playlist));
    // The opened file is added behind the two songs already there, as number 3.
    EXPECT_EQ(playlist.model().Path(3), "/m/new.mid");
    QTemporaryDir dir;
    host.saveName = dir.filePath("menu.mpl");
    menu.mnuSave->trigger();
    // Three songs, three line ends: every line is closed by CR LF, the last one too.
    EXPECT_EQ(fixtures::readAll(host.saveName).count("\r\n"), 3);
    menu.mnuClear->trigger();
    EXPECT_EQ(playlist.model().Count(), 0);
    EXPECT_TRUE(host.messages.isEmpty());
}

} // namespace

namespace {

TEST_F(View, TheCurrentSongIsDrawnBoldInTheViewsFont)
{
    // With equal texts, a difference in width can come from the font weight alone.
    playlist.model().SetSongTexts(1, "The Same Rather Long Title", "Artist");
    playlist.model().SetSongTexts(2, "The Same Rather Long Title", "Artist");
    playlist.order().makeCurrent(2);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    // Asks the view's own delegate for the width the title of song n wants, whatever the column's
    // actual width is.
    const auto width = [&](int n) {
        return view.itemDelegate()->sizeHint(option, playlist.model().index(n - 1, PlaylistModel::TitleColumn)).width();
    };
    EXPECT_GT(width(2), width(1));
    // Song 2 must fall back to the plain font once another song is current.
    playlist.order().makeCurrent(3);
    EXPECT_EQ(width(2), width(1));
}

// What a screen reader reads of the list: a table named "Playlist" whose rows are the song's number,
// title and artist as spoken (a tag's NUL padding left out), the current song's row marked "now
// playing", and a song that would not open saying why.
TEST_F(View, ScreenReadersReadEachRowAsNumberTitleAndArtistWithTheCurrentOneMarked)
{
    playlist.model().SetSongTexts(1, QStringLiteral("Morning") + QString(4, QChar(0)), QStringLiteral("Band"));
    // The doubled space in the artist is read as a single one, see "Other Band" below.
    playlist.model().SetSongTexts(2, QStringLiteral("Evening"), QStringLiteral("Other  Band"));
    playlist.model().SetSongTexts(3, QStringLiteral("Night"), QString());
    // Attached after the texts are set, so their change signals are not counted and the single one
    // expected comes from makeCurrent.
    QSignalSpy changed(&playlist.model(), &QAbstractItemModel::dataChanged);
    playlist.order().makeCurrent(2);
    ASSERT_EQ(changed.count(), 1);
    // Argument 2 of dataChanged is the list of changed roles.
    EXPECT_TRUE(changed[0][2].value<QList<int>>().contains(Qt::AccessibleDescriptionRole))
        << "a screen reader hears of the mark moving";
    playlist.model().setSongUnplayable(3, QStringLiteral("Could not open the file."));

    // Qt's accessibility cache owns this interface, so the test must not delete it.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Playlist"));
    QAccessibleTableInterface *table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    ASSERT_EQ(table->columnCount(), 3);
    const auto read = [&](int row) {
        QStringList texts;
        for (int column = 0; column < 3; ++column)
            texts << table->cellAt(row, column)->text(QAccessible::Name);
        return texts;
    };
    EXPECT_EQ(read(0), (QStringList{"1", "Morning", "Band"}));
    EXPECT_EQ(read(1), (QStringList{"2", "Evening", "Other Band"}));
    EXPECT_EQ(read(2), (QStringList{"3", "Night", ""}));
    // Every cell carries the description, so it is heard whichever column the reader stands in.
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(table->cellAt(0, column)->text(QAccessible::Description), QString());
        EXPECT_EQ(table->cellAt(1, column)->text(QAccessible::Description), QStringLiteral("now playing"));
        EXPECT_EQ(table->cellAt(2, column)->text(QAccessible::Description), QStringLiteral("Could not open the file."));
    }
    // The table's children include heading cells besides the data cells, so they are picked out by
    // role.
    QStringList headings;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->role() == QAccessible::ColumnHeader)
            headings << list->child(i)->text(QAccessible::Name);
    // The model's own header data says "SongTitle"; what is read aloud differs from it.
    EXPECT_EQ(headings, (QStringList{"Number", "Title", "Artist"})) << "the title column's heading is read as a word";

    playlist.order().makeCurrent(1);
    EXPECT_EQ(table->cellAt(1, 0)->text(QAccessible::Description), QString());
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Description), QStringLiteral("now playing"));
}

// How far the row's most visible pixel stands from the list's background.
int contrastOf(QWidget *viewport, const QRect &row)
{
    const QImage image = viewport->grab().toImage();
    const QColor base = viewport->palette().color(QPalette::Base);
    const qreal scale = image.devicePixelRatio();
    int most = 0;
    for (int y = int(row.top() * scale); y < int((row.bottom() + 1) * scale) && y < image.height(); ++y)
        for (int x = int(row.left() * scale); x < int((row.right() + 1) * scale) && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max(most, std::abs(c.red() - base.red()) + std::abs(c.green() - base.green())
                                      + std::abs(c.blue() - base.blue()));
        }
    return most;
}

TEST_F(View, ASongThatWouldNotOpenIsDimmedAndTellsWhyInItsToolTip)
{
    const QString reason = QStringLiteral("Could not determine type of stream.");
    for (int n = 1; n <= 3; ++n)
        playlist.model().SetSongTexts(n, "Same Title", "Same Artist");
    playlist.model().setSongUnplayable(2, reason);
    // Title and artist cells together. The number column is left out, as its digits differ from
    // row to row and would spoil the comparison.
    const auto rowRect = [&](int n) {
        return view.visualRect(playlist.model().index(n - 1, PlaylistModel::TitleColumn))
            .united(view.visualRect(playlist.model().index(n - 1, PlaylistModel::ArtistColumn)));
    };
    const int plain = contrastOf(view.viewport(), rowRect(1));
    const int dimmed = contrastOf(view.viewport(), rowRect(2));
    // Makes sure text was really drawn; on a blank picture the comparisons below would mean
    // nothing.
    EXPECT_GT(plain, 100);
    EXPECT_GT(dimmed, 0);             // still readable
    // If plain text reaches 400, the dimmed row must stay below 300.
    EXPECT_LT(dimmed, plain * 3 / 4); // but plainly fainter
    EXPECT_EQ(contrastOf(view.viewport(), rowRect(3)), plain);

    // The reason is the row's tool tip, on every column, and shows when the pointer rests there.
    for (int column = 0; column < playlist.model().columnCount(); ++column) {
        EXPECT_EQ(playlist.model().index(1, column).data(Qt::ToolTipRole).toString(), reason);
        // No tool tip means an invalid variant, not an empty string.
        EXPECT_FALSE(playlist.model().index(0, column).data(Qt::ToolTipRole).isValid());
    }
    // Sent by hand in place of waiting for the pointer to rest; it needs the position both in the
    // viewport and on the screen.
    QHelpEvent help(QEvent::ToolTip, rowPoint(2), view.viewport()->mapToGlobal(rowPoint(2)));
    QCoreApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), reason);
    // The tool tip is shared by the whole application, so it is put away before it can reach
    // another test.
    QToolTip::hideText();

    // Cleared, the row looks like the others again.
    playlist.model().setSongUnplayable(2, {});
    EXPECT_EQ(contrastOf(view.viewport(), rowRect(2)), plain);
    EXPECT_FALSE(playlist.model().index(1, PlaylistModel::TitleColumn).data(Qt::ToolTipRole).isValid());
}

} // namespace
