// The playlist as the user reaches it in the real window: the Open, Save and Clear buttons with the
// real file dialogs, the items of the playlist menu, the delete confirmation box, the Delete key,
// right and double clicks on the list and a file manager's drop, all on the scripted engine.
#include "WindowFixture.h"

#include "player/playlist/widgets/PlaylistHeader.h"
#include "player/playlist/widgets/PlaylistMenu.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/playlist/RandomIndex.h"
#include "tests/playlist/PlaylistTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFileSystemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Types the full name into the dialog's name box and presses Enter, as a user would.
void typeAndAccept(QFileDialog *dialog, const QString &name)
{
    // The dialog's own event loop holds the test until the dialog closes, so a refused name would
    // hang the run. This timer, armed before Enter is pressed, turns that into a failure. An
    // accepted dialog is hidden by then and the lambda returns early. With the dialog as context
    // object, the timer dies with it if it is destroyed sooner.
    QTimer::singleShot(500, dialog, [dialog] {
        if (!dialog->isVisible())
            return;
        ADD_FAILURE() << "the dialog refused the name";
        // A refusal may have put a message box on top of the dialog. Such boxes are closed from
        // the topmost down until the dialog itself is the active modal widget, because it can't
        // return while a nested modal loop runs above it.
        while (QWidget *modal = QApplication::activeModalWidget()) {
            if (modal == dialog)
                break;
            modal->close();
        }
        dialog->reject();
    });
    // This object name belongs to Qt's own dialog, so the lookup works with Qt's widget dialog and
    // not with a native one. A failed ASSERT here leaves this helper alone, not the test that
    // called it.
    auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->setText(name);
    QTest::keyClick(box, Qt::Key_Return);
}

// Opens the folder in the dialog and waits until its list shows the folder's entries, as the user
// sees them before choosing.
void showFolder(QFileDialog *dialog, const QString &folder)
{
    // Another filter would hide files with other suffixes, and the row count awaited below would
    // then never reach the folder's count.
    dialog->selectNameFilter(QStringLiteral("All Files (*.*)"));
    dialog->setDirectory(folder);
    auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // Counts files and direct subfolders, not what lies deeper: a folder with a.wav, b.wav, c.mid
    // and sub gives 4.
    const int entries = int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    // Folders are left out of the names, so the sort check doesn't depend on where the dialog
    // places them among the files.
    const auto shownFiles = [view] {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            if (!QFileInfo(index.data(QFileSystemModel::FilePathRole).toString()).isDir())
                names << index.data().toString();
        }
        return names;
    };
    // The file system model fills in the background, so the rows are polled while the event loop
    // runs. This must come before the sort check, since an empty list counts as sorted and would
    // pass at once.
    QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= entries);
    // The dialog sorts its rows by name a moment after it has them.
    const auto sorted = [&shownFiles] {
        const QStringList names = shownFiles();
        return std::is_sorted(names.begin(), names.end());
    };
    QTRY_VERIFY(sorted());
}

// Builds an ID3v1 tag, whose fields have fixed places and widths: 3 + 30 + 30 + 30 + 4 + 30 + 1 =
// 128 bytes. Longer text is cut to its field and shorter text is padded with blanks, so "Band"
// becomes 4 letters and 26 spaces. The tag is valid only as the last 128 bytes of a file.
QByteArray tagBlock(const QByteArray &title, const QByteArray &artist)
{
    const auto field = [](const QByteArray &text, int width) { return text.left(width).leftJustified(width, ' '); };
    return "TAG" + field(title, 30) + field(artist, 30) + field("", 30) + field("", 4) + field("", 30) + char(12);
}

// Gives each test a shown window with an empty call log. The engine, the collected messages and
// the test folder come from the base fixture; the list and menu are looked up here by object name.
class PlaylistWindow : public WindowFixture
{
protected:
    // The order counts: the base must be ready before the window starts, and the call log is
    // emptied last so that the tests see no calls from the start-up. A failed ASSERT here makes
    // GoogleTest skip the test body.
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Songs long enough that none ends by itself while a test runs the event loop.
        engine.setDefaultDuration(600);
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        list = child<PlaylistView>(*window, "lstPlayList1");
        menu = child<PlaylistMenu>(*window, "mnuSort");
        engine.clearCalls();
    }

    // A popup left open by a test that stopped early would take the input meant for the next test.
    // It is asked for through the application rather than through menu, which is still null if
    // SetUp stopped early.
    void TearDown() override
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    const PlaylistModel &model() const { return window->controller().playlist().model(); }
    QAction *item(const char *name) { return child<QAction>(*window, name); }

    // Four tagged MP3s, each in a folder of its own, added in this order:
    //   b/s1.mp3 "b" by "Band", d/s2.mp3 "A" by nobody, a/s3.mp3 "a" by "band", c/s4.mp3 "C" by "Abba".
    void addTaggedSongs()
    {
        // One short tone is made once and its bytes are reused; the four files differ in the tag
        // put after them. tone.mp3 itself is not added to the list.
        const QString tone = dir.filePath("tone.mp3");
        ASSERT_TRUE(fixtures::makeMp3(tone, 0.1));
        const QByteArray audio = fixtures::readAll(tone);
        // The columns are folder, file stem, title and artist. Folder order, title order and the
        // order of adding all differ, so each kind of sort leaves its own result. Upper and lower
        // case are mixed to show that case is ignored.
        const char *const songs[][4] = {
            {"b", "s1", "b", "Band"}, {"d", "s2", "A", ""}, {"a", "s3", "a", "band"}, {"c", "s4", "C", "Abba"}};
        // tagged grows in step with the playlist, so tagged[k - 1] is song k in the order of
        // adding.
        for (const auto &s : songs) {
            const QString path = dir.filePath(QStringLiteral("songs/%1/%2.mp3").arg(s[0], s[1]));
            ASSERT_TRUE(touch(path, audio + tagBlock(s[2], s[3])));
            ASSERT_TRUE(window->controller().playlist().AddSong(path));
            tagged << path;
        }
    }

    // Turns 1-based song numbers into paths: {2, 3, 1, 4} gives tagged[1], tagged[2], tagged[0],
    // tagged[3]. addTaggedSongs must have run first, or the index is out of range.
    QStringList paths(const std::vector<int> &songNumbers) const
    {
        QStringList out;
        for (int k : songNumbers)
            out << tagged[k - 1];
        return out;
    }

    // Takes a 1-based row and returns the centre of its title cell in viewport coordinates, so
    // mouse events with this point must go to list->viewport() and not to the list. The row must
    // exist and be scrolled into view.
    QPoint rowPoint(int n) const
    {
        return list->visualRect(model().index(n - 1, PlaylistModel::TitleColumn)).center();
    }
    void clickRow(int n) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(n)); }

    // Both pointers belong to the window and are valid while it lives; SetUp fills them.
    PlaylistView *list = nullptr;
    PlaylistMenu *menu = nullptr;
    QStringList tagged;
};

// ---- the playlist menu ----

TEST_F(PlaylistWindow, TheListsMenuHasItsItemsInOrder)
{
    // Each action becomes "objectName=text", with "-" as the text of a separator. One comparison
    // thus checks names, labels, separators and order together, and an added or missing item fails
    // it too.
    const auto entries = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions())
            out << a->objectName() + "=" + (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(menu->title(), "Sort");
    EXPECT_EQ(entries(menu), (QStringList{"mnuOpen=&Open", "mnuOpenUrl=Open &URL...\tCtrl+U", "mnuSave=&Save", "mnuBar=-", "mnuClear=&Clear",
                                          "mnuDelete=&Delete", "mnuJump=&Jump to Song", "mnuBar2=-", "mnuHidePlaylist=&Hide Playlist",
                                          "mnuBar6=-", "mnuSortBy=Sort &By", "mnuBar3=-",
                                          "mnuFileInfo=&File Info", "mnuPref=&Preferences"}));
    EXPECT_EQ(entries(menu->mnuSortByMenu),
              (QStringList{"mnuArtist=&Artist/Songtitle", "mnuTitle=&Songtitle", "mnuFilename=&Filename",
                           "mnuBar4=-", "mnuRandom=&Randomize", "mnuReverse=R&everse Order"}));
    EXPECT_EQ(entries(menu->mnuPrefMenu),
              (QStringList{"mnuFont=&Font", "mnuFontColor=Font &Color", "mnuBackColor=&Back Color", "mnuListOptions=&Options"}));
}

// ---- the column headings ----

TEST_F(PlaylistWindow, EveryHeadingShowsWholeInItsColumnForAnyCountOfRowsAndAnyFont)
{
    // The cast gives null if the list carries a plain header, which would have no shownHeading to
    // ask.
    auto *header = qobject_cast<PlaylistHeader *>(list->header());
    ASSERT_TRUE(header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The text needs its own width plus the style's margin on both sides. It is measured with the
    // header's current font, so the lambda follows the font changes below.
    const auto fits = [&](int column) {
        return header->fontMetrics().horizontalAdvance(header->shownHeading(column)) + 2 * margin
               <= header->sectionSize(column);
    };
    // The two counts give row numbers of one digit and of five, each tried at the usual, a smaller
    // and a larger font.
    for (const int rows : {1, 10000}) {
        for (const double scale : {1.0, 0.6, 1.5}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, font x" << scale);
            window->controller().playlist().Clear();
            std::vector<PlaylistSong> songs;
            for (int n = 1; n <= rows; ++n)
                songs.push_back({QStringLiteral("/m/%1.wav").arg(n), QStringLiteral("t"), QStringLiteral("a")});
            // The songs go into the model in one call instead of 10000 calls of AddSong. The
            // vector is built anew for each font, since the move gives its contents away.
            window->controller().playlist().model().Append(std::move(songs));
            QFont font = QApplication::font();
            // The scale is applied to the application's font, not to the list's current one, so
            // the factors don't multiply: 1.5 means 1.5 times the usual size, not 1.5 times the
            // 0.6 set before.
            font.setPointSizeF(font.pointSizeF() * scale);
            list->setFont(font);
            for (int column = 0; column < model().columnCount(); ++column) {
                const QString full = model().headerData(column, Qt::Horizontal).toString();
                const QString shown = header->shownHeading(column);
                EXPECT_TRUE(fits(column)) << shown.toStdString() << " in " << header->sectionSize(column) << " px";
                // The whole heading, or the short form the list gives for it; its tool tip names it.
                EXPECT_TRUE(shown == full
                            || shown == model().headerData(column, Qt::Horizontal, PlaylistModel::ShortHeadingRole))
                    << shown.toStdString();
                // The tool tip carries the full heading even where the short form is shown, so the
                // reader can still find the whole word.
                EXPECT_EQ(model().headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(), full);
            }
            // The model keeps "Number" as the heading whatever the width; shortening is the
            // header's choice when it draws. The title column is expected to show its full heading
            // in each of these cases.
            EXPECT_EQ(model().headerData(PlaylistModel::NumberColumn, Qt::Horizontal).toString(), "Number");
            EXPECT_EQ(header->shownHeading(PlaylistModel::TitleColumn), "SongTitle");
        }
    }
    // The narrow number column at the window's usual font: "Number" would be cut, so the short form.
    list->setFont(QApplication::font());
    // The list still holds the 10000 rows of the last round, now back at the application's font.
    EXPECT_NE(header->shownHeading(PlaylistModel::NumberColumn), "Number");
}

struct ReorderCase
{
    // Object name of the menu action to trigger, also printed to tell which case failed.
    const char *item;
    std::vector<int> songs;  // the songs of addTaggedSongs, top to bottom afterwards; empty: drawn
    bool rebuilt;            // rows rebuilt (no highlight) rather than texts swapped in place
};

// Each case refills the list in the original order and plays song 2 before it triggers the item,
// so the result doesn't depend on the case before it. The sort must change the rows without a
// single call to the engine.
TEST_F(PlaylistWindow, EachSortItemReordersTheListItsWay)
{
    // Case is ignored in both text sorts. "A" and "a" are equal titles, so songs 2 and 3 keep
    // their order; byte order would put "C" before "a" and give 2, 4, 3, 1. "band" and "Band" are
    // one artist, so the title decides between songs 3 and 1.
    const ReorderCase cases[] = {
        {"mnuTitle", {2, 3, 1, 4}, false},     // A, a, b, C: equal titles in the order found
        {"mnuArtist", {2, 4, 3, 1}, false},    // no artist, Abba, band/a, Band/b
        {"mnuFilename", {3, 1, 4, 2}, true},   // by folder a, b, c, d
        {"mnuReverse", {4, 3, 2, 1}, true},
        {"mnuRandom", {}, true},
    };
    addTaggedSongs();
    // The original order and row texts are kept outside the loop; each case restores the first and
    // compares against the second.
    const QStringList start = model().Filenames();
    const QStringList startRows = rowsOf(model());
    for (const ReorderCase &c : cases) {
        window->controller().playlist().Clear();
        for (const QString &p : start)
            ASSERT_TRUE(window->controller().playlist().AddSong(p));
        // Song 2 is playing.
        clickRow(2);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(2));
        // The preconditions of the case: song 2 is current, loaded and highlighted. Without them
        // the later checks that nothing changed would prove nothing.
        ASSERT_EQ(window->controller().playOrder().Current(), 2) << c.item;
        ASSERT_EQ(engine.MediaFile(), tagged[1]);
        ASSERT_TRUE(model().IsBold(2));
        const QString songLabel = child<QLabel>(*window, "Label1")->text();
        // Drops the calls that the double click caused, so the empty log checked below speaks for
        // the sort alone.
        engine.clearCalls();

        QStringList expected = paths(c.songs);
        if (c.songs.empty()) {
            // The expected shuffle is worked out with the same generator that the menu item draws
            // from. It is reset before this calculation and again after it, so that the item
            // starts from the same point and draws the same numbers.
            ResetRandomGenerator();
            expected = start;
            // Walks the four positions and swaps each with a drawn index from 0 to 3. If the draws
            // were 2, 0, 3, 1, songs 1 2 3 4 would become 3 2 1 4, then 2 3 1 4, then 2 3 4 1, and
            // at last 2 1 4 3. The number of draws and their bound must match the item's, or the
            // two sequences drift apart.
            for (int i = 0; i < expected.size(); ++i)
                expected.swapItemsAt(RandomIndex(int16_t(expected.size() - 1)), i);
            ResetRandomGenerator();
        }
        item(c.item)->trigger();

        EXPECT_EQ(model().Filenames(), expected) << c.item;
        EXPECT_TRUE(invariantsHold(model())) << c.item;
        // Every song keeps its own title and artist wherever it went.
        QStringList rows = rowsOf(model()), want = startRows;
        // The order differs by design, so both lists are sorted and compared as sets of rows. want
        // is a copy, which leaves startRows unchanged for the next case.
        rows.sort();
        want.sort();
        EXPECT_EQ(rows, want) << c.item;
        // The song goes on playing; the current number and the display stay.
        EXPECT_EQ(window->controller().playOrder().Current(), 2) << c.item;
        EXPECT_EQ(engine.MediaFile(), tagged[1]) << c.item;
        EXPECT_EQ(engine.MediaState(), MediaEngine::Playing) << c.item;
        EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
        EXPECT_EQ(child<QLabel>(*window, "Label1")->text(), songLabel) << c.item;
        // The highlight and the selection belong to the position; a rebuild drops the highlight.
        EXPECT_EQ(model().IsBold(2), !c.rebuilt) << c.item;
        // After a sort by title, song 2 stands in row 1, yet row 2 keeps both highlight and
        // selection. After a rebuild the selection is not checked.
        if (!c.rebuilt) {
            EXPECT_EQ(list->SelectedSong(), 2) << c.item;
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// ---- removing ----

struct RemoveCase
{
    const char *name;
    // With the menu item the modifiers field is not used.
    bool byMenu;                     // the "&Delete" item, else the Delete key with these modifiers
    Qt::KeyboardModifiers modifiers;
    // Goes into options.confirmDelete before the removal; in the table a box is expected exactly
    // where this is true.
    bool confirm;
    QMessageBox::StandardButton answer;  // NoButton: no box expected
    bool removed;
};

// Goes through both ways to delete, with the confirmation off and on. The song above the playing
// one is removed, which shifts the playing row while the playing itself must not be disturbed.
TEST_F(PlaylistWindow, DeleteAsksAsConfiguredAndRemovesTheSelectedSong)
{
    const RemoveCase cases[] = {
        {"key, no confirmation", false, Qt::NoModifier, false, QMessageBox::NoButton, true},
        {"shift+key", false, Qt::ShiftModifier, false, QMessageBox::NoButton, true},
        {"ctrl+alt+key", false, Qt::ControlModifier | Qt::AltModifier, false, QMessageBox::NoButton, true},
        {"menu item", true, Qt::NoModifier, false, QMessageBox::NoButton, true},
        {"key, answered Yes", false, Qt::NoModifier, true, QMessageBox::Yes, true},
        {"key, answered No", false, Qt::NoModifier, true, QMessageBox::No, false},
        {"menu item, answered Yes", true, Qt::NoModifier, true, QMessageBox::Yes, true},
        {"menu item, answered No", true, Qt::NoModifier, true, QMessageBox::No, false},
    };
    // The files are really created, so that the check at the end of each case can show that the
    // removal left song 2 on disk.
    const QStringList songs{dir.filePath("m/1.wav"), dir.filePath("m/2.wav"), dir.filePath("m/3.wav")};
    for (const QString &p : songs)
        ASSERT_TRUE(touch(p));
    for (const RemoveCase &c : cases) {
        window->controller().playlist().Clear();
        for (const QString &p : songs)
            ASSERT_TRUE(window->controller().playlist().AddSong(p));
        // Song 3 is playing; song 2 is selected.
        clickRow(3);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(3));
        ASSERT_TRUE(model().IsBold(3)) << c.name;
        // A single click moves the selection to song 2 without playing it, so the selected and the
        // playing song are different ones.
        clickRow(2);
        ASSERT_EQ(list->SelectedSong(), 2);
        list->setFocus();
        engine.clearCalls();
        window->controller().state().options.confirmDelete = c.confirm;

        bool asked = false;
        // The handler must be set up before the deletion is triggered, because the box holds that
        // call until a button is clicked. Where no box is expected, none is set up and asked stays
        // false.
        if (c.answer != QMessageBox::NoButton) {
            whenModal<QMessageBox>([&](QMessageBox *box) {
                asked = true;
                EXPECT_EQ(box->windowTitle(), "Are you sure?");
                EXPECT_EQ(box->text(), "Are you sure you want to remove this song from your playlist?\r\n"
                                       "The song will still be on your computer at:\r\n"
                                           + songs[1]);
                EXPECT_EQ(box->icon(), QMessageBox::Question);
                EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
                // Yes is the default button, so pressing Enter in the box confirms the removal.
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
                box->button(c.answer)->click();
            });
        }
        if (c.byMenu)
            item("mnuDelete")->trigger();
        else
            QTest::keyClick(list, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(asked, c.answer != QMessageBox::NoButton) << c.name;

        // Song 3 is the last row whatever the answer, so the size of this list is also the row of
        // the highlight: 2 after a removal, 3 when the song was kept.
        const QStringList left = c.removed ? QStringList{songs[0], songs[2]} : songs;
        EXPECT_EQ(model().Filenames(), left) << c.name;
        EXPECT_TRUE(invariantsHold(model())) << c.name;
        // The highlight moves up with the playing song, which plays on; the number stays.
        EXPECT_TRUE(model().IsBold(int(left.size()))) << c.name;
        // The current number is not adjusted by the removal, so it can be larger than the number
        // of rows: here 3 with two songs left.
        EXPECT_EQ(window->controller().playOrder().Current(), 3) << c.name;
        EXPECT_EQ(engine.MediaFile(), songs[2]) << c.name;
        EXPECT_TRUE(engine.calls().isEmpty()) << c.name;
        EXPECT_TRUE(QFileInfo::exists(songs[1])) << c.name;  // the file itself is never touched
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Returns the highlighted rows as 1-based numbers in ascending order. Comparing the whole result
// also finds a second highlight that was left behind, which a check of one row would miss.
std::vector<int> boldRows(const PlaylistModel &model)
{
    std::vector<int> rows;
    for (int n = 1; n <= model.Count(); ++n)
        if (model.IsBold(n))
            rows.push_back(n);
    return rows;
}

// After a removal above the playing song, its row and the current number differ. This test checks
// that the next song change takes the highlight off the row that really has it, not off the row of
// the current number.
TEST_F(PlaylistWindow, OnlyTheCurrentRowIsBoldAfterRemovalsAboveIt)
{
    QStringList songs;
    for (int i = 1; i <= 5; ++i)
        songs << dir.filePath(QStringLiteral("m/%1.wav").arg(i));
    for (const QString &p : songs)
        ASSERT_TRUE(touch(p) && window->controller().playlist().AddSong(p));
    // With the question off, the Delete key removes the song at once and no box has to be
    // answered.
    window->controller().state().options.confirmDelete = false;
    clickRow(3);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(3));
    ASSERT_EQ(boldRows(model()), std::vector<int>{3});

    // Song 1 goes; the playing song's row moves up to 2 and stays bold, CurrentSong stays 3.
    clickRow(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(boldRows(model()), std::vector<int>{2});
    ASSERT_EQ(window->controller().playOrder().Current(), 3);

    // The next song change leaves its own row bold, and no other.
    QTest::mouseClick(child(*window, "imgNext"), Qt::LeftButton);
    // Next counts on from the current number, 3, and not from the highlighted row, 2. With song 1
    // gone the rows hold songs 2, 3, 4 and 5, so row 4 is m/5.wav, which is songs[4].
    EXPECT_EQ(window->controller().playOrder().Current(), 4);
    EXPECT_EQ(engine.MediaFile(), songs[4]);
    EXPECT_EQ(boldRows(model()), std::vector<int>{4});

    // And so for a double click on a row above the highlight.
    clickRow(1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(boldRows(model()), std::vector<int>{1});
}

// The same list serves both answers: No must leave the six songs as they were, and Yes then
// removes the same selection.
TEST_F(PlaylistWindow, SeveralSelectedSongsGoAfterOneQuestionAndThePlayingSongPlaysOn)
{
    QStringList songs;
    for (int i = 1; i <= 6; ++i)
        songs << dir.filePath(QStringLiteral("m/%1.wav").arg(i));
    for (const QString &p : songs)
        ASSERT_TRUE(touch(p) && window->controller().playlist().AddSong(p));
    // Song 4 plays, with two of the songs to be removed above it and one below, so its row must
    // move by two and not by three.
    clickRow(4);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(4));
    ASSERT_TRUE(model().IsBold(4));
    window->controller().state().options.confirmDelete = true;

    struct Case
    {
        const char *name;
        QMessageBox::StandardButton answer;
        QStringList left;
        int bold; // row bold afterwards
    };
    // The order of the cases matters, because the list is not refilled between them. Yes removes
    // rows 1, 2 and 5 and leaves songs 3, 4 and 6; the playing song 4 moves from row 4 to row 4 -
    // 2 = 2.
    const Case cases[] = {
        {"answered No", QMessageBox::No, songs, 4},
        {"answered Yes", QMessageBox::Yes, {songs[2], songs[3], songs[5]}, 2},
    };
    for (const Case &c : cases) {
        // The plain click starts a new selection at row 1, Shift extends it to row 2 and Ctrl adds
        // row 5. That gives a selection with a gap, so removing one row must not shift the numbers
        // of those still to go.
        clickRow(1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(5));
        ASSERT_EQ(list->SelectedSongs(), (std::vector<int>{1, 2, 5}));
        list->setFocus();
        engine.clearCalls();
        int asked = 0;
        // Counts the boxes instead of noting that one came, so that a question for each song would
        // be noticed.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            ++asked;
            EXPECT_EQ(box->windowTitle(), "Are you sure?");
            // For several songs the box gives their count and names no path, unlike the box for a
            // single song.
            EXPECT_EQ(box->text(), "Are you sure you want to remove these 3 songs from your playlist?\r\n"
                                   "The songs will still be on your computer.");
            box->button(c.answer)->click();
        });
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(asked, 1) << c.name;
        EXPECT_EQ(model().Filenames(), c.left) << c.name;
        EXPECT_TRUE(invariantsHold(model())) << c.name;
        EXPECT_EQ(boldRows(model()), std::vector<int>{c.bold}) << c.name;
        // The playing song plays on under its old number, as after one removal.
        EXPECT_EQ(window->controller().playOrder().Current(), 4) << c.name;
        EXPECT_EQ(engine.MediaFile(), songs[3]) << c.name;
        EXPECT_TRUE(engine.calls().isEmpty()) << c.name;
    }
    for (const QString &p : songs)
        EXPECT_TRUE(QFileInfo::exists(p)); // the files themselves are never touched
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Adds files and folders through the dialog's name box and checks the order in which they arrive,
// then how a name with a trailing slash is treated.
TEST_F(PlaylistWindow, OpenTakesSeveralFilesInTheOrderShownAndFoldersWalkedAsADropWalksThem)
{
    const QString folder = dir.filePath("several");
    for (const char *name : {"b.wav", "a.wav", "c.mid", "sub/y.wav", "sub/x.mp3", "sub/deeper/z.wav"})
        ASSERT_TRUE(touch(folder + QLatin1Char('/') + QLatin1String(name)));
    struct Case
    {
        const char *typed; // in the dialog's name box, inside the folder
        QStringList added; // relative to the folder
    };
    // Several names are typed in quotes. In the first case they are typed in reverse, so the
    // sorted result can't come from the typing order. In the last case the songs of the folder
    // come before the single file.
    const Case cases[] = {
        {"\"c.mid\" \"b.wav\" \"a.wav\"", {"a.wav", "b.wav", "c.mid"}}, // as the dialog lists them
        {"sub", {"sub/deeper/z.wav", "sub/x.mp3", "sub/y.wav"}},          // subfolders first, as a drop
        {"\"sub\" \"a.wav\"", {"sub/deeper/z.wav", "sub/x.mp3", "sub/y.wav", "a.wav"}},
    };
    for (const Case &c : cases) {
        window->controller().playlist().Clear();
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            showFolder(dialog, folder);
            // A failed ASSERT in showFolder ends that function alone, so the outcome is asked for
            // here. The dialog must still be closed, or the click that opened it would never
            // return. HasFailure also reports earlier failures of this test, so the cases after
            // one are cancelled as well.
            if (::testing::Test::HasFailure()) {
                dialog->reject();
                return;
            }
            typeAndAccept(dialog, QString::fromUtf8(c.typed));
        });
        QTest::mouseClick(child<QPushButton>(*window, "Command1"), Qt::LeftButton);
        // The click can return before the chosen folders are fully walked, so the list is read
        // after the walk has ended.
        ASSERT_TRUE(walkEnds(*window));
        QStringList expected;
        for (const QString &a : c.added)
            expected << folder + QLatin1Char('/') + a;
        EXPECT_EQ(model().Filenames(), expected) << c.typed;
        EXPECT_TRUE(invariantsHold(model()));
    }

    // A folder's name typed with its slash opens it in the dialog, as before; nothing is added.
    window->controller().playlist().Clear();
    // Kept outside the handler because the dialog is closed by the time its folder is compared.
    QString shownAfter;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        showFolder(dialog, folder);
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(box, nullptr);
        // The slash makes the difference: "sub" above was accepted and its songs were added, while
        // "sub/" changes the dialog's folder and leaves it open.
        box->setText(QStringLiteral("sub/"));
        QTest::keyClick(box, Qt::Key_Return);
        shownAfter = dialog->directory().absolutePath();
        // Enter didn't accept the dialog, so it has to be cancelled here for the click to return.
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    QTest::mouseClick(child<QPushButton>(*window, "Command1"), Qt::LeftButton);
    ASSERT_TRUE(walkEnds(*window));
    EXPECT_EQ(shownAfter, folder + QStringLiteral("/sub"));
    EXPECT_EQ(model().Count(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Runs once through the button and once through the menu item. Each round ends with an empty list,
// so the next one can add its two songs without clearing first.
TEST_F(PlaylistWindow, ClearButtonAndItemEmptyTheListWhileTheSongPlaysOn)
{
    for (const char *how : {"cmdClear", "mnuClear"}) {
        for (const char *p : {"/m/a.wav", "/m/b.mid"})
            ASSERT_TRUE(window->controller().playlist().AddSong(p));
        clickRow(2);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(2));
        ASSERT_EQ(engine.MediaState(), MediaEngine::Playing);
        const QString songLabel = child<QLabel>(*window, "Label1")->text();
        const QString caption = window->windowTitle();
        engine.clearCalls();
        window->controller().state().options.confirmDelete = true;  // clearing never asks
        // The name is turned into a std::string because == on two char pointers would compare
        // addresses, not text.
        if (std::string(how) == "cmdClear")
            QTest::mouseClick(child<QPushButton>(*window, how), Qt::LeftButton);
        else
            item(how)->trigger();
        EXPECT_EQ(model().Count(), 0) << how;
        EXPECT_EQ(list->model()->rowCount(), 0) << how;
        EXPECT_TRUE(engine.calls().isEmpty()) << how;
        EXPECT_EQ(engine.MediaFile(), "/m/b.mid") << how;
        // The current number outlives the list it pointed into: it stays 2 with no rows left, as
        // the song still plays.
        EXPECT_EQ(window->controller().playOrder().Current(), 2) << how;
        EXPECT_EQ(child<QLabel>(*window, "Label1")->text(), songLabel) << how;
        EXPECT_EQ(window->windowTitle(), caption) << how;
    }
    EXPECT_TRUE(messages.isEmpty());
}

// ---- the list's mouse input ----

TEST_F(PlaylistWindow, RightClickSelectsTheRowUnderThePointerAndOpensTheMenuThere)
{
    for (const char *p : {"/m/a.wav", "/m/b.wav", "/m/c.wav"})
        ASSERT_TRUE(window->controller().playlist().AddSong(p));
    clickRow(1);
    // A point near the lower edge, meant to be below the last row. The next line makes sure of it,
    // since a lower window or taller rows could put a song there.
    const QPoint belowRows(40, list->viewport()->height() - 4);
    ASSERT_FALSE(list->indexAt(belowRows).isValid());
    // Each point goes with the song expected to be selected after the click, and 0 stands for
    // none. The click below the rows comes between two rows, so it must really drop a selection
    // and not just find none.
    const std::pair<QPoint, int> clicks[] = {{rowPoint(3), 3}, {belowRows, 0}, {rowPoint(2), 2}};
    for (const auto &[at, selected] : clicks) {
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(list->SelectedSong(), selected);
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        EXPECT_TRUE(menu->isVisible());
        // The menu's corner may be off by 2 pixels from the pointer, horizontal and vertical
        // distance added together.
        EXPECT_LE((menu->pos() - list->viewport()->mapToGlobal(at)).manhattanLength(), 2);
        // The menu must be closed before the next click, or it would still be the active popup and
        // catch that click.
        menu->close();
    }
    EXPECT_EQ(model().Count(), 3);
    EXPECT_TRUE(engine.calls().isEmpty());
}

TEST_F(PlaylistWindow, DoubleClickPlaysTheSongOfTheRowsNumber)
{
    for (const char *p : {"/m/a.wav", "/m/b.mp3", "/m/c.mid"})
        ASSERT_TRUE(window->controller().playlist().AddSong(p));
    clickRow(2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(window->controller().playOrder().Current(), 2);
    // The whole log is compared, so the file must be set first, playing must follow, and no other
    // call may come between or after.
    EXPECT_EQ(engine.calls(), (QStringList{"MediaFile /m/b.mp3", "MediaPlay"}));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    EXPECT_TRUE(model().IsBold(2));
    EXPECT_FALSE(window->controller().state().bStoppedByUser);

    // With no row selected a double click does nothing.
    engine.clearCalls();
    // The selection is dropped and the click lands below the three rows, so there is no song for
    // the double click to take.
    list->clearSelection();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, list->viewport()->height() - 4));
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_EQ(window->controller().playOrder().Current(), 2);
}

// Sends one drop that mixes a folder, a song, a playlist and a file that doesn't exist, and checks
// that they are added after the song already listed, in the order of the drop.
TEST_F(PlaylistWindow, AFileManagersDropAddsFilesWalksFoldersAndOpensPlaylists)
{
    ASSERT_TRUE(touch(dir.filePath("drop/My.Music/A/x.mp3")));
    ASSERT_TRUE(touch(dir.filePath("drop/My.Music/y.mp3")));
    ASSERT_TRUE(touch(dir.filePath("drop/My.Music/notes.txt")));
    ASSERT_TRUE(touch(dir.filePath("drop/one song.wav")));
    // The playlist's entry is relative and must be taken from the playlist's own folder, which
    // gives drop/sub/listed.wav. That file is never created, yet it is expected in the list.
    ASSERT_TRUE(touch(dir.filePath("drop/list.m3u8"), "#EXTM3U\n#EXTINF:5,Band - Listed\nsub/listed.wav\n"));
    ASSERT_TRUE(window->controller().playlist().AddSong("/m/first.mid"));

    // As a file manager sends it: percent-encoded file URLs, CR LF after each, a comment line.
    QByteArray uriList = "# dragged from a file manager\r\n";
    for (const QString &p : {dir.filePath("drop/My.Music") + "/", dir.filePath("drop/one song.wav"),
                             dir.filePath("drop/list.m3u8"), dir.filePath("drop/missing.mp3")})
        uriList += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    QMimeData mime;
    // The raw bytes are set instead of using setUrls, so that the comment line, the encoding and
    // the line ends reach the list's own reading of the data.
    mime.setData(QStringLiteral("text/uri-list"), uriList);
    const QPoint at = rowPoint(1);
    // Enter, move and drop are sent in the order of a real drag, straight to the viewport, which
    // receives them in an item view.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(walkEnds(*window));

    // Of the folder, A/x.mp3 comes before y.mp3 because subfolders go first, and notes.txt is left
    // out. The dot in "My.Music" must not make the folder look like a file. The playlist is
    // replaced by its entry, and the missing song is listed by its name.
    EXPECT_EQ(model().Filenames(),
              (QStringList{"/m/first.mid", dir.filePath("drop/My.Music/A/x.mp3"), dir.filePath("drop/My.Music/y.mp3"),
                           dir.filePath("drop/one song.wav"), dir.filePath("drop/sub/listed.wav"),
                           dir.filePath("drop/missing.mp3")}));
    EXPECT_TRUE(invariantsHold(model()));
    // The dropped playlist opens as the open command opens it: song 1 becomes current, unplayed.
    EXPECT_EQ(engine.calls(), QStringList{"MediaFile /m/first.mid"});
    EXPECT_EQ(list->SelectedSong(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

struct DropActionCase
{
    // The actions the drag source offers; the list can choose among these and no others.
    Qt::DropActions possible;
    // The action preset on each event before it is sent, in the place of the one a file manager
    // would suggest.
    Qt::DropAction proposed;
    Qt::DropAction taken;  // IgnoreAction: the drop is refused
};

// A file manager deletes what was dropped as a move; the list only reads names, so it takes a copy.
TEST_F(PlaylistWindow, ADropIsTakenAsACopyNeverAsAMove)
{
    const QString song = dir.filePath("keep/song.wav");
    ASSERT_TRUE(touch(song));
    // A copy is taken where it is offered, even when a move is proposed. Without a copy the link
    // is next, as it also leaves the file in place. A source that offers nothing but a move is
    // refused.
    const DropActionCase cases[] = {
        {Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, Qt::CopyAction},
        {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, Qt::MoveAction, Qt::LinkAction},
        {Qt::MoveAction, Qt::MoveAction, Qt::IgnoreAction},
    };
    for (const DropActionCase &c : cases) {
        window->controller().playlist().Clear();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(song)});
        const QPoint at(20, 20);
        const bool taken = c.taken != Qt::IgnoreAction;
        QDragEnterEvent enter(at, c.possible, &mime, Qt::LeftButton, Qt::NoModifier);
        // Each event is an object of its own, so the proposal has to be set again on the move and
        // on the drop.
        enter.setDropAction(c.proposed);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), taken) << int(c.possible);
        QDragMoveEvent move(at, c.possible, &mime, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(c.proposed);
        QCoreApplication::sendEvent(list->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), taken) << int(c.possible);
        // The drop is sent even where enter and move were refused, which a real drag would not do.
        // It shows that the drop refuses by itself.
        QDropEvent drop(QPointF(at), c.possible, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(c.proposed);
        QCoreApplication::sendEvent(list->viewport(), &drop);
        EXPECT_EQ(drop.isAccepted(), taken) << int(c.possible);
        ASSERT_TRUE(walkEnds(*window));
        // On a refused event the action has no meaning, so it is compared for accepted ones.
        if (taken) {
            EXPECT_EQ(enter.dropAction(), c.taken) << int(c.possible);
            EXPECT_EQ(move.dropAction(), c.taken) << int(c.possible);
            EXPECT_EQ(drop.dropAction(), c.taken) << int(c.possible);
        }
        EXPECT_EQ(model().Filenames(), taken ? QStringList{song} : QStringList()) << int(c.possible);
    }
}

// ---- the open and save commands through the real dialogs ----

struct OpenCase
{
    const char *typed;        // relative to the test folder; empty: the dialog is cancelled
    // An entry that starts with a slash is expected as it stands; the others are put below the
    // test folder.
    QStringList added;        // relative paths appended
    bool loadsPlaylist;       // song 1 becomes current
};

// Runs each case through the button and through the menu item, and checks both what is added and
// whether the engine is told to load a song.
TEST_F(PlaylistWindow, OpenTakesAnyNameAndLoadsPlaylists)
{
    // The dialog of the first three types ("Play FLAC, Ogg, Opus and M4A files" off).
    window->controller().playlist().setMoreFormats(false);
    ASSERT_TRUE(touch(dir.filePath("open/tone.wav")));
    ASSERT_TRUE(touch(dir.filePath("open/readme.txt")));
    ASSERT_TRUE(touch(dir.filePath("open/party.mpl"), dir.filePath("open/tone.wav").toUtf8() + "\r\n/m/b.mid\r\n"));
    ASSERT_TRUE(touch(dir.filePath("open/MIX.MPL"), "/m/c.mp3\r\n"));
    // The two forms an entry can take here: "tone.wav" is relative to the playlist's folder, and
    // the file URL stands for /m/d.mid.
    ASSERT_TRUE(touch(dir.filePath("open/other.m3u8"), "#EXTM3U\n#EXTINF:1,A - B\ntone.wav\nfile:///m/d.mid\n"));
    // The entry uses backslashes. From the folder open, "..\open\tone.wav" goes up one level and
    // back down, which ends at open/tone.wav.
    ASSERT_TRUE(touch(dir.filePath("open/win.pls"), "[playlist]\r\nFile1=..\\open\\tone.wav\r\nNumberOfEntries=1\r\n"));
    const OpenCase cases[] = {
        {"", {}, false},
        {"open/tone.wav", {"open/tone.wav"}, false},
        {"open/gone.mp3", {"open/gone.mp3"}, false},  // need not exist: listed by its name
        {"open/readme.txt", {}, false},               // refused without a word
        {"open/MIX.MPL", {"/m/c.mp3"}, true},
        {"open/party", {"open/tone.wav", "/m/b.mid"}, true},  // no suffix typed: the playlist
        {"open/absent.mpl", {}, false},               // a missing playlist loads as nothing
        {"open/other.m3u8", {"open/tone.wav", "/m/d.mid"}, true},
        {"open/win.pls", {"open/tone.wav"}, true},
    };
    for (const char *how : {"Command1", "mnuOpen"}) {
        for (const OpenCase &c : cases) {
            window->controller().playlist().Clear();
            // A song already in the list shows that opening appends and doesn't replace. It is
            // also song 1, so loading a playlist makes this song current and not the first one
            // loaded.
            ASSERT_TRUE(window->controller().playlist().AddSong("/m/already.wav"));
            engine.clearCalls();
            // The checks in the handler run only if a dialog appears; without this flag a command
            // that opened none could pass the cases that add nothing.
            bool seen = false;
            whenModal<QFileDialog>([&](QFileDialog *dialog) {
                seen = true;
                EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
                EXPECT_EQ(dialog->nameFilters(),
                          (QStringList{"MP3 Audio (*.mp3)", "Wave Files (*.wav)", "MIDI Files (*.mid)",
                                       "PlayList (*.mpl)", "Other Players' Playlists (*.m3u *.m3u8 *.pls)",
                                       "All Files (*.*)"}));
                if (QString(c.typed).isEmpty())
                    dialog->reject();
                else
                    typeAndAccept(dialog, dir.filePath(c.typed));
            });
            if (std::string(how) == "Command1")
                QTest::mouseClick(child<QPushButton>(*window, how), Qt::LeftButton);
            else
                item(how)->trigger();
            EXPECT_TRUE(seen) << how << " " << c.typed;
            ASSERT_TRUE(walkEnds(*window));

            QStringList expected{"/m/already.wav"};
            for (const QString &a : c.added)
                expected << (a.startsWith('/') ? a : dir.filePath(a));
            EXPECT_EQ(model().Filenames(), expected) << how << " " << c.typed;
            EXPECT_TRUE(invariantsHold(model()));
            // Loading a playlist sets the file of song 1 and doesn't start it, so the log holds no
            // MediaPlay. Adding single songs leaves the log empty.
            const QStringList shown{"MediaFile /m/already.wav"};
            EXPECT_EQ(engine.calls(), c.loadsPlaylist ? shown : QStringList()) << how << " " << c.typed;
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Saves one list under several names and types and compares the written files byte for byte. The
// three songs cover a plain path, one with letters outside ASCII, and one below the folder the
// playlists are saved in.
TEST_F(PlaylistWindow, SaveWritesThePathsUnderTheChosenName)
{
    ASSERT_TRUE(window->controller().playlist().AddSong("/m/a.mp3"));
    ASSERT_TRUE(window->controller().playlist().AddSong(QString::fromUtf8("/m/Ærø b.wav")));
    ASSERT_TRUE(window->controller().playlist().AddSong(dir.filePath("out/below.mid")));
    // The mpl form is one absolute path per line in UTF-8, each ended by CR LF, with no header.
    // The song in the playlist's own folder is written in full here too.
    const QByteArray mpl = QString::fromUtf8("/m/a.mp3\r\n/m/Ærø b.wav\r\n").toUtf8()
                           + dir.filePath("out/below.mid").toUtf8() + "\r\n";
    // The m3u8 form starts with its header line, and a song below the playlist's folder is written
    // relative to it: out/below.mid becomes below.mid. Songs elsewhere keep their absolute path.
    const QByteArray m3u8 = QString::fromUtf8("#EXTM3U\r\n/m/a.mp3\r\n/m/Ærø b.wav\r\nbelow.mid\r\n").toUtf8();
    const struct
    {
        const char *how;
        const char *typed;
        const char *type;     // the type chosen in the dialog; empty: the first
        const char *written;  // empty: cancelled, nothing written
        QByteArray bytes;
    } cases[] = {
        {"cmdSave", "out/one.mpl", "", "out/one.mpl", mpl},
        {"mnuSave", "out/two.mpl", "", "out/two.mpl", mpl},
        {"cmdSave", "out/bare", "", "out/bare.mpl", mpl},
        {"mnuSave", "", "", "", {}},
        {"cmdSave", "out/other", "M3U8 Playlist (*.m3u8)", "out/other.m3u8", m3u8},
        {"mnuSave", "out/named.m3u8", "", "out/named.m3u8", m3u8},      // the name's extension decides
        {"cmdSave", "out/three.mpl", "M3U8 Playlist (*.m3u8)", "out/three.mpl", mpl},
    };
    // The target folder must exist before the first save. Adding out/below.mid above did not need
    // it, since a listed song need not exist.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
    for (const auto &c : cases) {
        bool seen = false;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            seen = true;
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog->nameFilters(), (QStringList{"Playlist (*.mpl)", "M3U8 Playlist (*.m3u8)"}));
            if (*c.type) {
                // As the user picks it: in the dialog's type box.
                auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(types, nullptr);
                // One step down from the first type reaches the second, and the dialog offers just
                // these two. The check after it makes sure that the key really changed the filter.
                QTest::keyClick(types, Qt::Key_Down);
                EXPECT_EQ(dialog->selectedNameFilter(), QString(c.type));
            }
            if (QString(c.typed).isEmpty())
                dialog->reject();
            else
                typeAndAccept(dialog, dir.filePath(c.typed));
        });
        if (std::string(c.how) == "cmdSave")
            QTest::mouseClick(child<QPushButton>(*window, c.how), Qt::LeftButton);
        else
            item(c.how)->trigger();
        EXPECT_TRUE(seen) << c.how;
        // A cancelled save has no file to read; the folder listing at the end shows that it wrote
        // none.
        if (QString(c.written).isEmpty())
            continue;
        EXPECT_EQ(fixtures::readAll(dir.filePath(c.written)), c.bytes) << c.typed;
    }
    // Seven cases with one cancelled leave six files. "bare" got .mpl and "other" got .m3u8 from
    // the chosen type, with no copy left under the bare name. A typed suffix wins over the type,
    // so three.mpl stays an mpl file.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files),
              (QStringList{"bare.mpl", "named.m3u8", "one.mpl", "other.m3u8", "three.mpl", "two.mpl"}));
    // Saving must leave the list and the engine as they were.
    EXPECT_EQ(model().Count(), 3);
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
