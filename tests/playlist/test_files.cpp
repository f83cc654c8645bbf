// Playlist files: the exact bytes written, every line ending read, names beyond ASCII, loading into
// a non-empty playlist, and failures that must leave both the playlist and the old file alone.
#include "player/common/FileSizeSignal.h"
#include "tests/playlist/PlaylistTestSupport.h"

#include <QTemporaryDir>
#include <QUrl>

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
    EXPECT_TRUE(playlist.SavePlaylist(file).ok());
    EXPECT_EQ(fixtures::readAll(file), QByteArray("/a.mp3\r\n/D/b.wav\r\n/a.mp3\r\n"));
}

TEST_F(Files, AnEmptyPlaylistIsAnEmptyFileAndLoadsAsNothing)
{
    const QString file = dir.filePath("empty.mpl");
    ASSERT_TRUE(fixtures::writeAll(file, "old contents\r\n"));
    EXPECT_TRUE(playlist.SavePlaylist(file).ok());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_TRUE(playlist.LoadPlaylist(file).ok());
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
        // A file that holds a CR ends lines at CR LF and a lone CR only: the LF stays in the first
        // line, which then ends in "3\n" and is refused.
        {"mixed", "/a.mp3\n\r/b.wav\r\r\n/c.mid", {"/b.wav", "/c.mid"}},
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
        EXPECT_TRUE(p.LoadPlaylist(file).ok());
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
    EXPECT_TRUE(playlist.LoadPlaylist(file).ok());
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
    ASSERT_TRUE(walkEnds(playlist));
    ASSERT_EQ(playlist.model().Count(), 2);
    const QString file = dir.filePath(QString::fromUtf8("списък.mpl"));
    EXPECT_TRUE(playlist.SavePlaylist(file).ok());
    EXPECT_EQ(fixtures::readAll(file), song.toUtf8() + "\r\n" + (music + QString::fromUtf8("/ÿ.wav")).toUtf8() + "\r\n");

    const QStringList titles{playlist.model().Title(1), playlist.model().Title(2)};
    playlist.Clear();
    EXPECT_TRUE(playlist.LoadPlaylist(file).ok());
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{song, music + QString::fromUtf8("/ÿ.wav")}));
    EXPECT_EQ((QStringList{playlist.model().Title(1), playlist.model().Title(2)}), titles);
    EXPECT_TRUE(QFileInfo::exists(playlist.model().Path(1)));  // the name still finds the file
}

TEST_F(Files, MissingFoldersAndHiddenFilesLoadAsNothing)
{
    ASSERT_TRUE(touch(dir.filePath(".hidden.mpl"), "/a.wav\r\n"));
    for (const QString &path : {dir.filePath("missing.mpl"), dir.path(), dir.filePath(".hidden.mpl")}) {
        EXPECT_TRUE(playlist.LoadPlaylist(path).ok());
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
    EXPECT_FALSE(playlist.SavePlaylist(notAFolder + "/list.mpl").ok());
    EXPECT_EQ(fixtures::readAll(notAFolder), QByteArray("keep me"));

    host.saveName = notAFolder + "/list.mpl";
    playlist.SaveCommand();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(notAFolder + "/list.mpl")) << host.messages[0].toStdString();
    EXPECT_EQ(host.filters, QStringList{"Playlist (*.mpl);;M3U8 Playlist (*.m3u8)"});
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
            const common::Outcome<> saved = playlist.SavePlaylist(file);
            const bool failed = !saved.ok() && saved.message().contains(file);
            playlist.SaveCommand();
            const bool told = host.messages.size() == 1 && host.messages[0].contains(file);
            std::_Exit(limit.ok() && failed && told && playlist.model().Count() == 100 ? 0 : 1);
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
        EXPECT_FALSE(playlist.SavePlaylist(target).ok());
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
        EXPECT_FALSE(playlist.LoadPlaylist(file).ok());
        host.openName = file;
        playlist.OpenCommand();
        ASSERT_TRUE(walkEnds(playlist));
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
    EXPECT_TRUE(playlist.SavePlaylist(file).ok());
    ASSERT_TRUE(fixtures::makeMp3(song, 0.1, 440, {"-b", "32", "--tt", "After", "--id3v1-only"}));
    playlist.Clear();
    EXPECT_TRUE(playlist.LoadPlaylist(file).ok());
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{"/z.wav", song, "/a.mid"}));
    EXPECT_EQ(playlist.model().Title(2), id3("After"));
}

// Other players' lists open like the player's own: relative entries against the list's folder,
// URIs, comments skipped, and each song's row made from its file.
TEST_F(Files, OtherPlayersListsLoadWithTheirSongsTitles)
{
    const QString song = dir.filePath("lists/Albums/Tagged.mp3");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("lists/Albums")));
    ASSERT_TRUE(fixtures::makeMp3(song, 0.1, 440, {"-b", "32", "--tt", "Real Title", "--ta", "Band", "--id3v1-only"}));
    ASSERT_TRUE(touch(dir.filePath("lists/tone.wav")));
    const QByteArray uri = QUrl::fromLocalFile(song).toEncoded();
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"mix.m3u8", "#EXTM3U\n#EXTINF:3,Band - Real Title\nAlbums/Tagged.mp3\n# a comment\n../lists/tone.wav\n"
                     "notes.txt\nhttp://example.org/stream.mp3\nrtsp://example.org/x.mp3\n" + uri + "\n"},
        {"mix.m3u", "Albums\\Tagged.mp3\r\ntone.wav\r\n#EXTINF:1,x\r\n" + uri + "\r\n"},
        {"mix.pls", "[playlist]\nFile3=" + uri + "\nFile1=Albums/Tagged.mp3\nTitle1=Anything\nFile2=tone.wav\n"
                    "NumberOfEntries=3\n"},
    };
    for (const auto &c : cases) {
        FakeHost h;
        Playlist p(h);
        ASSERT_TRUE(p.AddSong("/before.wav"));
        const QString file = dir.filePath(QStringLiteral("lists/") + c.name);
        ASSERT_TRUE(fixtures::writeAll(file, c.bytes));
        EXPECT_TRUE(p.LoadPlaylist(file).ok());
        // A station's line is a row titled by its address until it tells its name; other schemes
        // are left out.
        QStringList rows{"/before.wav|/before|Unknown", song + "|" + id3("Real Title") + "|" + id3("Band"),
                         dir.filePath("lists/tone.wav") + "|" + dir.filePath("lists/tone") + "|Unknown"};
        if (QByteArray(c.name) == "mix.m3u8")
            rows << "http://example.org/stream.mp3|http://example.org/stream.mp3|Radio";
        rows << song + "|" + id3("Real Title") + "|" + id3("Band");
        EXPECT_EQ(rowsOf(p.model()), rows)
            << c.name;
        EXPECT_EQ(h.shown, std::vector<int>{1}) << c.name;
        EXPECT_TRUE(h.messages.isEmpty()) << c.name;
    }
}

TEST_F(Files, ASavedM3u8ReadsBackAsTheSamePlaylist)
{
    const QString folder = dir.filePath("lists");
    const QStringList paths{folder + "/a.mp3", folder + "/sub/b.wav", "/elsewhere/c.mid", folder + "/#odd.mp3"};
    for (const QString &path : paths)
        ASSERT_TRUE(playlist.AddSong(path));
    const QString file = folder + "/saved.m3u8";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(playlist.SavePlaylist(file).ok());
    EXPECT_EQ(fixtures::readAll(file),
              ("#EXTM3U\r\na.mp3\r\nsub/b.wav\r\n/elsewhere/c.mid\r\n" + folder + "/#odd.mp3\r\n").toUtf8());
    playlist.Clear();
    EXPECT_TRUE(playlist.LoadPlaylist(file).ok());
    EXPECT_EQ(playlist.model().Filenames(), paths);
    EXPECT_TRUE(host.messages.isEmpty());
}

// A name with a line feed, as a folder walk finds it, is saved and read back as the same path; before,
// the lone LF ended the line on reading and the name came back as two.
TEST_F(Files, ANameWithALineFeedComesBackWhole)
{
    const QString odd = dir.filePath("music/two\nlines.wav");
    ASSERT_TRUE(touch(odd));
    ASSERT_TRUE(touch(dir.filePath("music/plain.wav")));
    playlist.AddFolder(dir.filePath("music"));
    ASSERT_TRUE(walkEnds(playlist));
    ASSERT_EQ(playlist.model().Filenames(), (QStringList{dir.filePath("music/plain.wav"), odd}));
    const QString file = dir.filePath("lf.mpl");
    EXPECT_TRUE(playlist.SavePlaylist(file).ok());
    playlist.Clear();
    EXPECT_TRUE(playlist.LoadPlaylist(file).ok());
    EXPECT_EQ(playlist.model().Filenames(), (QStringList{dir.filePath("music/plain.wav"), odd}));
    EXPECT_TRUE(QFileInfo::exists(playlist.model().Path(2)));
    EXPECT_TRUE(host.messages.isEmpty());
}

// A CR cannot be kept in a .mpl line, nor a line break of either kind in an .m3u8 line: those songs
// are left out, the others saved, and the user told how many were left out.
TEST_F(Files, NamesAFormatCannotHoldAreLeftOutAndCounted)
{
    const QString cr = dir.filePath("music/cr\rname.wav");
    const QString lf = dir.filePath("music/lf\nname.wav");
    const QString cr2 = dir.filePath("music/second\r.wav");
    for (const QString &path : {cr, lf, cr2})
        ASSERT_TRUE(touch(path));
    ASSERT_TRUE(playlist.AddSong("/m/a.wav"));
    ASSERT_TRUE(playlist.AddSong(cr));
    ASSERT_TRUE(playlist.AddSong(lf));
    const struct
    {
        const char *name;
        QStringList added;  // songs added before saving
        QStringList back;   // what the saved file loads as
        QString message;
    } cases[] = {
        {"cr.mpl", {}, {"/m/a.wav", lf}, "1 song was left out of the playlist \"%1\": its name holds a carriage return, which a .mpl file reads as the end of a line."},
        {"lines.m3u8", {}, {"/m/a.wav"}, "2 songs were left out of the playlist \"%1\": their names hold a line break, which ends a line of an .m3u8 file."},
        {"two.mpl", {cr2}, {"/m/a.wav", lf}, "2 songs were left out of the playlist \"%1\": their names hold a carriage return, which a .mpl file reads as the end of a line."},
    };
    for (const auto &c : cases) {
        for (const QString &path : c.added)
            ASSERT_TRUE(playlist.AddSong(path));
        const QString file = dir.filePath(c.name);
        host.messages.clear();
        host.saveName = file;
        playlist.SaveCommand();
        EXPECT_EQ(host.messages, QStringList{c.message.arg(file)}) << c.name;
        FakeHost h;
        Playlist back(h);
        EXPECT_TRUE(back.LoadPlaylist(file).ok());
        EXPECT_EQ(back.model().Filenames(), c.back) << c.name;
    }
    EXPECT_EQ(playlist.model().Count(), 4);  // saving changes nothing in the playlist
}

// "/dir/victim.txt\0.mp3" ends in mp3, but the system would see "/dir/victim.txt": such a line is
// never a song, in any format and by any way in, so nothing can later read or write victim.txt.
TEST_F(Files, APathHoldingANulIsNeverASong)
{
    const QString victim = dir.filePath("victim.txt");
    ASSERT_TRUE(fixtures::writeAll(victim, "precious words\n"));
    const QString nul = victim + QChar(u'\0') + ".mp3";
    const QByteArray nulBytes = QFile::encodeName(victim) + '\0' + ".mp3";
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(touch(good));
    const std::pair<const char *, QByteArray> lists[] = {
        {"nul.mpl", nulBytes + "\r\n" + QFile::encodeName(good) + "\r\n"},
        {"nul.m3u8", "#EXTM3U\nvictim.txt" + QByteArray(1, '\0') + ".mp3\n" + QUrl::fromLocalFile(victim).toEncoded() + "%00.mp3\ngood.wav\n"},
        {"nul.pls", "[playlist]\nFile1=" + nulBytes + "\nFile2=good.wav\n"},
    };
    for (const auto &[name, bytes] : lists) {
        FakeHost h;
        Playlist p(h);
        const QString file = dir.filePath(name);
        ASSERT_TRUE(fixtures::writeAll(file, bytes));
        EXPECT_TRUE(p.LoadPlaylist(file).ok());
        EXPECT_EQ(p.model().Filenames(), QStringList{good}) << name;
    }
    EXPECT_FALSE(playlist.AddSong(nul));
    playlist.DropFiles({nul, good});
    ASSERT_TRUE(walkEnds(playlist));
    host.openName = nul;
    playlist.OpenCommand();
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(playlist.model().Filenames(), QStringList{good});
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(fixtures::readAll(victim), QByteArray("precious words\n"));
}

} // namespace
