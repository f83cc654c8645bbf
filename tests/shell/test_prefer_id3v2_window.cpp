// "Prefer ID3v2 tags" through the real window, on MP3s as taggers leave them: an ID3v2.4 tag with the
// right text (Cyrillic, Japanese) written by mutagen, and an ID3v1 tag holding what Latin-1 could
// not: UTF-8 bytes (read back as mojibake) or mutagen's "?" for each character it could not write.
// The option is on from the first start; the box in the options dialog turns it off and on again,
// each change stored (in the user's store, not in skin.ini) and the rows already listed read again
// beside the window's thread; Refresh reads them again while it is on. mutagen, in a process of its
// own, writes the files and says what each tag holds.
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"
#include "player/settings/RegistryStore.h"
#include "player/settings/widgets/frmOptions.h"
#include "tests/support/OptionWindows.h"
#include "player/tags/DrawnText.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// argv: path, title, artist, album, how the ID3v1 tag is made ("utf8": the UTF-8 bytes, as a
// tagger that ignores Latin-1 writes them; "latin1": Latin-1 with "?" for the rest, mutagen's own).
const char *const kWriter = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, MakeID3v1
path, title, artist, album, v1 = sys.argv[1:6]
tag = ID3()
tag.add(TIT2(encoding=3, text=title))
tag.add(TPE1(encoding=3, text=artist))
tag.add(TALB(encoding=3, text=album))
tag.save(path, v2_version=4, v1=0)
def field(text, n):
    return text.encode('utf-8')[:n].ljust(n, b' ')
block = MakeID3v1(tag) if v1 == 'latin1' else (
    b'TAG' + field(title, 30) + field(artist, 30) + field(album, 30) + b'2024' + b' ' * 30 + b'\xff')
with open(path, 'ab') as out:
    out.write(block)
)";

// Prints what each tag of the file holds: {"v1": {title, artist}, "v2": {title, artist}}.
const char *const kReader = R"(
import sys, json
from mutagen.id3 import ID3, ParseID3v1
path = sys.argv[1]
v2 = ID3(path, load_v1=False)
with open(path, 'rb') as f:
    f.seek(-128, 2)
    v1 = ParseID3v1(f.read(128))
def texts(frames):
    return {'title': str(frames['TIT2']), 'artist': str(frames['TPE1'])}
print(json.dumps({'v1': texts(v1), 'v2': texts(v2)}))
)";

struct Texts
{
    QString title;
    QString artist;
    bool operator==(const Texts &) const = default;
};

void PrintTo(const Texts &t, std::ostream *os)
{
    *os << "{" << t.title.toStdString() << " | " << t.artist.toStdString() << "}";
}

class PreferId3v2Window : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(fixtures::makeMp3(dir.filePath("tone.mp3"), 0.2));
        cyrillic = dir.filePath("cyrillic.mp3");
        japanese = dir.filePath("japanese.mp3");
        wave = dir.filePath("plain.wav");
        ASSERT_TRUE(fixtures::makeToneWav(wave, 0.1));
        write(cyrillic, QString::fromUtf8("Ноктюрн"), QString::fromUtf8("Шопен"), "utf8");
        write(japanese, QString::fromUtf8("夜に駆ける"), QStringLiteral("YOASOBI"), "latin1");
        // The saved list the first start loads.
        ASSERT_TRUE(fixtures::writeAll(app + "playlist.mpl",
                                       (cyrillic + "\r\n" + japanese + "\r\n" + wave + "\r\n").toUtf8()));
    }

    void write(const QString &path, const QString &title, const QString &artist, const char *v1)
    {
        ASSERT_TRUE(QFile::copy(dir.filePath("tone.mp3"), path + ".new"));
        ASSERT_TRUE(fixtures::run(kPython, {"-c", kWriter, path + ".new", title, artist, "Album", v1}));
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + ".new", path));
    }

    // What mutagen reads in the file's tag: "v1" or "v2".
    static Texts tag(const QString &path, const char *which)
    {
        QByteArray out;
        EXPECT_TRUE(fixtures::run(kPython, {"-c", kReader, path}, &out)) << out.toStdString();
        const QJsonObject texts = QJsonDocument::fromJson(out).object().value(QLatin1String(which)).toObject();
        return {texts.value("title").toString(), texts.value("artist").toString()};
    }

    // The row as the list draws it.
    Texts row(int n) const
    {
        const PlaylistModel &model = window->controller().playlist().model();
        return {DrawnText(model.Title(n)), DrawnText(model.Artist(n))};
    }

    // The row of the song's file, wherever it stands now.
    Texts rowOf(const QString &path) const
    {
        return row(int(window->controller().playlist().model().Filenames().indexOf(path)) + 1);
    }

    // Waits, generously, until the rows of the two MP3s show these texts.
    ::testing::AssertionResult rowsBecome(const Texts &ofCyrillic, const Texts &ofJapanese)
    {
        if (QTest::qWaitFor([&] { return rowOf(cyrillic) == ofCyrillic && rowOf(japanese) == ofJapanese; }, 30000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "rows stayed " << ::testing::PrintToString(rowOf(cyrillic)) << ", "
                                             << ::testing::PrintToString(rowOf(japanese));
    }

    // The window shown (its close runs shut-down) and the options dialog opened from its menu.
    frmOptions *openOptions() { return option_windows::openFromMenu<frmOptions>(*window, "mnuOptions"); }

    // Ticks or unticks the box and closes the dialog, which applies it.
    void toggleInOptions(bool expectedBefore)
    {
        frmOptions *options = openOptions();
        ASSERT_TRUE(options);
        QCheckBox *box = options->cbPreferID3v2;
        EXPECT_EQ(box->text(), QStringLiteral("Prefer ID3v2 tags"));
        EXPECT_EQ(box->isChecked(), expectedBefore);
        option_windows::clickBox(box);
        ASSERT_TRUE(option_windows::closedAndGone(options));
    }

    // The value as the store keeps it: type 4 (a number) and four little-endian bytes.
    std::optional<RegistryStore::Value> stored() const
    {
        return RegistryStore(store).value(QStringLiteral("SoftWare\\Quenlo"), QStringLiteral("PreferID3v2"));
    }

    QString cyrillic;
    QString japanese;
    QString wave;
};

TEST_F(PreferId3v2Window, OnFromTheFirstStartOffAndOnAgainReadTheListedRowsAgainBesideTheWindow)
{
    const Texts v2Cyrillic = tag(cyrillic, "v2");
    const Texts v2Japanese = tag(japanese, "v2");
    const Texts v1Cyrillic = tag(cyrillic, "v1");
    const Texts v1Japanese = tag(japanese, "v1");
    // The fixtures are what the user met: the ID3v1 tags are garbled, the ID3v2 tags right.
    ASSERT_EQ(v2Cyrillic, (Texts{QString::fromUtf8("Ноктюрн"), QString::fromUtf8("Шопен")}));
    ASSERT_EQ(v2Japanese.title, QString::fromUtf8("夜に駆ける"));
    ASSERT_EQ(v1Cyrillic.title, QString::fromLatin1(QString::fromUtf8("Ноктюрн").toUtf8()));
    ASSERT_EQ(v1Japanese.title, QStringLiteral("?????"));

    window = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    Playlist &playlist = window->controller().playlist();
    ASSERT_EQ(playlist.model().Count(), 3);
    EXPECT_TRUE(playlist.PreferId3v2()) << "on with nothing stored";
    EXPECT_EQ(row(1), v2Cyrillic);
    EXPECT_EQ(row(2), v2Japanese);
    const Texts waveRow = row(3);
    EXPECT_FALSE(stored().has_value());

    // Off: stored as 0, and the rows listed are read again, not on the window's thread: they change
    // only once its event loop has turned. Sorted meanwhile, each row still gets its own texts.
    toggleInOptions(true);
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->type, 4u);
    EXPECT_EQ(stored()->data, QByteArray("\x00\x00\x00\x00", 4));
    EXPECT_EQ(row(1), v2Cyrillic) << "read on the window's thread";
    EXPECT_TRUE(playlist.Rereading());
    playlist.model().Permute({2, 1, 0}); // the rows move under the reading
    EXPECT_EQ(rowOf(cyrillic), v2Cyrillic);
    EXPECT_TRUE(rowsBecome(v1Cyrillic, v1Japanese));
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{wave, japanese, cyrillic}));
    EXPECT_EQ(rowOf(wave), waveRow);
    // Rows added now take the ID3v1 tag too.
    ASSERT_TRUE(playlist.AddSong(cyrillic));
    EXPECT_EQ(row(4), v1Cyrillic);

    // On again: stored as 1, every row back to its ID3v2 tag.
    toggleInOptions(false);
    EXPECT_EQ(stored()->data, QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return row(4) == v2Cyrillic; }, 30000));
    EXPECT_TRUE(rowsBecome(v2Cyrillic, v2Japanese));

    // skin.ini keeps its fifteen lines: the option is not among them.
    window->controller().state().options.saveSettings = true;
    ASSERT_TRUE(window->close());
    window.reset();
    const QByteArray ini = fixtures::readAll(images + "skin.ini");
    EXPECT_EQ(ini.split('\n').size(), 16); // fifteen lines, each ended by CR LF
    EXPECT_FALSE(ini.contains("ID3"));
}

TEST_F(PreferId3v2Window, RefreshReadsTheRowsAgainWhileTheOptionIsOnAndLeavesThemWhileItIsOff)
{
    window = start();
    window->show();
    Playlist &playlist = window->controller().playlist();
    auto *refresh = child<QPushButton>(*window, "Command2");
    ASSERT_TRUE(refresh);

    // Another program retags a file while it is listed.
    write(cyrillic, QString::fromUtf8("Прелюдия"), QString::fromUtf8("Шопен"), "utf8");
    const Texts retagged = tag(cyrillic, "v2");
    ASSERT_NE(row(1), retagged);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row(1) == retagged; }, 30000));
    EXPECT_EQ(row(2), tag(japanese, "v2"));

    // Off, Refresh reloads the skin only: the playlist stays as it is.
    toggleInOptions(true);
    EXPECT_TRUE(rowsBecome(tag(cyrillic, "v1"), tag(japanese, "v1")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !playlist.Rereading(); }, 30000));
    write(japanese, QStringLiteral("Latin title"), QStringLiteral("YOASOBI"), "latin1");
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_FALSE(playlist.Rereading());
    EXPECT_EQ(row(2).title, QStringLiteral("?????"));
    window->close();
}

// The song shown (start-up made the first row current) is named by its row's texts in the song
// label and the caption, so a re-read that changes them changes those too: the option turned off,
// and Refresh after another program retagged the file.
TEST_F(PreferId3v2Window, TheSongLabelAndTheCaptionFollowTheCurrentRowsTextsReadAgain)
{
    window = start();
    window->show();
    const PlaylistModel &model = window->controller().playlist().model();
    ASSERT_EQ(window->controller().playOrder().Current(), 1);
    auto *label = child<QLabel>(*window, "Label1");
    ASSERT_TRUE(label);
    const auto namesRowOne = [&] {
        const QString title = model.Title(1);
        const QString artist = model.Artist(1);
        // The caption may have scrolled on: it is read round, from any place.
        const QString caption = window->windowTitle();
        return label->text() == QStringLiteral("Current Song: ") + title + QStringLiteral(" by ") + artist
               && (caption + caption).contains(window->controller().state().options.playerName + " - [" + title + '-' + artist + "]  ");
    };
    ASSERT_EQ(row(1), tag(cyrillic, "v2"));
    ASSERT_TRUE(namesRowOne());

    toggleInOptions(true);
    ASSERT_TRUE(rowsBecome(tag(cyrillic, "v1"), tag(japanese, "v1")));
    EXPECT_TRUE(QTest::qWaitFor(namesRowOne, 5000)) << label->text().toStdString() << " / "
                                                     << window->windowTitle().toStdString();

    toggleInOptions(false);
    write(cyrillic, QString::fromUtf8("Прелюдия"), QString::fromUtf8("Шопен"), "utf8");
    QTest::mouseClick(child<QPushButton>(*window, "Command2"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(1) == tag(cyrillic, "v2"); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor(namesRowOne, 5000)) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(QString::fromUtf8("Прелюдия")));
    window->close();
}

TEST_F(PreferId3v2Window, ASecondStartReadsTheStoredOptionBeforeTheLastPlaylist)
{
    window = start();
    toggleInOptions(true);
    window->controller().state().options.savePlaylist = true;
    ASSERT_TRUE(window->close());
    window.reset();

    window = start();
    ASSERT_EQ(window->controller().playlist().model().Count(), 3);
    EXPECT_FALSE(window->controller().playlist().PreferId3v2());
    EXPECT_EQ(row(1), tag(cyrillic, "v1"));
    EXPECT_EQ(row(2), tag(japanese, "v1"));
    window->close();
}

// A damaged store reads as the default, never as a failure to start.
TEST_F(PreferId3v2Window, DamagedStoreReadsAsOn)
{
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(fixtures::writeAll(RegistryStore(store).filePath(), QByteArray("\xFF\x00garbage", 9)));
    window = start();
    EXPECT_TRUE(window->controller().playlist().PreferId3v2());
    EXPECT_EQ(row(1), tag(cyrillic, "v2"));
}

} // namespace
