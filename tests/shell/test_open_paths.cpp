// Paths from outside the window (the command line, another start): added in order by the
// playlist's own procedures, then the first added song plays, on the real window and the scripted
// engine.
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"

#include <QDir>

namespace {

// The songs are plain text under song names, so what is added here depends on names and folders,
// not on sound. The scripted engine supplies a duration for them.
class OpenPathsTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        engine.setDefaultDuration(600);
        music = dir.path() + "/music/";
        ASSERT_TRUE(QDir().mkpath(music + "folder/sub"));
        for (const char *name : {"one.mp3", "two.wav", "three.mid", "folder/b.mp3", "folder/a.wav",
                                 "folder/sub/c.mid", "notes.txt"})
            ASSERT_TRUE(fixtures::writeAll(music + name, "not really sound"));
        // The extension is in capitals on purpose of the rule tested at the end. The list names
        // three.mid before one.mp3, so its order differs from the order in which the files were
        // made.
        ASSERT_TRUE(fixtures::writeAll(music + "list.MPL", (music + "three.mid\r\n" + music + "one.mp3\r\n").toUtf8()));
    }

    // Returns the playlist's paths in row order, duplicates included.
    QStringList paths(frmMain &window) { return window.controller().playlist().model().Filenames(); }

    // Ends with a slash, so names are appended to it directly.
    QString music;
};

TEST_F(OpenPathsTest, AddsEachKindInOrderAndPlaysTheFirstAdded)
{
    auto window = start();
    // One song is already in the list, so the first song added next is number 2 and cannot be
    // mistaken for the list's first.
    window->controller().OpenPaths({music + "one.mp3"}, false);
    ASSERT_TRUE(walkEnds(*window));
    // Forgets the calls made so far, so that a MediaPlay found later belongs to the second
    // OpenPaths().
    engine.clearCalls();

    // What comes after goes on once the walk has ended, not before.
    int added = -1;
    // The count starts at -1, which no walk can report, to tell "not called yet" from "nothing
    // added". The expected 6 is one for two.wav, three from the folder, two from the list and none
    // for notes.txt.
    window->controller().OpenPaths({music + "two.wav", music + "folder", music + "list.MPL", music + "notes.txt"}, true,
                      [&](int count) { added = count; });
    EXPECT_EQ(added, -1);
    EXPECT_EQ(paths(*window), QStringList{music + "one.mp3"});
    ASSERT_TRUE(walkEnds(*window));
    EXPECT_EQ(added, 6);
    // Songs of a subfolder come before the folder's own, and those come by name: sub/c.mid, a.wav,
    // b.mp3. The list brings one.mp3 a second time, and the duplicate stays.
    EXPECT_EQ(paths(*window), (QStringList{music + "one.mp3", music + "two.wav", music + "folder/sub/c.mid",
                                           music + "folder/a.wav", music + "folder/b.mp3", music + "three.mid",
                                           music + "one.mp3"}));
    // Song 2 is the first this call added; it is the one open and playing.
    EXPECT_EQ(window->controller().playOrder().Current(), 2);
    EXPECT_EQ(engine.MediaFile(), music + "two.wav");
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    EXPECT_TRUE(engine.calls().contains("MediaPlay"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(OpenPathsTest, AFirstPlaylistFileStartsItsFirstSong)
{
    auto window = start();
    window->controller().OpenPaths({music + "one.mp3"}, false);
    ASSERT_TRUE(walkEnds(*window));
    window->controller().OpenPaths({music + "list.MPL"}, true);
    ASSERT_TRUE(walkEnds(*window));
    // Number 2 is the first song named inside the playlist file, not the playlist file itself.
    EXPECT_EQ(window->controller().playOrder().Current(), 2);
    EXPECT_EQ(engine.MediaFile(), music + "three.mid");
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
}

TEST_F(OpenPathsTest, EnqueueOnlyAdds)
{
    auto window = start();
    window->controller().OpenPaths({music + "one.mp3", music + "two.wav"}, false);
    ASSERT_TRUE(walkEnds(*window));
    EXPECT_EQ(paths(*window), (QStringList{music + "one.mp3", music + "two.wav"}));
    // The calls are not cleared in this test, so this also covers the window's start.
    EXPECT_FALSE(engine.calls().contains("MediaPlay"));
    EXPECT_NE(engine.MediaState(), MediaEngine::Playing);
}

TEST_F(OpenPathsTest, NothingAddedPlaysNothing)
{
    auto window = start();
    window->controller().OpenPaths({music + "one.mp3"}, false);
    ASSERT_TRUE(walkEnds(*window));
    engine.clearCalls();
    // One path exists but is no song, the other does not exist. Neither adds a row, so although
    // playing is asked for, there is no first added song to play and the old one is not started.
    window->controller().OpenPaths({music + "notes.txt", music + "folder/sub/missing"}, true);
    ASSERT_TRUE(walkEnds(*window));
    EXPECT_EQ(paths(*window), QStringList{music + "one.mp3"});
    EXPECT_FALSE(engine.calls().contains("MediaPlay"));
}

TEST_F(OpenPathsTest, AnUnreadablePlaylistIsToldAndTheOthersStillCome)
{
    auto window = start();
    // The folders open to all, the playlist to nobody: only the playlist cannot be read.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
    ASSERT_TRUE(QFile::setPermissions(music, open));
    // An empty set of permissions takes even the owner's right to read.
    ASSERT_TRUE(QFile::setPermissions(music + "list.MPL", QFileDevice::Permissions()));
    fixtures::UnprivilegedFiles unprivileged;
    // Where the playlist can be read in spite of its permissions, the failure cannot be produced,
    // so the test is skipped.
    if (!fixtures::UnprivilegedFiles::works(music + "list.MPL"))
        GTEST_SKIP() << "file permissions are not enforced here";
    window->controller().OpenPaths({music + "list.MPL", music + "two.wav"}, true);
    ASSERT_TRUE(walkEnds(*window));
    EXPECT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(paths(*window), QStringList{music + "two.wav"});
    // two.wav was named second but is the first song really added, so it is the one opened.
    EXPECT_EQ(engine.MediaFile(), music + "two.wav");
}

TEST(PlaylistFileRule, IsTheOpenCommandsRule)
{
    // The last name has no dot: the rule looks at the final three letters, in either case, not at
    // a true extension.
    for (const char *name : {"/a/list.mpl", "/a/LIST.MPL", "/a/x.Mpl", "/a/frompl"})
        EXPECT_TRUE(Playlist::IsPlaylistFile(name)) << name;
    // These have the letters cut short, in the wrong place or not at all. The empty name must give
    // false as well.
    for (const char *name : {"/a/song.mp3", "/a/list.mp", "/a/mpl.wav", ""})
        EXPECT_FALSE(Playlist::IsPlaylistFile(name)) << name;
}

} // namespace
