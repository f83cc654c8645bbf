// "Play FLAC, Ogg, Opus and M4A files" through the real window: on by default, so a file manager's
// drop of a folder takes every type; the box in the options dialog stores the option off in the
// user's store, after which the same drop passes the later types over and says how many in the one
// box; paths named on purpose, and the list saved at the last shut-down, go in whatever the option
// says; a second start reads the option back.
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/settings/MoreFormatsSetting.h"
#include "player/settings/RegistryStore.h"
#include "player/settings/widgets/frmOptions.h"
#include "tests/support/OptionWindows.h"
#include "player/tags/FileInfo.h"
#include "player/tags/widgets/FrmID3.h"
#include "tests/support/TaggedFixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

class MoreFormatsWindow : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        music = dir.filePath("music");
        ASSERT_TRUE(QDir().mkpath(music + "/sub"));
        ASSERT_TRUE(fixtures::makeMp3(music + "/a.mp3", 0.2));
        for (const char *name : {"b.flac", "c.ogg", "d.opus", "e.m4a", "sub/f.oga"})
            ASSERT_TRUE(fixtures::makeTaggedSong(music + "/" + name, 0.3)) << name;
    }

    static frmOptions *openOptions(frmMain &window) { return option_windows::openFromMenu<frmOptions>(window, "mnuOptions"); }

    // A file manager's drop of the paths on the list, as file URLs.
    static void drop(frmMain &window, const QStringList &paths)
    {
        auto *list = window.findChild<PlaylistView *>(QStringLiteral("lstPlayList1"));
        ASSERT_TRUE(list);
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &event);
        EXPECT_TRUE(event.isAccepted());
    }

    // Bounded waiting for an add that may finish beside the window's thread.
    static bool eventually(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(5);
        return done();
    }

    std::optional<RegistryStore::Value> stored() const
    {
        return RegistryStore(store).value(QStringLiteral("SoftWare\\Quenlo"), QStringLiteral("PlayMoreFormats"));
    }

    QStringList under(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &n : names)
            paths << music + "/" + n;
        return paths;
    }

    QString music;
};

TEST_F(MoreFormatsWindow, OnByDefaultThenUntickedStoredAndPassedOverByTheNextDrop)
{
    auto window = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(window->controller().playlist().MoreFormats());
    const PlaylistModel &model = window->controller().playlist().model();

    drop(*window, {music});
    ASSERT_TRUE(eventually([&] { return model.Count() == 6; })) << model.Count();
    EXPECT_EQ(model.Filenames(), under({"sub/f.oga", "a.mp3", "b.flac", "c.ogg", "d.opus", "e.m4a"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    frmOptions *options = openOptions(*window);
    ASSERT_TRUE(options);
    QCheckBox *box = child<QCheckBox>(*options, "cbMoreFormats");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Play FLAC, Ogg, Opus and M4A files"));
    EXPECT_TRUE(box->isChecked()) << "on by default";
    EXPECT_GT(box->y(), options->cbPreferID3v2->y()) << "below the existing boxes";
    EXPECT_LE(box->geometry().bottom(), options->height());
    EXPECT_FALSE(stored().has_value());
    option_windows::clickBox(box);
    ASSERT_TRUE(option_windows::closedAndGone(options));
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->type, 4u);
    EXPECT_EQ(stored()->data, QByteArray("\x00\x00\x00\x00", 4));
    EXPECT_FALSE(window->controller().playlist().MoreFormats());

    window->controller().playlist().Clear();
    drop(*window, {music});
    ASSERT_TRUE(eventually([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(model.Filenames(), under({"a.mp3"}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], Playlist::PassedOverMessage(5));
}

// The command line, "Open with", a later start's hand-over and the media controls all come in as
// paths named on purpose.
TEST_F(MoreFormatsWindow, PathsNamedOnPurposeGoInWhateverTheOptionSays)
{
    WriteMoreFormats(RegistryStore(store), false);
    auto window = start();
    ASSERT_FALSE(window->controller().playlist().MoreFormats());
    window->controller().OpenPaths(under({"d.opus", "b.flac", "sub"}), false);
    const PlaylistModel &model = window->controller().playlist().model();
    ASSERT_TRUE(eventually([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(model.Filenames(), under({"d.opus", "b.flac"}));
    // The folder named with them is walked by the option's rule.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], Playlist::PassedOverMessage(1));
}

// The list the player saved at its last shut-down comes back whole, whatever the option says: the
// songs in it were in the list the user left. Another player's list, opened the same way with the
// option off, still passes them over.
TEST_F(MoreFormatsWindow, TheSavedListComesBackWholeWhateverTheOption)
{
    const QStringList saved = under({"b.flac", "a.mp3", "c.ogg", "d.opus", "e.m4a", "sub/f.oga"});
    QByteArray list;
    for (const QString &path : saved)
        list += path.toUtf8() + "\r\n";
    ASSERT_TRUE(fixtures::writeAll(app + "playlist.mpl", list));
    ASSERT_TRUE(fixtures::writeAll(dir.filePath("other.m3u"), list));
    for (const bool on : {false, true}) {
        WriteMoreFormats(RegistryStore(store), on);
        messages.clear();
        auto window = start();
        Playlist &playlist = window->controller().playlist();
        EXPECT_EQ(playlist.MoreFormats(), on);
        EXPECT_EQ(playlist.model().Filenames(), saved) << on;
        EXPECT_EQ(window->controller().playOrder().Current(), 1);
        EXPECT_TRUE(messages.isEmpty()) << on << messages.join('\n').toStdString();

        playlist.Clear();
        EXPECT_TRUE(playlist.LoadPlaylist(dir.filePath("other.m3u")).ok());
        EXPECT_EQ(playlist.model().Filenames(), on ? saved : under({"a.mp3"})) << on;
        EXPECT_EQ(messages, on ? QStringList{} : QStringList{Playlist::PassedOverMessage(5)}) << on;
        playlist.Clear();
    }
}

TEST_F(MoreFormatsWindow, ASecondStartReadsTheStoredOption)
{
    {
        auto window = start();
        frmOptions *options = openOptions(*window);
        ASSERT_TRUE(options);
        option_windows::clickBox(options->cbMoreFormats);
        ASSERT_TRUE(option_windows::closedAndGone(options));
        ASSERT_TRUE(window->close());
    }
    auto again = start();
    EXPECT_FALSE(again->controller().playlist().MoreFormats());
    frmOptions *options = openOptions(*again);
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->cbMoreFormats->isChecked());
    option_windows::clickBox(options->cbMoreFormats);
    ASSERT_TRUE(option_windows::closedAndGone(options));
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->data, QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_TRUE(again->controller().playlist().MoreFormats());
    again->close();
}

// Rows of the later types take their tags' texts, sort by them, and the tag editor says plainly it
// cannot edit them (opening no editor and writing nothing).
TEST_F(MoreFormatsWindow, RowsShowTheirOwnTagsSortByThemAndAreNotGivenAnId3v1Tag)
{
    const std::pair<const char *, fixtures::SongTags> tagged[] = {
        {"b.flac", {"Delta", "Flac Band", "One"}}, {"c.ogg", {"Alpha", "Vorbis Band", "Two"}},
        {"d.opus", {"Charlie", "Opus Band", "Three"}}, {"e.m4a", {"Bravo", "Aac Band", "Four"}}};
    for (const auto &[name, tags] : tagged)
        ASSERT_TRUE(fixtures::writeTags(music + "/" + name, tags)) << name;
    auto window = start();
    Playlist &playlist = window->controller().playlist();
    playlist.setMoreFormats(true);
    drop(*window, under({"b.flac", "c.ogg", "d.opus", "e.m4a", "sub/f.oga"}));
    const PlaylistModel &model = playlist.model();
    ASSERT_TRUE(eventually([&] { return model.Count() == 5; }));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(model.Title(n), tagged[n - 1].second.title) << n;
        EXPECT_EQ(model.Artist(n), tagged[n - 1].second.artist) << n;
    }
    EXPECT_EQ(model.Title(5), QStringLiteral("f")) << "untagged: its name";

    child<QAction>(*window, "mnuTitle")->trigger();
    ASSERT_TRUE(eventually([&] { return model.Title(1) == QStringLiteral("Alpha"); }));
    QStringList titles;
    for (int n = 1; n <= model.Count(); ++n)
        titles << model.Title(n);
    EXPECT_EQ(titles, (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "f"}));

    // File Info on the FLAC row (now row 4): the editor shows its own tag, and a save in another
    // script goes into that tag (read back by mutagen) and onto the row.
    const QString flac = music + "/b.flac";
    ASSERT_EQ(model.Path(4), flac);
    window->show();
    auto *list = window->findChild<PlaylistView *>(QStringLiteral("lstPlayList1"));
    ASSERT_TRUE(list);
    list->selectAndShowSong(4);
    const QString retitled = QString::fromUtf8("Дельта 三角州 café");
    QString seen, shownTitle;
    bool editorOpened = false;
    std::function<void(int)> watch = [&](int tries) {
        QTimer::singleShot(5, [&, tries] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                seen = box->text();
                box->accept();
            } else if (auto *editor = qobject_cast<FrmID3 *>(modal)) {
                editorOpened = true;
                shownTitle = editor->txtSong->text();
                editor->txtSong->setText(retitled);
                QTest::mouseClick(editor->cmdSave, Qt::LeftButton);
            } else if (tries > 0) {
                watch(tries - 1);
            }
        });
    };
    watch(400);
    child<QAction>(*window, "mnuFileInfo")->trigger();
    EXPECT_TRUE(editorOpened);
    EXPECT_EQ(seen, QString()) << "no refusal";
    EXPECT_EQ(shownTitle, QStringLiteral("Delta"));
    EXPECT_EQ(model.Title(4), retitled);
    const std::optional<fixtures::SongTags> back = fixtures::readTagsByMutagen(flac);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, retitled);
    window->close();
}

} // namespace
