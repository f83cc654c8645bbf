// Folder walks on real temporary trees: the order of songs, hidden entries, symbolic links that
// loop, unreadable folders, dropped names with dots, cancelling, and UpOneDir.
#include "tests/playlist/PlaylistTestSupport.h"
#include "tests/support/SlowDisk.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList pathsOf(const Playlist &p)
{
    return p.model().Filenames();
}

// Paths relative to root, in the order expected.
QStringList under(const QString &root, const QStringList &relative)
{
    QStringList full;
    for (const QString &r : relative)
        full << root + "/" + r;
    return full;
}

class Walk : public ::testing::Test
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
    }
};

TEST_F(Walk, SubfoldersFirstThenFilesBothByNameIgnoringCase)
{
    for (const char *f : {"y.mp3", "A/x.mp3", "b/Z.WAV", "b/a.mid", "b/Deep/d.wav", "C.mid", "a.Mp3",
                          "notes.txt", "film.avi", "B2/one.wav", ".hidden.mp3", ".Hidden/h.mp3", "A/.x.wav",
                          "mp3", "fakeXmp3"})
        ASSERT_TRUE(touch(root + "/" + f));
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(pathsOf(playlist), under(root, {"A/x.mp3", "b/Deep/d.wav", "b/a.mid", "b/Z.WAV", "B2/one.wav",
                                              "a.Mp3", "C.mid", "fakeXmp3", "mp3", "y.mp3"}));
    EXPECT_TRUE(invariantsHold(playlist.model()));
    EXPECT_TRUE(host.messages.isEmpty());
}

// Names are ordered as the sorts order them: by the user's locale, letter case ignored.
TEST_F(Walk, NamesFollowTheLocalesOrder)
{
    for (const char *f : {"Zorn.wav", "Ärger.wav", "apfel.wav", "Éclat/x.mid", "zebra/y.mid", "echo/z.mid"})
        ASSERT_TRUE(touch(root + "/" + f));
    const struct
    {
        const char *locale;
        QStringList order;
    } cases[] = {
        {"de_DE", {"echo/z.mid", "Éclat/x.mid", "zebra/y.mid", "apfel.wav", "Ärger.wav", "Zorn.wav"}},
        {"C", {"echo/z.mid", "zebra/y.mid", "Éclat/x.mid", "apfel.wav", "Zorn.wav", "Ärger.wav"}},
    };
    for (const auto &c : cases) {
        const LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
        playlist.Clear();
        playlist.AddFolder(root);
        ASSERT_TRUE(walkEnds(playlist));
        EXPECT_EQ(pathsOf(playlist), under(root, c.order)) << c.locale;
    }
}

TEST_F(Walk, OneNoticeForTheWholeWalk)
{
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(touch(root + QString("/f%1/s%2.wav").arg(i % 3).arg(i)));
    QSignalSpy inserted(&playlist.model(), &QAbstractItemModel::rowsInserted);
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(playlist.model().Count(), 30);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 29);
}

TEST_F(Walk, ASymlinkLoopEnds)
{
    ASSERT_TRUE(touch(root + "/a/song.wav"));
    ASSERT_TRUE(touch(root + "/b/tune.wav"));
    ASSERT_TRUE(QFile::link(root, root + "/a/loop"));        // back to the top
    ASSERT_TRUE(QFile::link(root + "/b", root + "/a/toB"));  // a second way into b
    ASSERT_TRUE(QFile::link(root + "/a/self", root + "/a/self"));  // points at itself
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    // Each real folder is walked once: b's song comes through the first way in (a/toB) only.
    EXPECT_EQ(pathsOf(playlist), under(root, {"a/toB/tune.wav", "a/song.wav"}));
}

TEST_F(Walk, ALinkToAFolderIsFollowedOnce)
{
    const QString other = dir.filePath("Other");
    ASSERT_TRUE(touch(other + "/o.mid"));
    ASSERT_TRUE(touch(root + "/z.wav"));
    ASSERT_TRUE(QFile::link(other, root + "/linked"));
    ASSERT_TRUE(QFile::link(other + "/o.mid", root + "/alias.mid"));  // a link to a file is a file
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(pathsOf(playlist), under(root, {"linked/o.mid", "alias.mid", "z.wav"}));
}

TEST_F(Walk, UnreadableFoldersAreSkipped)
{
    ASSERT_TRUE(touch(root + "/a/one.wav"));
    ASSERT_TRUE(touch(root + "/locked/secret.wav"));
    ASSERT_TRUE(touch(root + "/locked/inner/deep.wav"));
    ASSERT_TRUE(touch(root + "/z.wav"));
    // The walk runs as an unprivileged user; the tree must be open to that user except "locked".
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    for (const QString &d : {dir.path(), root, root + "/a"})
        ASSERT_TRUE(QFile::setPermissions(d, open));
    ASSERT_TRUE(QFile::setPermissions(root + "/locked", QFileDevice::Permissions()));
    {
        fixtures::UnprivilegedFiles asUser;
        playlist.AddFolder(root);
        ASSERT_TRUE(walkEnds(playlist));
    }
    QFile::setPermissions(root + "/locked", open);
    EXPECT_EQ(pathsOf(playlist), under(root, {"a/one.wav", "z.wav"}));
    EXPECT_TRUE(invariantsHold(playlist.model()));
}

TEST_F(Walk, AMissingFolderAddsNothing)
{
    playlist.AddFolder(root + "/nowhere");
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(playlist.model().Count(), 0);
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(Walk, ADeepTreeIsWalkedWithoutRecursion)
{
    QString deep = root;
    for (int i = 0; i < 300; ++i)
        deep += "/d";
    ASSERT_TRUE(touch(deep + "/bottom.wav"));
    ASSERT_TRUE(touch(root + "/top.wav"));
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(pathsOf(playlist), (QStringList{deep + "/bottom.wav", root + "/top.wav"}));
}

TEST_F(Walk, CancelKeepsTheSongsFoundSoFar)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(touch(root + QString("/s%1.wav").arg(i)));
    host.cancelAfter = 4;
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(pathsOf(playlist), under(root, {"s0.wav", "s1.wav", "s2.wav", "s3.wav"}));
    EXPECT_TRUE(invariantsHold(playlist.model()));
}

// A Cancel while tag reads wait for a slow disk: the walk ends on this thread at once, and the
// reads under way end beside it. The disk holds every read until the
// test lets it; a helper thread lets it after a long while whatever happens, so a walk that waits
// for the reads still ends, and the test tells it.
TEST_F(Walk, ACancelDoesNotWaitForTheReadsUnderWay)
{
    const QString source = dir.filePath("source");
    const QString slow = dir.filePath("slow");
    const QString gate = dir.filePath("reads-wait");
    // MP3 files, whose rows come from their tags.
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(fixtures::makeMp3(source + "/tune.mp3", 0.1));
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(::link(QFile::encodeName(source + "/tune.mp3").constData(),
                         QFile::encodeName(source + QString("/t%1.mp3").arg(i, 2, 10, QChar('0'))).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(slow));
    ASSERT_TRUE(fixtures::writeAll(gate, ""));
    fixtures::SlowDisk disk(source, slow, 0, gate);
    if (!disk.mounted())
        GTEST_SKIP() << disk.problem().toStdString();
    fixtures::GateKeeper keeper(gate);

    host.cancelAfter = 0;
    bool ended = false;
    playlist.AddFolder(slow, [&] { ended = true; });
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(keeper.forced()) << "the Cancel waited for the disk";
    EXPECT_EQ(pathsOf(playlist), QStringList{});
    keeper.open();
}

// The player is to end while a walk waits for a slow disk: the rest of the walk makes its rows from
// the paths alone, and only the reads already under way (one per thread at most) are waited for. Every song is in the list.
TEST_F(Walk, AWalkToldToHurryReadsNoMoreFiles)
{
    const QString source = dir.filePath("source");
    const QString slow = dir.filePath("slow");
    const QString gate = dir.filePath("reads-wait");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(fixtures::makeMp3(source + "/tune.mp3", 0.1, 440, {"--id3v1-only", "--tt", "Tagged"}));
    constexpr int kSongs = 100;
    QStringList expected;
    for (int i = 0; i < kSongs; ++i) {
        const QString name = QString("/t%1.mp3").arg(i, 3, 10, QChar('0'));
        ASSERT_EQ(::link(QFile::encodeName(source + "/tune.mp3").constData(), QFile::encodeName(source + name).constData()), 0);
        expected << slow + name;
    }
    ASSERT_TRUE(QFile::remove(source + "/tune.mp3"));
    ASSERT_TRUE(QDir().mkpath(slow));
    ASSERT_TRUE(fixtures::writeAll(gate, ""));
    fixtures::SlowDisk disk(source, slow, 0, gate);
    if (!disk.mounted())
        GTEST_SKIP() << disk.problem().toStdString();

    playlist.AddFolder(slow);
    // The readers start on the first songs and wait at the gate.
    QTest::qWait(200);
    playlist.Hurry();
    ASSERT_TRUE(QFile::remove(gate));
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(pathsOf(playlist), expected);
    int read = 0;
    for (int n = 1; n <= playlist.model().Count(); ++n)
        read += playlist.model().Title(n).startsWith("Tagged");
    // The reader's threads, and the walk's own, which makes the row it waits for when no reader has.
    EXPECT_LE(read, RowReader::DefaultThreads() + 1);
}

// The walk runs beside this thread: a call queued before it (another start's request, a desktop
// command) runs from the event loop after the walk has returned, while it still runs, and finds
// the playlist as it was; the walk's end comes after, with every row in walk order.
TEST_F(Walk, ACallQueuedBeforeTheWalkRunsOutsideItWithTheListUnchanged)
{
    QStringList expected;
    for (int f = 0; f < 10; ++f)
        for (int k = 0; k < 30; ++k) {
            const QString path = root + QString("/F%1/s%2.wav").arg(f).arg(k, 2, 10, QChar('0'));
            ASSERT_TRUE(touch(path));
            expected << path;
        }
    ASSERT_TRUE(playlist.AddSong("/m/before.wav"));
    QStringList log;
    bool insideAddFolder = false;
    bool walkingThen = false;
    int countThen = -1;
    QMetaObject::invokeMethod(
        &playlist.model(),
        [&] {
            log << (insideAddFolder ? "queued call inside the walk" : "queued call");
            walkingThen = playlist.Walking();
            countThen = playlist.model().Count();
        },
        Qt::QueuedConnection);
    insideAddFolder = true;
    playlist.AddFolder(root, [&] { log << QString("walk ended with %1").arg(playlist.model().Count()); });
    insideAddFolder = false;
    log << "returned";
    EXPECT_TRUE(playlist.Walking());
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(log, (QStringList{"returned", "queued call", "walk ended with 301"}));
    EXPECT_TRUE(walkingThen);
    EXPECT_EQ(countThen, 1);
    EXPECT_EQ(pathsOf(playlist), QStringList{"/m/before.wav"} + expected);
}

// An add asked for while another runs waits for it, so each finds the list as the one before left
// it, and their ends come in the order asked.
TEST_F(Walk, AnAddAskedForDuringAWalkRunsAfterIt)
{
    ASSERT_TRUE(touch(root + "/A/a1.wav"));
    ASSERT_TRUE(touch(root + "/A/a2.wav"));
    ASSERT_TRUE(touch(root + "/B/b1.wav"));
    ASSERT_TRUE(touch(dir.filePath("list.mpl"), "/m/listed.wav\r\n"));
    QStringList ends;
    playlist.AddFolder(root + "/A", [&] { ends << QString("A %1").arg(playlist.model().Count()); });
    playlist.DropFiles({root + "/B", dir.filePath("list.mpl")},
                       [&] { ends << QString("drop %1").arg(playlist.model().Count()); });
    playlist.OpenPlaylist(dir.filePath("list.mpl"), [&] { ends << QString("load %1").arg(playlist.model().Count()); });
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(ends, (QStringList{"A 2", "drop 4", "load 5"}));
    EXPECT_EQ(pathsOf(playlist), (QStringList{root + "/A/a1.wav", root + "/A/a2.wav", root + "/B/b1.wav",
                                              "/m/listed.wav", "/m/listed.wav"}));
    EXPECT_EQ(host.shown, (std::vector<int>{1, 1}));
}

// A Cancel keeps the songs found before it in walk order, wherever in the walk it comes: deep in
// nested folders, after a folder's own files, across the folders of a drop.
TEST_F(Walk, CancelKeepsTheSamePrefixOfTheWalkOrder)
{
    for (const char *f : {"a/x/1.wav", "a/x/2.wav", "a/3.wav", "b/4.wav", "5.wav"})
        ASSERT_TRUE(touch(root + "/" + f));
    ASSERT_TRUE(touch(dir.filePath("Other/6.wav")));
    const QStringList order = under(root, {"a/x/1.wav", "a/x/2.wav", "a/3.wav", "b/4.wav", "5.wav"})
                              + QStringList{dir.filePath("Other/6.wav")};
    for (int cut = 1; cut <= order.size(); ++cut) {
        FakeHost h;
        h.cancelAfter = cut;
        Playlist p(h);
        p.DropFiles({root, dir.filePath("Other")});
        ASSERT_TRUE(walkEnds(p));
        EXPECT_EQ(p.model().Filenames(), order.mid(0, cut)) << cut;
    }
}

TEST_F(Walk, DroppedNamesAreFoldersWhenTheFileSystemSaysSo)
{
    ASSERT_TRUE(touch(dir.filePath("ann.lee/Music/A/x.mp3")));
    ASSERT_TRUE(touch(dir.filePath("ann.lee/Music/y.mp3")));
    ASSERT_TRUE(touch(dir.filePath("My.Music/v1.0/z.wav")));
    ASSERT_TRUE(touch(dir.filePath("NoDot/n.mid")));
    ASSERT_TRUE(touch(dir.filePath("loose.wav")));
    ASSERT_TRUE(touch(dir.filePath("playlist.mpl"), "/m/a.wav\r\n"));
    playlist.DropFiles({dir.filePath("ann.lee/Music"), dir.filePath("loose.wav"), dir.filePath("My.Music"),
                        dir.filePath("playlist.mpl"), dir.filePath("NoDot"), dir.filePath("missing.wav"),
                        dir.filePath("missing-folder")});
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(pathsOf(playlist), (QStringList{dir.filePath("ann.lee/Music/A/x.mp3"), dir.filePath("ann.lee/Music/y.mp3"),
                                              dir.filePath("loose.wav"), dir.filePath("My.Music/v1.0/z.wav"),
                                              "/m/a.wav", dir.filePath("NoDot/n.mid"), dir.filePath("missing.wav")}));
    EXPECT_EQ(host.shown, std::vector<int>{1});  // a dropped playlist file is opened, as by the open command
    EXPECT_TRUE(host.messages.isEmpty());
}

// Removes a tree whatever its depth and its names (QTemporaryDir leaves names it cannot spell).
void removeTree(const QString &path)
{
    ::nftw(QFile::encodeName(path).constData(),
           [](const char *name, const struct stat *, int, FTW *) { return ::remove(name) == 0 ? 0 : 0; }, 64,
           FTW_DEPTH | FTW_PHYS);
}

// A tree 2,000 folders deep (the path just under the system's limit) is walked to the bottom: every
// song is added, with the name the file-name rules give, and a link at the bottom back to the top is
// not followed round again.
TEST_F(Walk, ATreeTwoThousandFoldersDeepIsWalkedWithTheRightNames)
{
    // In memory where the system has it: removing 2,000 folders from a disk can take seconds.
    QTemporaryDir memory(QStringLiteral("/dev/shm/quenlo-walk-XXXXXX"));
    const QString root = (memory.isValid() ? memory.path() : dir.path()) + QStringLiteral("/Music");
    ASSERT_TRUE(QDir().mkpath(root));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    };
    // Made one level at a time from the level above, so making it costs no more than walking it.
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString folder = root;
    QStringList expected;
    std::vector<std::pair<QString, QString>> names;  // title, artist, in the order expected
    for (int depth = 1; depth <= 2000; ++depth) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << depth;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0) << depth;
        folder += "/d";
        if (depth == 1 || depth == 1000 || depth == 2000) {
            for (const char *name : {"Artist - 01 - Title.mp3", "w.wav"}) {
                const int file = ::openat(fd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                ASSERT_GE(file, 0) << depth;
                ASSERT_EQ(::write(file, "x", 1), 1);
                ::close(file);
            }
            // The untagged MP3 is named by its path; subfolders come before a folder's files.
            expected.prepend(folder + "/w.wav");
            expected.prepend(folder + "/Artist - 01 - Title.mp3");
            names.insert(names.begin(), {{"Title", "Artist"}, {folder + "/w", "Unknown"}});
        }
    }
    ASSERT_EQ(::symlinkat(QFile::encodeName(root).constData(), fd, "loop"), 0);
    ::close(fd);

    playlist.AddFolder(root);

    ASSERT_TRUE(walkEnds(playlist));
    removeTree(root);
    ASSERT_EQ(pathsOf(playlist), expected);
    for (int n = 1; n <= playlist.model().Count(); ++n) {
        EXPECT_EQ(playlist.model().Title(n), names[size_t(n - 1)].first) << n;
        EXPECT_EQ(playlist.model().Artist(n), names[size_t(n - 1)].second) << n;
    }
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('\n').toStdString();
}

// Past the system's path limit a song can be neither named nor played, and a folder not opened:
// the walk leaves them out and its notice counts them.
TEST_F(Walk, SongsAndFoldersPastThePathLimitAreCountedInTheNotice)
{
    QTemporaryDir memory(QStringLiteral("/dev/shm/quenlo-walk-XXXXXX"));
    const QString root = (memory.isValid() ? memory.path() : dir.path()) + QStringLiteral("/Music");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(touch(root + "/top.wav"));
    const QByteArray level(200, 'n');
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString folder = root;
    // Down to the last folder whose path, and a short song's in it, still fit.
    while (QFile::encodeName(folder).size() + 1 + level.size() + 1 + 10 < PATH_MAX) {
        ASSERT_EQ(::mkdirat(fd, level.constData(), 0755), 0);
        const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        folder += "/" + QString::fromLatin1(level);
    }
    const QByteArray longSong = QByteArray(PATH_MAX - QFile::encodeName(folder).size(), 's') + ".wav";
    const QByteArray folderPast = QByteArray(PATH_MAX - QFile::encodeName(folder).size(), 'f');
    for (const QByteArray &name : {QByteArray("short.wav"), longSong}) {
        const int file = ::openat(fd, name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0) << name.size();
        ::close(file);
    }
    ASSERT_EQ(::mkdirat(fd, folderPast.constData(), 0755), 0);
    const int past = ::openat(fd, folderPast.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(past, 0);
    const int inside = ::openat(past, "inside.wav", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(inside, 0);
    ::close(inside);
    ::close(past);
    ::close(fd);

    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    removeTree(root);
    EXPECT_EQ(pathsOf(playlist), (QStringList{folder + "/short.wav", root + "/top.wav"}));
    // The long song, and the folder it could not open (whatever it holds).
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], Playlist::TooLongMessage(2)) << host.messages[0].toStdString();
}

// Names whose bytes are not UTF-8 cannot be written as text (nor into a playlist file): they are left
// out, and the user is told how many and why, once for the whole walk.
class UndecodableNames : public Walk
{
protected:
    // Creates the file (and the folders above it) under the byte path root + "/" + relative.
    void make(const QByteArray &relative)
    {
        const QByteArray full = QFile::encodeName(root) + '/' + relative;
        for (qsizetype slash = full.indexOf('/', 1); slash >= 0; slash = full.indexOf('/', slash + 1))
            ::mkdir(full.left(slash).constData(), 0755);
        const int fd = ::open(full.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << full.toStdString();
        ::close(fd);
    }
    void TearDown() override { removeTree(root); }
};

TEST_F(UndecodableNames, AreSkippedAndCountedInOneMessage)
{
    make("good.wav");
    make("Caf\xe9.mp3");            // Latin-1, not UTF-8
    make("Dossier\xe9/inside.wav"); // a folder: its songs cannot be named either
    make("sub/\xff\xfe.mid");
    make("sub/fine.mid");
    make("notes\xe9.txt");          // not a song: nothing is lost, nothing said
    make(".hidd\xe9n.wav");         // hidden: left out anyway
    if (QFile::encodeName(QFile::decodeName(QByteArray("Caf\xe9.mp3"))) == "Caf\xe9.mp3")
        GTEST_SKIP() << "this system spells any byte as text";
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(pathsOf(playlist), under(root, {"sub/fine.mid", "good.wav"}));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], Playlist::SkippedNamesMessage(3)) << host.messages[0].toStdString();
    EXPECT_TRUE(host.messages[0].contains("3")) << host.messages[0].toStdString();
    EXPECT_TRUE(host.messages[0].contains("UTF-8")) << host.messages[0].toStdString();
}

TEST_F(UndecodableNames, ShareTheBoxWithTheFullPlaylistNotice)
{
    make("a.wav");
    make("b.wav");
    make("\xe9.wav");
    playlist.model().Append(std::vector<PlaylistSong>(PlaylistModel::kMaxSongs - 1, PlaylistSong{"/m/a.wav", "", ""}));
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    EXPECT_EQ(playlist.model().Count(), PlaylistModel::kMaxSongs);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith(Playlist::kFullMessage)) << host.messages[0].toStdString();
    EXPECT_TRUE(host.messages[0].contains("UTF-8")) << host.messages[0].toStdString();
}

struct UpCase
{
    const char *path;
    const char *parent;
};

TEST(UpOneDir, PosixParents)
{
    const UpCase cases[] = {
        {"/Music/Rock", "/Music"}, {"/Music", "/"}, {"/", "/"}, {"/a/b", "/a"},
        {"/a/b/", "/a/b"},         {"music", "music"}, {"a/b", "a"},
    };
    for (const UpCase &c : cases)
        EXPECT_EQ(Playlist::UpOneDir(c.path), QString(c.parent)) << c.path;
}

} // namespace
