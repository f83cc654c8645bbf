// The playlist's optional columns through the real window: the heading's menu (a right click on the
// heading) shows the album and the length columns, each choice kept in the user's store for the
// next start; the lengths are measured beside the window's thread (the rows get them once its event
// loop turns), a song the player opened takes the length the engine learnt, and the playlist panel
// shows the list's total time while the length column shows. Sorts and saves are what they were.
// mutagen, in a process of its own, says how long each file is and what its tag holds.
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"
#include "player/playlist/widgets/PlaylistHeader.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/settings/RegistryStore.h"
#include "tests/support/TaggedFixtures.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Prints {path: seconds} for each file mutagen knows the length of.
const char *const kLengths = R"(
import sys, json, mutagen
out = {}
for path in sys.argv[1:]:
    try:
        f = mutagen.File(path)
    except Exception:
        f = None
    if f is not None and f.info is not None and f.info.length > 0:
        out[path] = f.info.length
print(json.dumps(out))
)";

QByteArray id3v1(const QByteArray &title, const QByteArray &album)
{
    const auto field = [](const QByteArray &text, int width) { return text.left(width).leftJustified(width, ' '); };
    return "TAG" + field(title, 30) + field("Band", 30) + field(album, 30) + field("", 4) + field("", 30) + char(12);
}

class PlaylistColumns : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        mp3 = dir.filePath("tone.mp3");
        flac = dir.filePath("tone.flac");
        wave = dir.filePath("tone.wav");
        midi = dir.filePath("tune.mid");
        ASSERT_TRUE(fixtures::makeMp3(dir.filePath("raw.mp3"), 2.5));
        ASSERT_TRUE(fixtures::writeAll(mp3, fixtures::readAll(dir.filePath("raw.mp3")) + id3v1("Tone", "Latin Album")));
        ASSERT_TRUE(fixtures::makeTaggedSong(flac, 1.5));
        ASSERT_TRUE(fixtures::writeTags(flac, {QStringLiteral("Flac"), QStringLiteral("Band"), QString::fromUtf8("Альбом")}));
        ASSERT_TRUE(fixtures::makeToneWav(wave, 0.5));
        ASSERT_TRUE(fixtures::makeTempoMidi(midi, true));
        songs = {mp3, flac, wave, midi};
        ASSERT_TRUE(fixtures::writeAll(app + "playlist.mpl", (mp3 + "\r\n" + flac + "\r\n" + wave + "\r\n" + midi + "\r\n").toUtf8()));

        QByteArray out;
        ASSERT_TRUE(fixtures::run("/usr/bin/python3", {"-c", kLengths, mp3, flac, wave, midi}, &out)) << out.toStdString();
        const QJsonObject lengths = QJsonDocument::fromJson(out).object();
        for (const QString &path : lengths.keys())
            measured.insert(path, qint64(std::llround(lengths.value(path).toDouble() * 1000)));
        ASSERT_EQ(measured.size(), 4) << out.toStdString();
    }

    void startWindow()
    {
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        list = child<PlaylistView>(*window, "lstPlayList1");
        total = child<QLabel>(*window, "lblTotalTime");
        ASSERT_TRUE(list && total);
    }

    const PlaylistModel &model() const { return window->controller().playlist().model(); }

    // The column menu as the user opens it: a right click on the list's heading.
    QMenu *openColumnsMenu()
    {
        QTest::mouseClick(list->header()->viewport(), Qt::RightButton, {}, QPoint(40, list->header()->height() / 2));
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    void choose(const char *item)
    {
        QMenu *menu = openColumnsMenu();
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->objectName(), "mnuColumns");
        QAction *action = menu->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_TRUE(action);
        menu->close();
        action->trigger();
    }

    QString cell(int n, int column) const { return model().index(n - 1, column).data().toString(); }
    QString lengthOf(const QString &path) const
    {
        return cell(int(model().Filenames().indexOf(path)) + 1, model().LengthColumn());
    }

    std::optional<QByteArray> stored() const
    {
        const auto value = RegistryStore(store).value(QStringLiteral("SoftWare\\Quenlo"), QStringLiteral("PlaylistColumns"));
        return value ? std::optional<QByteArray>(value->data) : std::nullopt;
    }

    QString mp3, flac, wave, midi;
    QStringList songs;
    QHash<QString, qint64> measured;
    PlaylistView *list = nullptr;
    QLabel *total = nullptr;
};

TEST_F(PlaylistColumns, TheHeadingsMenuShowsAlbumAndLengthMeasuredBesideTheWindowWithTheTotalOnThePanel)
{
    startWindow();
    // At first: the three columns, no total.
    EXPECT_EQ(model().columnCount(), 3);
    EXPECT_FALSE(total->isVisible());
    QMenu *menu = openColumnsMenu();
    ASSERT_TRUE(menu);
    for (const char *name : {"mnuAlbumColumn", "mnuLengthColumn"}) {
        QAction *item = menu->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(item->isCheckable() && !item->isChecked()) << name;
    }
    EXPECT_EQ(menu->actions().size(), 2);
    menu->close();

    // The album column: each row's album from its tag; the choice is stored.
    choose("mnuAlbumColumn");
    ASSERT_EQ(model().columnCount(), 4);
    ASSERT_EQ(model().AlbumColumn(), 3);
    EXPECT_EQ(model().headerData(3, Qt::Horizontal).toString(), "Album");
    EXPECT_EQ(cell(1, 3), QStringLiteral("Latin Album"));
    EXPECT_EQ(cell(2, 3), fixtures::readTagsByMutagen(flac)->album);
    EXPECT_EQ(cell(3, 3), QString());
    EXPECT_EQ(stored(), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_FALSE(total->isVisible());

    // The length column: empty until the window's event loop turns, then each file's length as
    // mutagen measures it, the MIDI file's too (from its events: no header tells it).
    choose("mnuLengthColumn");
    ASSERT_EQ(model().columnCount(), 5);
    const int lengthColumn = model().LengthColumn();
    ASSERT_EQ(lengthColumn, 4);
    EXPECT_EQ(model().headerData(lengthColumn, Qt::Horizontal).toString(), "Length");
    EXPECT_EQ(cell(1, lengthColumn), QString()) << "measured on the window's thread";
    EXPECT_EQ(stored(), QByteArray("\x03\x00\x00\x00", 4));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(songs.begin(), songs.end(), [&](const QString &path) { return !lengthOf(path).isEmpty(); }); },
        30000));
    qint64 sum = 0;
    for (const QString &path : songs) {
        EXPECT_EQ(lengthOf(path), PlaylistModel::LengthText(measured.value(path))) << path.toStdString();
        sum += measured.value(path);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return total->isVisible(); }, 30000));
    EXPECT_EQ(total->text(), QStringLiteral("4 songs, ") + PlaylistModel::LengthText(sum));
    // Above the list, on its panel, as wide as the list.
    EXPECT_EQ(total->parentWidget(), child(*window, "Picture4"));
    EXPECT_EQ(total->geometry().bottom() + 1, list->y());
    EXPECT_EQ(total->width(), list->width());

    // The MIDI song opened: the length the engine learnt (here one the file does not tell) is its
    // row's, and the total follows.
    const qint64 played = measured.value(midi) + 61000;
    engine.setDurationFor(midi, double(played) / 1000.0);
    list->selectAndShowSong(4);
    QTest::mouseClick(child(*window, "imgPlay"), Qt::LeftButton);
    engine.scriptDurationChange(double(played) / 1000.0);
    EXPECT_EQ(lengthOf(midi), PlaylistModel::LengthText(played));
    EXPECT_EQ(total->text(), QStringLiteral("4 songs, ") + PlaylistModel::LengthText(sum - measured.value(midi) + played));

    // Every heading reads whole in its column, and the columns fill the list.
    auto *header = static_cast<PlaylistHeader *>(list->header());
    int widths = 0;
    for (int column = 0; column < model().columnCount(); ++column) {
        EXPECT_LE(header->fontMetrics().horizontalAdvance(header->shownHeading(column)), header->sectionSize(column));
        widths += header->sectionSize(column);
    }
    EXPECT_EQ(widths, 232);

    // The list's hidden exactness: a sort moves lengths and albums with their songs, a save writes
    // the paths alone.
    child<QAction>(*window, "mnuTitle")->trigger();
    for (const QString &path : {mp3, flac, wave})
        EXPECT_EQ(lengthOf(path), PlaylistModel::LengthText(measured.value(path)));
    EXPECT_EQ(cell(int(model().Filenames().indexOf(flac)) + 1, 3), fixtures::readTagsByMutagen(flac)->album);
    const QString saved = dir.filePath("saved.mpl");
    ASSERT_TRUE(window->controller().playlist().SavePlaylist(saved));
    EXPECT_EQ(fixtures::readAll(saved), (model().Filenames().join("\r\n") + "\r\n").toUtf8());

    // Hiding the length column hides the total; a second start shows what was left.
    choose("mnuLengthColumn");
    EXPECT_EQ(model().columnCount(), 4);
    EXPECT_FALSE(total->isVisible());
    choose("mnuLengthColumn");
    window->close();
    window.reset();
    startWindow();
    EXPECT_EQ(model().columnCount(), 5);
    EXPECT_EQ(list->ShownColumns(), PlaylistView::kAlbumShown | PlaylistView::kLengthShown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lengthOf(flac).isEmpty() && total->isVisible(); }, 30000));
}

TEST_F(PlaylistColumns, AWiderListGivesItsColumnsTheWidthItGained)
{
    startWindow();
    choose("mnuAlbumColumn");
    for (const int gained : {0, 120, 7}) {
        SCOPED_TRACE(gained);
        list->resize(233 + gained, list->height());
        int widths = 0;
        for (int column = 0; column < model().columnCount(); ++column)
            widths += list->header()->sectionSize(column);
        EXPECT_EQ(widths, 232 + gained);
        // The title column keeps its share: twice the artist's and the album's.
        EXPECT_NEAR(list->columnWidth(1), 2.1 * list->columnWidth(2), 2.0);
        EXPECT_NEAR(list->columnWidth(2), list->columnWidth(3), 1.0);
    }
}

// A store that holds something else than a number, or bits of no column, shows the three columns.
TEST_F(PlaylistColumns, AStoredValueOfNoColumnShowsTheThree)
{
    ASSERT_TRUE(QDir().mkpath(store));
    const struct
    {
        const char *name;
        RegistryStore::Value value;
    } cases[] = {{"a string", {1, QByteArray("3\0", 2)}}, {"bits of no column", {4, QByteArray("\x0c\x00\x00\x00", 4)}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RegistryStore(store).setValue(QStringLiteral("SoftWare\\Quenlo"), QStringLiteral("PlaylistColumns"), c.value));
        startWindow();
        EXPECT_EQ(model().columnCount(), 3);
        window.reset();
    }
}

} // namespace
