// Rows made from many files on several threads: the walk, the playlist load and the rebuilds give
// exactly the rows, in exactly the order, that reading the files one after the other gives; a
// Cancel keeps the rows taken so far, in order; and the reader itself hands rows back in order
// however the threads finish.
#include "tests/playlist/PlaylistTestSupport.h"
#include "tests/support/Gate.h"

#include "player/playlist/RowReader.h"
#include "player/playlist/SongRow.h"
#include "player/tags/clsMP3Info.h"

#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// An ID3v1 tag block as other writers make it: NUL padding.
QByteArray tagBlock(const QByteArray &title, const QByteArray &artist)
{
    QByteArray tag = "TAG" + title.leftJustified(30, '\0', true) + artist.leftJustified(30, '\0', true)
                     + QByteArray(30, '\0') + "2001" + QByteArray(30, '\0') + char(17);
    return tag;
}

// One kind of file in the fixture and the row a sequential read gives for it.
struct Kind
{
    const char *suffix;
    enum { Tagged, Untagged, Wave, Midi, Refused } what;
};

const Kind kKinds[] = {
    {".mp3", Kind::Tagged},   {".mp3", Kind::Untagged}, {".wav", Kind::Wave},
    {".mid", Kind::Midi},     {".txt", Kind::Refused},  {".MP3", Kind::Tagged},
    {".mpl", Kind::Refused},  {".WAV", Kind::Wave},     {"Xmp3", Kind::Untagged},
};
constexpr int kFolders = 5;
constexpr int kPerFolder = 45;  // every kind five times per folder

class ParallelRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath("library");
        const QString seed = dir.filePath("seed.mp3");
        ASSERT_TRUE(fixtures::makeMp3(seed, 0.05, 440, {"-b", "32"}));
        const QByteArray mp3 = fixtures::readAll(seed);
        const QString wav = dir.filePath("seed.wav");
        ASSERT_TRUE(fixtures::makeToneWav(wav, 0.05));
        const QByteArray wave = fixtures::readAll(wav);
        const QString mid = dir.filePath("seed.mid");
        ASSERT_TRUE(fixtures::makeMidi(mid, 0.2));
        const QByteArray midi = fixtures::readAll(mid);

        // Folders named so that their order differs from the order they are made in.
        for (int f = kFolders - 1; f >= 0; --f) {
            const QString folder = root + QString("/%1 folder").arg(QChar('E' - f));
            for (int k = 0; k < kPerFolder; ++k) {
                const Kind &kind = kKinds[k % std::size(kKinds)];
                const QString name = QString("%1 Band %2 - Tune %3").arg(k, 2, 10, QChar('0')).arg(f).arg(k);
                const QString path = folder + "/" + name + kind.suffix;
                QByteArray bytes;
                QString title, artist;
                switch (kind.what) {
                case Kind::Tagged:
                    bytes = mp3 + tagBlock(QString("Song %1-%2").arg(f).arg(k).toLatin1(),
                                           QString("Artist %1").arg(f).toLatin1());
                    title = id3(QString("Song %1-%2").arg(f).arg(k));
                    artist = id3(QString("Artist %1").arg(f));
                    break;
                case Kind::Untagged: {
                    bytes = mp3;
                    ASSERT_TRUE(touch(path, bytes));
                    // The reader works the names out (its rules are tested on their own); an empty
                    // title is the file name without its last four characters.
                    clsMP3Info reader;
                    reader.setFilename(path);
                    title = reader.Title();
                    artist = reader.Artist();
                    if (title.isEmpty())
                        title = QFileInfo(path).fileName().chopped(4);
                    break;
                }
                case Kind::Wave:
                case Kind::Midi:
                    bytes = kind.what == Kind::Wave ? wave : midi;
                    title = path.left(path.size() - 4);
                    artist = "Unknown";
                    break;
                case Kind::Refused:
                    bytes = "not a song";
                    break;
                }
                ASSERT_TRUE(touch(path, bytes));
                if (kind.what != Kind::Refused)
                    byFolder[f].push_back(path + "|" + title + "|" + artist);
                all.append(path);
            }
        }
        for (int f = kFolders - 1; f >= 0; --f)  // "A folder" (f = 4) comes first
            walked += byFolder[f];
    }

    QTemporaryDir dir;
    QString root;
    QStringList byFolder[kFolders];
    QStringList walked;  // the rows of a walk of root, in the order of a sequential walk
    QStringList all;     // every file made, songs and others
    FakeHost host;
};

// The rows a one-after-the-other read of these paths gives, refused ones left out.
QStringList sequentialRows(const QStringList &paths)
{
    QStringList rows;
    for (const QString &path : paths) {
        if (SongTypeOf(path) == SongType::None)
            continue;
        const PlaylistSong song = MakeSong(path);
        rows << song.path + "|" + song.title + "|" + song.artist;
    }
    return rows;
}

TEST_F(ParallelRows, TheWalkGivesTheRowsOfASequentialWalk)
{
    Playlist playlist(host);
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    ASSERT_TRUE(invariantsHold(playlist.model()));
    EXPECT_EQ(rowsOf(playlist.model()), walked);
    QStringList paths;
    for (const QString &row : walked)
        paths << row.section('|', 0, 0);
    EXPECT_EQ(rowsOf(playlist.model()), sequentialRows(paths));
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(ParallelRows, APlaylistLoadGivesItsRowsInFileOrder)
{
    // Folders interleaved and every line of the fixture, refused ones and an empty line included.
    QStringList lines;
    for (int k = 0; k < all.size(); ++k)
        lines << all[(k * 37) % all.size()];
    lines.insert(10, QString());
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += QFile::encodeName(line) + "\r\n";
    const QString list = dir.filePath("mixed.mpl");
    ASSERT_TRUE(fixtures::writeAll(list, bytes));

    // The start-up's load, on this thread, and the open command's, beside it.
    for (const bool beside : {false, true}) {
        FakeHost fresh;
        Playlist playlist(fresh);
        playlist.AddSong("/before/first.wav");
        if (beside)
            playlist.OpenPlaylist(list);
        else
            EXPECT_TRUE(playlist.LoadPlaylist(list).ok());
        ASSERT_TRUE(walkEnds(playlist));
        ASSERT_TRUE(invariantsHold(playlist.model()));
        const QStringList expected = QStringList{"/before/first.wav|/before/first|Unknown"} + sequentialRows(lines);
        EXPECT_EQ(rowsOf(playlist.model()), expected) << beside;
        EXPECT_EQ(fresh.shown, std::vector<int>{1}) << beside;
    }
}

TEST_F(ParallelRows, RebuildsReadEveryTagAfreshInTheNewOrder)
{
    Playlist playlist(host);
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    const QStringList before = rowsOf(playlist.model());
    ASSERT_EQ(before, walked);

    // A tag edited after the songs were added shows its new text after a rebuild.
    const QString edited = before[0].section('|', 0, 0);
    ASSERT_TRUE(edited.endsWith(".mp3"));
    QByteArray bytes = fixtures::readAll(edited);
    bytes.replace(bytes.size() - 128, 128, tagBlock("Edited", "Someone"));
    ASSERT_TRUE(fixtures::writeAll(edited, bytes));
    QStringList expected = before;
    expected[0] = edited + "|" + id3("Edited") + "|" + id3("Someone");

    playlist.ReverseOrder();
    QStringList reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(rowsOf(playlist.model()), reversed);
    playlist.SortByFilename();
    QStringList paths = playlist.model().Filenames();
    EXPECT_EQ(rowsOf(playlist.model()), sequentialRows(paths));
    std::vector<QString> sortedPaths(paths.begin(), paths.end());
    EXPECT_TRUE(std::is_sorted(sortedPaths.begin(), sortedPaths.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    }));
    playlist.Randomize();
    EXPECT_EQ(rowsOf(playlist.model()), sequentialRows(playlist.model().Filenames()));
    EXPECT_EQ(playlist.model().Count(), expected.size());
    ASSERT_TRUE(invariantsHold(playlist.model()));
}

class CancelAt : public ParallelRows, public ::testing::WithParamInterface<int> {};

TEST_P(CancelAt, TheWalkKeepsTheRowsTakenSoFarInOrder)
{
    host.cancelAfter = GetParam();
    Playlist playlist(host);
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    ASSERT_TRUE(invariantsHold(playlist.model()));
    EXPECT_EQ(rowsOf(playlist.model()), walked.mid(0, GetParam()));
}

TEST_P(CancelAt, ALoadKeepsTheRowsTakenSoFarInOrder)
{
    QByteArray bytes;
    for (const QString &path : all)
        bytes += QFile::encodeName(path) + "\r\n";
    const QString list = dir.filePath("all.mpl");
    ASSERT_TRUE(fixtures::writeAll(list, bytes));
    host.cancelAfter = GetParam();
    Playlist playlist(host);
    playlist.OpenPlaylist(list);
    ASSERT_TRUE(walkEnds(playlist));
    ASSERT_TRUE(invariantsHold(playlist.model()));
    EXPECT_EQ(rowsOf(playlist.model()), sequentialRows(all).mid(0, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Points, CancelAt, ::testing::Values(1, 17, 60, 151));

TEST_F(ParallelRows, AFullListStopsWhereTheSequentialOneStops)
{
    Playlist playlist(host);
    std::vector<PlaylistSong> many(size_t(PlaylistModel::kMaxSongs - 30), PlaylistSong{"/m/a.wav", "/m/a", "Unknown"});
    playlist.model().Append(std::move(many));
    playlist.AddFolder(root);
    ASSERT_TRUE(walkEnds(playlist));
    ASSERT_EQ(playlist.model().Count(), PlaylistModel::kMaxSongs);
    QStringList tail;
    for (int n = PlaylistModel::kMaxSongs - 29; n <= PlaylistModel::kMaxSongs; ++n)
        tail << playlist.model().Path(n) + "|" + playlist.model().Title(n) + "|" + playlist.model().Artist(n);
    EXPECT_EQ(tail, walked.mid(0, 30));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], Playlist::kFullMessage);
}

// ---- the reader on its own ----

using fixtures::Gate;

QString nameOf(int k) { return QString("/m/%1.wav").arg(k); }

TEST(RowReader, RowsComeBackInOrderWhenTheFirstIsMadeLast)
{
    Gate firstMayFinish;
    std::atomic<bool> waitedTooLong{false};
    RowReader reader(
        [&](const QString &path) {
            if (path == nameOf(0) && !firstMayFinish.wait())
                waitedTooLong = true;
            if (path == nameOf(40))
                firstMayFinish.open();
            return PlaylistSong{path, path + " title", {}};
        },
        3);
    for (int k = 0; k < 100; ++k)
        reader.add(nameOf(k));
    for (int k = 0; k < 100; ++k) {
        const std::optional<PlaylistSong> row = reader.next();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->path, nameOf(k));
        EXPECT_EQ(row->title, nameOf(k) + " title");
    }
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(waitedTooLong);
}

TEST(RowReader, SeveralThreadsMakeRows)
{
    // Every maker waits until a second thread has made a row too; with one thread the wait would
    // run out.
    std::mutex m;
    std::set<std::thread::id> threads;
    Gate twoThreads;
    std::atomic<bool> alone{false};
    RowReader reader(
        [&](const QString &path) {
            {
                const std::lock_guard lock(m);
                threads.insert(std::this_thread::get_id());
                if (threads.size() >= 2)
                    twoThreads.open();
            }
            if (!twoThreads.wait())
                alone = true;
            return PlaylistSong{path, {}, {}};
        },
        2);
    for (int k = 0; k < 64; ++k)
        reader.add(nameOf(k));
    int taken = 0;
    while (reader.next())
        ++taken;
    EXPECT_EQ(taken, 64);
    EXPECT_FALSE(alone);
    EXPECT_GE(threads.size(), 2u);
}

TEST(RowReader, TryNextTakesOnlyWhatIsMadeAndNothingTwice)
{
    Gate release;
    RowReader reader(
        [&](const QString &path) {
            release.wait();
            return PlaylistSong{path, {}, {}};
        },
        2);
    for (int k = 0; k < 40; ++k)
        reader.add(nameOf(k));
    EXPECT_FALSE(reader.tryNext());  // nothing can be made before the gate opens
    EXPECT_EQ(reader.pending(), 40u);
    release.open();
    int k = 0;
    while (k < 40) {
        if (std::optional<PlaylistSong> row = k % 2 ? reader.tryNext() : reader.next()) {
            EXPECT_EQ(row->path, nameOf(k));
            ++k;
        }
    }
    EXPECT_EQ(reader.pending(), 0u);
    EXPECT_FALSE(reader.tryNext());
    EXPECT_FALSE(reader.next());
}

TEST(RowReader, AnErrorComesBackAtItsOwnPlace)
{
    RowReader reader(
        [](const QString &path) {
            if (path == nameOf(30))
                throw std::runtime_error("broken");
            return PlaylistSong{path, {}, {}};
        },
        4);
    for (int k = 0; k < 50; ++k)
        reader.add(nameOf(k));
    for (int k = 0; k < 30; ++k)
        ASSERT_EQ(reader.next()->path, nameOf(k));
    EXPECT_THROW(reader.next(), std::runtime_error);
    EXPECT_EQ(reader.next()->path, nameOf(31));  // the rows after it still come
}

} // namespace
