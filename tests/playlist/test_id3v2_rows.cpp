// The playlist's rows for MP3s that carry ID3v2 tags (written by mutagen), ID3v1 tags or neither:
// added one by one, from a folder, from a playlist file, rebuilt by a reorder, with "Prefer ID3v2
// tags" off and on.
#include "tests/playlist/PlaylistTestSupport.h"

#include <QTemporaryDir>

namespace {

const QString Unicode = QString::fromUtf8("\xC3\x89t\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x8E\xB6 a title well past thirty characters");

// The ID3v1 block: text fields padded with spaces.
QByteArray id3v1Block(const QByteArray &title, const QByteArray &artist)
{
    const auto field = [](const QByteArray &t) { return t.left(30) + QByteArray(30 - qMin<qsizetype>(30, t.size()), ' '); };
    return "TAG" + field(title) + field(artist) + field("") + "2001" + field("") + char(255);
}

class Id3v2Rows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(fixtures::makeMp3(dir.filePath("tone.mp3"), 0.2));
        audio = fixtures::readAll(dir.filePath("tone.mp3"));
        ASSERT_GT(audio.size(), 1000);
    }

    // A real MP3; with v2Title an ID3v2.4 tag (UTF-16) by mutagen, with v1Title an ID3v1 tag too.
    QString song(const QString &name, const QString &v2Title, const QByteArray &v1Title = {})
    {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(touch(p, audio));
        if (!v2Title.isNull()) {
            const QString script = QStringLiteral(
                "import sys\n"
                "from mutagen.id3 import ID3, TIT2, TPE1\n"
                "t = ID3()\n"
                "t.add(TIT2(encoding=1, text=sys.argv[2]))\n"
                "t.add(TPE1(encoding=1, text='V2 Artist'))\n"
                "t.save(sys.argv[1], v2_version=4, v1=0)\n");
            EXPECT_TRUE(fixtures::run("/usr/bin/python3", {"-c", script, p, v2Title}));
        }
        // Our own ID3v1 block after mutagen's work (its writer would copy the ID3v2 texts into one).
        if (!v1Title.isNull()) {
            EXPECT_TRUE(fixtures::writeAll(p, fixtures::readAll(p) + id3v1Block(v1Title, "V1 Artist")));
        }
        return p;
    }

    QTemporaryDir dir;
    QByteArray audio;
    FakeHost host;
    Playlist playlist{host};
};

TEST_F(Id3v2Rows, AddSongTakesTheId3v2TagWhereThereIsNoId3v1Title)
{
    const QString v2Only = song("Name Artist - 01 - Name Title.mp3", Unicode);
    const QString both = song("both.mp3", "V2 Title", "V1 Title");
    const QString v1Only = song("v1.mp3", {}, "V1 Only");
    const QString none = song("Plain_Name.mp3", {});
    for (const QString &p : {v2Only, both, v1Only, none})
        ASSERT_TRUE(playlist.AddSong(p));

    const PlaylistModel &m = playlist.model();
    EXPECT_EQ(rowsOf(m), (QStringList{v2Only + "|" + Unicode + "|V2 Artist", both + "|V1 Title|V1 Artist",
                                      v1Only + "|V1 Only|V1 Artist", none + "|Plain Name|"}));
    EXPECT_TRUE(invariantsHold(m));
}

TEST_F(Id3v2Rows, PreferringId3v2ChangesTheRowsMadeAfterwards)
{
    const QString both = song("both.mp3", Unicode, "V1 Title");
    EXPECT_FALSE(playlist.PreferId3v2());  // off by default
    ASSERT_TRUE(playlist.AddSong(both));
    playlist.setPreferId3v2(true);
    ASSERT_TRUE(playlist.AddSong(both));
    const PlaylistModel &m = playlist.model();
    EXPECT_EQ(m.Title(1), QStringLiteral("V1 Title"));
    EXPECT_EQ(m.Title(2), Unicode);
    EXPECT_EQ(m.Artist(2), QStringLiteral("V2 Artist"));

    // A reorder rebuilds every row, now with the option on.
    playlist.ReverseOrder();
    EXPECT_EQ(m.Title(1), Unicode);
    EXPECT_EQ(m.Title(2), Unicode);
    playlist.setPreferId3v2(false);
    playlist.SortByFilename();
    EXPECT_EQ(m.Title(1), QStringLiteral("V1 Title"));
}

TEST_F(Id3v2Rows, FoldersAndPlaylistFilesReadTheTagsToo)
{
    const QString a = song("a.mp3", QStringLiteral("Alpha ") + Unicode);
    const QString b = song("b.mp3", QStringLiteral("Beta"));
    playlist.AddFolder(dir.path());
    ASSERT_TRUE(walkEnds(playlist));
    const PlaylistModel &m = playlist.model();
    ASSERT_EQ(m.Count(), 3);  // tone.mp3 too
    EXPECT_EQ(m.Title(1), QStringLiteral("Alpha ") + Unicode);
    EXPECT_EQ(m.Title(2), QStringLiteral("Beta"));

    const QString list = dir.filePath("list.mpl");
    EXPECT_TRUE(playlist.SavePlaylist(list).ok());
    playlist.Clear();
    EXPECT_TRUE(playlist.LoadPlaylist(list).ok());
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.Title(1), QStringLiteral("Alpha ") + Unicode);
    EXPECT_EQ(m.Artist(2), QStringLiteral("V2 Artist"));
    EXPECT_TRUE(invariantsHold(m));
}

// The rows listed already, read again with the option as it is now: beside the caller's thread, so
// they change only from the event loop; an add that runs first is waited for (its rows were made
// with the option as it was), rows removed meanwhile are left out, a second request runs again.
TEST_F(Id3v2Rows, RereadTextsReadsTheListedRowsAgainOnceAnAddRunningIsOver)
{
    const QString both = song("both.mp3", Unicode, "V1 Title");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("more")));
    const QString another = dir.filePath("more/another.mp3");
    ASSERT_TRUE(QFile::copy(both, another));
    const PlaylistModel &m = playlist.model();
    const auto titles = [&] {
        QStringList out;
        for (int n = 1; n <= m.Count(); ++n)
            out << m.Title(n);
        return out;
    };
    ASSERT_TRUE(playlist.AddSong(both));
    playlist.AddFolder(dir.filePath("more"));
    ASSERT_TRUE(playlist.Walking());
    playlist.setPreferId3v2(true);
    playlist.RereadTexts();
    EXPECT_TRUE(playlist.Rereading());
    EXPECT_EQ(titles(), QStringList{"V1 Title"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playlist.Walking() && !playlist.Rereading(); }, 30000));
    EXPECT_EQ(titles(), (QStringList{Unicode, Unicode}));
    EXPECT_EQ(m.Artist(2), QStringLiteral("V2 Artist"));

    // Off again, twice over, with a row removed while the first reading runs.
    playlist.setPreferId3v2(false);
    playlist.RereadTexts();
    playlist.RereadTexts();
    playlist.DeleteSong(1);
    EXPECT_EQ(titles(), QStringList{Unicode});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playlist.Rereading(); }, 30000));
    EXPECT_EQ(titles(), QStringList{"V1 Title"});
    EXPECT_EQ(m.Filenames(), QStringList{another});
    EXPECT_TRUE(invariantsHold(m));
}

// Sorting by title uses the ID3v2 titles like any other.
TEST_F(Id3v2Rows, SortByTitleOrdersId3v2TitlesWithTheRest)
{
    song("1.mp3", QStringLiteral("Zebra"));
    song("2.mp3", {}, "Apple");
    song("3.mp3", QStringLiteral("Mango"));
    for (const char *name : {"1.mp3", "2.mp3", "3.mp3"})
        ASSERT_TRUE(playlist.AddSong(dir.filePath(name)));
    playlist.SortByTitle();
    const PlaylistModel &m = playlist.model();
    EXPECT_EQ((QStringList{m.Title(1), m.Title(2), m.Title(3)}), (QStringList{"Apple", "Mango", "Zebra"}));
}

} // namespace
