// AddSong's rows for every kind of path, real MP3s with and without tags, the capacity limit, the
// open command, and the invariants of the playlist after every kind of operation.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/playlist/RandomIndex.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

struct AddCase
{
    const char *path;
    bool added;
    const char *title;
    const char *artist;
};

// Paths that do not exist: the tag reader yields nothing for them, so the rows show what AddSong
// itself works out from the names.
const AddCase kAddCases[] = {
    {"/Sounds/ding.wav", true, "/Sounds/ding", "Unknown"},
    {"/Sounds/TUNE.MID", true, "/Sounds/TUNE", "Unknown"},
    {"/Music/Tune.mp3", true, "Tune", ""},
    {"/Music/Loud.MP3", true, "Loud", ""},
    {"/Music/sideXmp3", true, "side", ""},        // the type is the last three characters, no dot needed
    {"ab.mp3", true, "ab", ""},                   // no "/" at all: the whole name less ".mp3"
    {"/m/mp3", true, "mp3", ""},                  // too short for the arithmetic: the whole file name
    {"/m/.mp3", true, "", ""},                    // nothing before ".mp3"
    {"wav", true, "wav", "Unknown"},              // shorter than four: the whole name
    {"/Docs/readme.txt", false, "", ""},
    {"/Music/list.mpl", false, "", ""},
    {"/Music/song.mp3 ", false, "", ""},          // a blank after the type
    {"", false, "", ""},
    {"mp", false, "", ""},
};

class AddSongCase : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddSongCase, RowAndPathAsTheRulesSay)
{
    const AddCase &c = GetParam();
    FakeHost host;
    Playlist playlist(host);
    ASSERT_TRUE(playlist.AddSong("/Music/first.wav"));
    EXPECT_EQ(playlist.AddSong(c.path), c.added);
    ASSERT_TRUE(invariantsHold(playlist.model()));
    if (!c.added) {
        EXPECT_EQ(playlist.model().Count(), 1);
        return;
    }
    ASSERT_EQ(playlist.model().Count(), 2);
    EXPECT_EQ(playlist.model().Path(2), QString(c.path));  // exactly as passed in
    EXPECT_EQ(playlist.model().Title(2), QString(c.title));
    EXPECT_EQ(playlist.model().Artist(2), QString(c.artist));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(host.shown.empty() && host.played.empty());  // adding never plays or makes current
}

INSTANTIATE_TEST_SUITE_P(Paths, AddSongCase, ::testing::ValuesIn(kAddCases));

TEST(AddSong, RealFilesWithAndWithoutTags)
{
    QTemporaryDir dir;
    const QString tagged = dir.filePath("tagged.mp3");
    const QString artistOnly = dir.filePath("Only Artist.mp3");
    const QString bare = dir.filePath("Bare_Tune.mp3");
    const QString wave = dir.filePath("tone.wav");
    const QString midi = dir.filePath("note.mid");
    ASSERT_TRUE(fixtures::makeMp3(tagged, 0.1, 440, {"-b", "32", "--tt", "Song", "--ta", "Band", "--id3v1-only"}));
    // A tag written the way the tag editor writes it: space padding, an empty title.
    ASSERT_TRUE(fixtures::makeMp3(artistOnly, 0.1));
    QByteArray tag = "TAG" + QByteArray(30, ' ') + QByteArray("Band").leftJustified(30, ' ')
                     + QByteArray(30, ' ') + "    " + QByteArray(30, ' ') + char(0);
    ASSERT_EQ(tag.size(), 128);
    ASSERT_TRUE(fixtures::writeAll(artistOnly, fixtures::readAll(artistOnly) + tag));
    ASSERT_TRUE(fixtures::makeMp3(bare, 0.1));
    ASSERT_TRUE(fixtures::makeToneWav(wave, 0.1));
    ASSERT_TRUE(fixtures::makeMidi(midi, 0.2));

    FakeHost host;
    Playlist playlist(host);
    for (const QString &p : {tagged, artistOnly, bare, wave, midi, tagged})
        ASSERT_TRUE(playlist.AddSong(p)) << p.toStdString();
    ASSERT_TRUE(invariantsHold(playlist.model()));
    const QStringList expected{
        tagged + "|" + id3("Song") + "|" + id3("Band"),
        artistOnly + "|Only Artist|Band",   // the tag's empty title gives way to the file name
        bare + "|Bare Tune|",               // no tag: the name-based title of the tag reader
        wave + "|" + dir.filePath("tone") + "|Unknown",
        midi + "|" + dir.filePath("note") + "|Unknown",
        tagged + "|" + id3("Song") + "|" + id3("Band"),  // the same file twice: two rows
    };
    EXPECT_EQ(rowsOf(playlist.model()), expected);
}

TEST(AddSong, UnreadableMp3IsListedByItsName)
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther
                                          | QFile::ReadOther);
    const QString locked = dir.filePath("Locked.mp3");
    ASSERT_TRUE(fixtures::makeMp3(locked, 0.1, 440, {"-b", "32", "--tt", "Hidden", "--id3v1-only"}));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    FakeHost host;
    Playlist playlist(host);
    {
        fixtures::UnprivilegedFiles asUser;
        ASSERT_TRUE(playlist.AddSong(locked));
    }
    EXPECT_EQ(rowsOf(playlist.model()), QStringList{locked + "|Locked|"});
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST(AddSong, ThePlaylistHoldsAtMost32767Songs)
{
    FakeHost host;
    Playlist playlist(host);
    std::vector<PlaylistSong> many(PlaylistModel::kMaxSongs - 1, PlaylistSong{"/m/a.wav", "/m/a", "Unknown"});
    playlist.model().Append(std::move(many));
    EXPECT_TRUE(playlist.AddSong("/m/last.wav"));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_FALSE(playlist.AddSong("/m/one-too-many.wav"));
    EXPECT_EQ(playlist.model().Count(), PlaylistModel::kMaxSongs);
    EXPECT_EQ(playlist.model().Path(PlaylistModel::kMaxSongs), "/m/last.wav");
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains("full")) << host.messages[0].toStdString();
    EXPECT_FALSE(playlist.AddSong("/m/readme.txt"));  // a refused type is refused silently, full or not
    EXPECT_EQ(host.messages.size(), 1);
}

TEST(AddSong, AWalkThatFillsThePlaylistStopsAndTellsOnce)
{
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(touch(dir.filePath(QString("s%1.wav").arg(i))));
    FakeHost host;
    Playlist playlist(host);
    playlist.model().Append(std::vector<PlaylistSong>(PlaylistModel::kMaxSongs - 2, PlaylistSong{"/m/a.wav", "", ""}));
    playlist.AddFolder(dir.path());
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(playlist.model().Count(), PlaylistModel::kMaxSongs);
    EXPECT_EQ(playlist.model().Path(PlaylistModel::kMaxSongs - 1), dir.filePath("s0.wav"));
    EXPECT_EQ(playlist.model().Path(PlaylistModel::kMaxSongs), dir.filePath("s1.wav"));
    EXPECT_EQ(host.messages.size(), 1);
}

struct OpenCase
{
    const char *name;
    int rowsAfter;
    bool loadsPlaylist;
};

TEST(OpenCommand, PlaylistFilesAreLoadedOtherFilesAdded)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("mix.MPL");
    ASSERT_TRUE(fixtures::writeAll(list, "/m/a.wav\r\n/m/b.mid\r\n"));
    const OpenCase cases[] = {
        {"", 0, false},                     // cancelled
        {"/m/song.wav", 1, false},
        {"/m/readme.txt", 0, false},        // refused without a message
        {"mix.MPL", 2, true},
    };
    for (const OpenCase &c : cases) {
        FakeHost host;
        Playlist playlist(host);
        host.openName = QString(c.name) == "mix.MPL" ? list : QString(c.name);
        playlist.OpenCommand();
        ASSERT_TRUE(walkEnds(playlist));
        ASSERT_EQ(host.filters.size(), 1);
        EXPECT_EQ(host.filters[0], "MP3 Audio (*.mp3);;Wave Files (*.wav);;MIDI Files (*.mid);;"
                                   "PlayList (*.mpl);;Other Players' Playlists (*.m3u *.m3u8 *.pls);;"
                                   "All Files (*.*)");
        EXPECT_EQ(playlist.model().Count(), c.rowsAfter) << c.name;
        EXPECT_EQ(host.shown == std::vector<int>{1}, c.loadsPlaylist) << c.name;
        EXPECT_TRUE(host.messages.isEmpty()) << c.name;
        EXPECT_TRUE(invariantsHold(playlist.model()));
    }
}

// Every operation, applied to the same starting playlist, leaves the pair aligned and numbered and
// announces itself to the view once.
TEST(Invariants, HoldAfterEveryOperationWithOneNoticeEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(touch(dir.filePath("tree/b.wav")));
    ASSERT_TRUE(touch(dir.filePath("tree/A/c.mid")));
    ASSERT_TRUE(touch(dir.filePath("tree/a.txt")));
    const QString list = dir.filePath("list.mpl");
    ASSERT_TRUE(fixtures::writeAll(list, "/x/1.wav\r\n/x/2.mp3\r\n\r\n/x/3.txt\r\n"));

    struct Op
    {
        const char *name;
        std::function<void(Playlist &, FakeHost &)> run;
        int rowsAfter;
    };
    const std::vector<Op> ops = {
        {"AddSong", [](Playlist &p, FakeHost &) { p.AddSong("/y/new.wav"); }, 5},
        {"AddSong refused", [](Playlist &p, FakeHost &) { p.AddSong("/y/new.ogg"); }, 4},
        {"AddFolder", [&](Playlist &p, FakeHost &) { p.AddFolder(dir.filePath("tree")); ASSERT_TRUE(walkEnds(p)); }, 6},
        {"DropFiles",
         [&](Playlist &p, FakeHost &) {
             p.DropFiles({dir.filePath("tree"), "/y/z.mp3"});
             ASSERT_TRUE(walkEnds(p));
         },
         7},
        {"LoadPlaylist", [&](Playlist &p, FakeHost &) { EXPECT_TRUE(p.LoadPlaylist(list).ok()); }, 6},
        {"OpenPlaylist", [&](Playlist &p, FakeHost &) { p.OpenPlaylist(list); ASSERT_TRUE(walkEnds(p)); }, 6},
        {"DeleteSong 2", [](Playlist &p, FakeHost &) { p.DeleteSong(2); }, 3},
        {"DeleteSong last", [](Playlist &p, FakeHost &) { p.DeleteSong(4); }, 3},
        {"DeleteSong none", [](Playlist &p, FakeHost &) { p.DeleteSong(0); }, 4},
        {"DeleteSongs run", [](Playlist &p, FakeHost &) { p.DeleteSongs({3, 2, 3}); }, 2},
        {"DeleteSongs all", [](Playlist &p, FakeHost &) { p.DeleteSongs({1, 2, 3, 4, 5}); }, 0},
        {"Clear", [](Playlist &p, FakeHost &) { p.Clear(); }, 0},
        {"SortByTitle", [](Playlist &p, FakeHost &) { p.SortByTitle(); }, 4},
        {"SortByArtist", [](Playlist &p, FakeHost &) { p.SortByArtist(); }, 4},
        {"SortByFilename", [](Playlist &p, FakeHost &) { p.SortByFilename(); }, 4},
        {"Randomize", [](Playlist &p, FakeHost &) { ResetRandomGenerator(); p.Randomize(); }, 4},
        {"ReverseOrder", [](Playlist &p, FakeHost &) { p.ReverseOrder(); }, 4},
    };
    const QStringList start{"/m/d.wav", "/m/B.mp3", "/m/c.MID", "/m/a.mp3"};
    for (const Op &op : ops) {
        FakeHost host;
        Playlist playlist(host);
        for (const QString &p : start)
            ASSERT_TRUE(playlist.AddSong(p));
        PlaylistModel &m = playlist.model();
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        op.run(playlist, host);
        EXPECT_TRUE(invariantsHold(m)) << op.name;
        EXPECT_EQ(m.Count(), op.rowsAfter) << op.name;
        EXPECT_LE(inserted.count() + removed.count() + reset.count(), 1) << op.name;
        // Whatever the order, each remaining song keeps the title its path gives.
        for (int n = 1; n <= m.Count(); ++n) {
            FakeHost other;
            Playlist fresh(other);
            fresh.AddSong(m.Path(n));
            EXPECT_EQ(m.Title(n), fresh.model().Title(1)) << op.name << " row " << n;
            EXPECT_EQ(m.Artist(n), fresh.model().Artist(1)) << op.name << " row " << n;
        }
        // Only loading a playlist makes a song current; nothing here plays.
        const bool loads = std::string(op.name) == "LoadPlaylist" || std::string(op.name) == "OpenPlaylist";
        EXPECT_EQ(host.shown.size(), loads ? 1u : 0u) << op.name;
        EXPECT_TRUE(host.played.empty()) << op.name;
    }
}

} // namespace
