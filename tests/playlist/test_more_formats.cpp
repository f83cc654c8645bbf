// "Play FLAC, Ogg, Opus and M4A files": which adds take those types, with the option off and on,
// on a real tree of files; what the user is told about the files passed over; and paths named on
// purpose, which are taken whatever the option says.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/common/FileKinds.h"

#include <QTemporaryDir>

#include <functional>

namespace {

class MoreFormats : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString root;
    FakeHost host;
    Playlist playlist{host};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath("Music");
        for (const char *f : {"a.mp3", "b.flac", "c.ogg", "d.oga", "e.opus", "f.m4a", "g.wav", "x.m4b", "sub/h.FLAC",
                              "sub/i.Opus"})
            ASSERT_TRUE(touch(root + "/" + f));
        ASSERT_TRUE(touch(root + "/list.m3u", "b.flac\r\na.mp3\r\nsub/i.Opus\r\nx.m4b\r\n"));
    }

    QStringList under(const QStringList &relative) const
    {
        QStringList full;
        for (const QString &r : relative)
            full << root + "/" + r;
        return full;
    }
};

TEST_F(MoreFormats, EachAddTakesTheLaterTypesOnlyWithTheOptionAndCountsWhatItPassedOver)
{
    struct Case
    {
        const char *what;
        std::function<void(Playlist &, const QString &root, FakeHost &)> add;
        QStringList off;  // the paths added with the option off
        int passedOver;   // and the files passed over then
        QStringList on;   // the paths added with it on (nothing passed over)
    };
    const Case cases[] = {
        {"a folder walk", [](Playlist &p, const QString &r, FakeHost &) { p.AddFolder(r); },
         {"a.mp3", "g.wav"}, 7,
         {"sub/h.FLAC", "sub/i.Opus", "a.mp3", "b.flac", "c.ogg", "d.oga", "e.opus", "f.m4a", "g.wav"}},
        {"a drop of files and a folder",
         [](Playlist &p, const QString &r, FakeHost &) { p.DropFiles({r + "/b.flac", r + "/a.mp3", r + "/sub"}); },
         {"a.mp3"}, 3, {"b.flac", "a.mp3", "sub/h.FLAC", "sub/i.Opus"}},
        {"another player's playlist", [](Playlist &p, const QString &r, FakeHost &) { EXPECT_TRUE(p.LoadPlaylist(r + "/list.m3u")); },
         {"a.mp3"}, 2, {"b.flac", "a.mp3", "sub/i.Opus"}},
        {"a dropped playlist", [](Playlist &p, const QString &r, FakeHost &) { p.DropFiles({r + "/list.m3u"}); },
         {"a.mp3"}, 2, {"b.flac", "a.mp3", "sub/i.Opus"}},
        {"the open dialog",
         [](Playlist &p, const QString &r, FakeHost &h) {
             h.openName = r + "/e.opus";
             p.OpenCommand();
         },
         {}, 1, {"e.opus"}},
        // Named on purpose: the files go in whatever the option says; a folder's songs follow it.
        {"paths named on purpose",
         [](Playlist &p, const QString &r, FakeHost &) { p.NamedPaths({r + "/f.m4a", r + "/x.m4b", r + "/sub", r + "/c.ogg"}); },
         {"f.m4a", "c.ogg"}, 2, {"f.m4a", "sub/h.FLAC", "sub/i.Opus", "c.ogg"}},
    };
    for (const Case &c : cases) {
        for (const bool on : {false, true}) {
            playlist.Clear();
            host.messages.clear();
            playlist.setMoreFormats(on);
            c.add(playlist, root, host);
            ASSERT_TRUE(walkEnds(playlist)) << c.what;
            EXPECT_EQ(playlist.model().Filenames(), under(on ? c.on : c.off)) << c.what << (on ? " on" : " off");
            EXPECT_TRUE(invariantsHold(playlist.model())) << c.what;
            if (on || c.passedOver == 0) {
                EXPECT_TRUE(host.messages.isEmpty()) << c.what << ": " << host.messages.join('|').toStdString();
            } else {
                ASSERT_EQ(host.messages.size(), 1) << c.what;
                EXPECT_EQ(host.messages[0], Playlist::PassedOverMessage(c.passedOver)) << c.what;
            }
        }
    }
}

TEST_F(MoreFormats, TheNoticeSaysHowManyAndWhereToTurnThemOn)
{
    for (const int count : {1, 2, 31}) {
        const QString text = Playlist::PassedOverMessage(count);
        EXPECT_TRUE(text.startsWith(QString::number(count) + (count == 1 ? " FLAC, Ogg, Opus or M4A file was"
                                                                          : " FLAC, Ogg, Opus or M4A files were")))
            << text.toStdString();
        EXPECT_TRUE(text.contains("\"Play FLAC, Ogg, Opus and M4A files\"")) << text.toStdString();
        EXPECT_TRUE(text.contains("Player Options")) << text.toStdString();
    }
}

// The files passed over share the one box with the full-playlist notice; with the option on the
// later types count against the same cap as the first three.
TEST_F(MoreFormats, TheSameCapAndTheSameBox)
{
    for (const bool on : {false, true}) {
        playlist.Clear();
        host.messages.clear();
        playlist.setMoreFormats(on);
        playlist.model().Append(
            std::vector<PlaylistSong>(PlaylistModel::kMaxSongs - 1, PlaylistSong{"/m/a.wav", "", ""}));
        playlist.AddFolder(root);
        ASSERT_TRUE(walkEnds(playlist));
        EXPECT_EQ(playlist.model().Count(), PlaylistModel::kMaxSongs) << on;
        // On, the walk's first song fills the list and the second finds it full; off, the first
        // song of the first three types does, and g.wav finds it full after seven passed over.
        EXPECT_EQ(playlist.model().Path(PlaylistModel::kMaxSongs), root + (on ? "/sub/h.FLAC" : "/a.mp3")) << on;
        ASSERT_EQ(host.messages.size(), 1) << on;
        EXPECT_TRUE(host.messages[0].startsWith(Playlist::kFullMessage)) << host.messages[0].toStdString();
        EXPECT_EQ(host.messages[0].contains(Playlist::PassedOverMessage(7)), !on) << host.messages[0].toStdString();
        EXPECT_EQ(host.messages[0].contains("passed over"), !on) << host.messages[0].toStdString();
    }
}

TEST_F(MoreFormats, TheOpenDialogListsTheLaterTypesOnlyWithTheOption)
{
    for (const bool on : {false, true}) {
        host.filters.clear();
        playlist.setMoreFormats(on);
        playlist.OpenCommand();  // cancelled: no name
        ASSERT_EQ(host.filters.size(), 1);
        EXPECT_EQ(host.filters[0], file_kinds::OpenFilter(on));
        EXPECT_EQ(host.filters[0].contains("*.flac *.ogg *.oga *.opus *.m4a"), on);
    }
    EXPECT_EQ(Playlist::kOpenFilter, file_kinds::OpenFilter(false));
}

} // namespace
