// Playlist files: the exact bytes written, every line ending read, names beyond ASCII, loading into
// a non-empty playlist, and failures that must leave both the playlist and the old file alone.
#include "player/common/FileSizeSignal.h"
#include "tests/playlist/PlaylistTestSupport.h"

#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

class Files : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    FakeHost host;
    Playlist playlist{host};
};

TEST_F(Files, SavedBytesAreOnePathPerLineEachEndedByCrLf)
{
    const QString file = dir.filePath("out.mpl");
    ASSERT_TRUE(playlist.AddSong("/a.mp3"));
    ASSERT_TRUE(playlist.AddSong("/D/b.wav"));
    ASSERT_TRUE(playlist.AddSong("/a.mp3"));
    playlist.SavePlaylist(file);
    EXPECT_EQ(fixtures::readAll(file), QByteArray("/a.mp3\r\n/D/b.wav\r\n/a.mp3\r\n"));
}

TEST_F(Files, AnEmptyPlaylistIsAnEmptyFileAndLoadsAsNothing)
{
    const QString file = dir.filePath("empty.mpl");
    ASSERT_TRUE(fixtures::writeAll(file, "old contents\r\n"));
    playlist.SavePlaylist(file);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    playlist.LoadPlaylist(file);
    EXPECT_EQ(playlist.model().Count(), 0);
    EXPECT_TRUE(host.shown.empty());  // no song made current
}

struct LoadCase
{
    const char *name;
    QByteArray bytes;
    QStringList paths;
};

TEST_F(Files, EveryLineEndingIsRead)
{
    const LoadCase cases[] = {
        {"CR LF", "/a.mp3\r\n/b.wav\r\n", {"/a.mp3", "/b.wav"}},
        {"lone CR", "/a.mp3\r/b.wav\r", {"/a.mp3", "/b.wav"}},
        {"lone LF", "/a.mp3\n/b.wav\n", {"/a.mp3", "/b.wav"}},
        {"mixed", "/a.mp3\n\r/b.wav\r\r\n/c.mid", {"/a.mp3", "/b.wav", "/c.mid"}},
        {"unterminated", "/a.mp3\r\n/b.wav", {"/a.mp3", "/b.wav"}},
        {"refused lines", "/a.mp3\r\n\r\n/b.txt\r\n/c.mp3 \r\n /d.mid\r\n", {"/a.mp3", " /d.mid"}},
        {"only endings", "\r\n\n\r", {}},
        {"blanks kept", "/x/ spaced .wav\r\n", {"/x/ spaced .wav"}},
    };
    for (const LoadCase &c : cases) {
        FakeHost h;
        Playlist p(h);
        const QString file = dir.filePath("in.mpl");
        ASSERT_TRUE(fixtures::writeAll(file, c.bytes));
        p.LoadPlaylist(file);
        EXPECT_EQ(p.model().Filenames(), c.paths) << c.name;
        EXPECT_TRUE(invariantsHold(p.model())) << c.name;
        EXPECT_EQ(h.shown, c.paths.isEmpty() ? std::vector<int>{} : std::vector<int>{1}) << c.name;
    }
}

TEST_F(Files, LoadingAppendsAndMakesTheFirstSongCurrent)
{
    const QString file = dir.filePath("three.mpl");
    ASSERT_TRUE(fixtures::writeAll(file, "/3.wav\r\n/4.wav\r\n/5.mid\r\n"));
    ASSERT_TRUE(playlist.AddSong("/1.wav"));
    ASSERT_TRUE(playlist.AddSong("/2.wav"));
    playlist.LoadPlaylist(file);
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/1.wav", "/2.wav", "/3.wav", "/4.wav", "/5.mid"}));
    EXPECT_TRUE(invariantsHold(playlist.model()));
    EXPECT_EQ(host.shown, std::vector<int>{1});
    EXPECT_TRUE(host.played.empty());
}

TEST_F(Files, NamesBeyondAsciiRoundTripAsUtf8)
{
    const QString music = dir.filePath(QString::fromUtf8("Müsik ☂/日本"));
    const QString song = music + QString::fromUtf8("/Ærø – 𝄞 song.mp3");
    ASSERT_TRUE(QDir().mkpath(music));
    ASSERT_TRUE(fixtures::makeMp3(song, 0.1, 440, {"-b", "32", "--tt", "Cafe", "--id3v1-only"}));
    ASSERT_TRUE(touch(music + QString::fromUtf8("/ÿ.wav")));
    playlist.AddFolder(music);
    ASSERT_EQ(playlist.model().Count(), 2);
    const QString file = dir.filePath(QString::fromUtf8("списък.mpl"));
    playlist.SavePlaylist(file);
    EXPECT_EQ(fixtures::readAll(file), song.toUtf8() + "\r\n" + (music + QString::fromUtf8("/ÿ.wav")).toUtf8() + "\r\n");

    const QStringList titles{playlist.model().Title(1), playlist.model().Title(2)};
    playlist.Clear();
    playlist.LoadPlaylist(file);
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{song, music + QString::fromUtf8("/ÿ.wav")}));
    EXPECT_EQ((QStringList{playlist.model().Title(1), playlist.model().Title(2)}), titles);
    EXPECT_TRUE(QFileInfo::exists(playlist.model().Path(1)));  // the name still finds the file
}

TEST_F(Files, MissingFoldersAndHiddenFilesLoadAsNothing)
{
    ASSERT_TRUE(touch(dir.filePath(".hidden.mpl"), "/a.wav\r\n"));
    for (const QString &path : {dir.filePath("missing.mpl"), dir.path(), dir.filePath(".hidden.mpl")}) {
        playlist.LoadPlaylist(path);
        EXPECT_EQ(playlist.model().Count(), 0) << path.toStdString();
    }
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(Files, AFailedSaveKeepsTheOldFileAndTellsWhy)
{
    ASSERT_TRUE(playlist.AddSong("/a.wav"));
    // Root-proof: nothing can be created below a regular file.
    const QString notAFolder = dir.filePath("plain");
    ASSERT_TRUE(fixtures::writeAll(notAFolder, "keep me"));
    EXPECT_THROW(playlist.SavePlaylist(notAFolder + "/list.mpl"), std::runtime_error);
    EXPECT_EQ(fixtures::readAll(notAFolder), QByteArray("keep me"));

    host.saveName = notAFolder + "/list.mpl";
    playlist.SaveCommand();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(notAFolder + "/list.mpl")) << host.messages[0].toStdString();
    EXPECT_EQ(host.filters, QStringList{"Playlist (*.mpl)"});
    EXPECT_EQ(playlist.model().Filenames(), QStringList{"/a.wav"});
}

// A write that stops part way (here the file-size limit; a full disk alike) must not be committed as a
// shortened playlist: the old file stays and no temporary file is left beside it.
TEST_F(Files, ASaveThatFailsPartWayKeepsTheOldFile)
{
    const QString file = dir.filePath("list.mpl");
    ASSERT_TRUE(fixtures::writeAll(file, "/old.wav\r\n"));
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(playlist.AddSong(QStringLiteral("/music/song %1.wav").arg(n)));
    host.saveName = file;
    // In a child that starts with the file-size signal at its default action and then sets what the
    // player's main() sets: the limit must fail the save with a message, not end the program.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            common::IgnoreFileSizeSignal();
            fixtures::FileSizeLimit limit(64);
            bool threw = false;
            try {
                playlist.SavePlaylist(file);
            } catch (const std::runtime_error &) {
                threw = true;
            }
            playlist.SaveCommand();
            const bool told = host.messages.size() == 1 && host.messages[0].contains(file);
            std::_Exit(limit.ok() && threw && told && playlist.model().Count() == 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(fixtures::readAll(file), QByteArray("/old.wav\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.mpl"});
}

TEST_F(Files, AReadOnlyTargetIsNotReplaced)
{
    const QString target = dir.filePath("ro.mpl");
    ASSERT_TRUE(fixtures::writeAll(target, "/old.wav\r\n"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadOther));
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                      | QFile::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), open));  // the folder itself may be written
    ASSERT_TRUE(playlist.AddSong("/new.wav"));
    {
        fixtures::UnprivilegedFiles asUser;
        EXPECT_THROW(playlist.SavePlaylist(target), std::runtime_error);
    }
    EXPECT_EQ(fixtures::readAll(target), QByteArray("/old.wav\r\n"));
}

TEST_F(Files, AnUnreadablePlaylistChangesNothingAndTellsWhy)
{
    const QString file = dir.filePath("locked.mpl");
    ASSERT_TRUE(fixtures::writeAll(file, "/a.wav\r\n/b.wav\r\n"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(playlist.AddSong("/first.mid"));
    {
        fixtures::UnprivilegedFiles asUser;
        EXPECT_THROW(playlist.LoadPlaylist(file), std::runtime_error);
        host.openName = file;
        playlist.OpenCommand();
    }
    EXPECT_EQ(playlist.model().Filenames(), QStringList{"/first.mid"});
    EXPECT_TRUE(host.shown.empty());
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(file)) << host.messages[0].toStdString();
}

TEST_F(Files, SaveClearLoadGivesTheSameOrderWithTitlesReadAfresh)
{
    const QString song = dir.filePath("retag.mp3");
    ASSERT_TRUE(fixtures::makeMp3(song, 0.1, 440, {"-b", "32", "--tt", "Before", "--id3v1-only"}));
    ASSERT_TRUE(playlist.AddSong("/z.wav"));
    ASSERT_TRUE(playlist.AddSong(song));
    ASSERT_TRUE(playlist.AddSong("/a.mid"));
    const QString file = dir.filePath("round.mpl");
    playlist.SavePlaylist(file);
    ASSERT_TRUE(fixtures::makeMp3(song, 0.1, 440, {"-b", "32", "--tt", "After", "--id3v1-only"}));
    playlist.Clear();
    playlist.LoadPlaylist(file);
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/z.wav", song, "/a.mid"}));
    EXPECT_EQ(playlist.model().Title(2), id3("After"));
}

} // namespace
