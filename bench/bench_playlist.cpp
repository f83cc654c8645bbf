// The playlist's speed on big lists: the three sorts at 32,767 rows (beside the literal selection
// procedure at 4,000), a walk of 10,000 MP3 files in 100 folders and a 32,767-line playlist load,
// each beside the bare work they cannot avoid (a plain walk and one tag read per file), and the
// memory a full playlist takes.
#include "bench/BenchSupport.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/PlaylistFormats.h"
#include "player/playlist/RowReader.h"
#include "player/playlist/SongRow.h"
#include "player/tags/clsMP3Info.h"
#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <random>

namespace {

using NullHost = bench::NullPlaylistHost;

// Songs with many equal keys: 200 titles and 50 artists in mixed case over 32,767 rows.
std::vector<PlaylistSong> manySongs(int n)
{
    std::mt19937 gen(5);
    std::vector<PlaylistSong> songs;
    for (int k = 0; k < n; ++k) {
        const int t = int(gen() % 200), a = int(gen() % 50);
        songs.push_back({QString("/music/artist %1/album %2/track %3.wav").arg(a).arg(gen() % 10).arg(k),
                         (k % 2 ? QString("Title %1") : QString("TITLE %1")).arg(t), QString("Artist %1").arg(a)});
    }
    return songs;
}

void BM_SortByTitle(benchmark::State &state)
{
    NullHost host;
    for (auto _ : state) {
        state.PauseTiming();
        Playlist p(host);
        p.model().Append(manySongs(int(state.range(0))));
        state.ResumeTiming();
        p.SortByTitle();
    }
}
BENCHMARK(BM_SortByTitle)->Arg(4000)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_SortByArtist(benchmark::State &state)
{
    NullHost host;
    for (auto _ : state) {
        state.PauseTiming();
        Playlist p(host);
        p.model().Append(manySongs(int(state.range(0))));
        state.ResumeTiming();
        p.SortByArtist();
    }
}
BENCHMARK(BM_SortByArtist)->Arg(32767)->Unit(benchmark::kMillisecond);

// Includes the rebuild of every row (the wave paths need no file read).
void BM_SortByFilename(benchmark::State &state)
{
    NullHost host;
    for (auto _ : state) {
        state.PauseTiming();
        Playlist p(host);
        p.model().Append(manySongs(int(state.range(0))));
        state.ResumeTiming();
        p.SortByFilename();
    }
}
BENCHMARK(BM_SortByFilename)->Arg(32767)->Unit(benchmark::kMillisecond);

// The procedure as written: O(N^2) case-insensitive comparisons.
void BM_NaiveSelectionByTitle(benchmark::State &state)
{
    const std::vector<PlaylistSong> songs = manySongs(int(state.range(0)));
    for (auto _ : state) {
        std::vector<QString> titles;
        for (const auto &s : songs)
            titles.push_back(s.title);
        const size_t n = titles.size();
        for (size_t i = 0; i < n; ++i) {
            size_t m = i;
            for (size_t j = i; j < n; ++j)
                if (QString::compare(titles[m], titles[j], Qt::CaseInsensitive) > 0)
                    m = j;
            std::swap(titles[i], titles[m]);
        }
        benchmark::DoNotOptimize(titles.data());
    }
}
BENCHMARK(BM_NaiveSelectionByTitle)->Arg(4000)->Unit(benchmark::kMillisecond);

// Empties the page cache, so that the next reads go to the disk (needs root, and a kernel that lets
// this process do it: in a container it often does not).
bool dropPageCache()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return ok;
}

// 10,000 small MP3 files in 100 folders, made once.
struct Library
{
    QTemporaryDir dir;
    QStringList files;
    Library()
    {
        const QString first = dir.filePath("seed.mp3");
        if (!fixtures::makeMp3(first, 0.05, 440, {"-b", "32", "--tt", "Seed", "--ta", "Band", "--id3v1-only"}))
            qFatal("lame failed");
        const QByteArray bytes = fixtures::readAll(first);
        QFile::remove(first);
        for (int f = 0; f < 100; ++f) {
            const QString folder = dir.filePath(QString("lib/Folder %1").arg(f, 3, 10, QChar('0')));
            QDir().mkpath(folder);
            for (int k = 0; k < 100; ++k) {
                files << folder + QString("/Artist - %1 - Song.mp3").arg(k, 2, 10, QChar('0'));
                fixtures::writeAll(files.back(), bytes);
            }
        }
    }
};
Library &library()
{
    static Library lib;
    return lib;
}

// A walk runs beside this thread and its rows join the list from this thread's event loop; the
// time is the user's: from the command to the last row in the list.
void addFolder(Playlist &p, const QString &path)
{
    QEventLoop loop;
    bool ended = false;
    p.AddFolder(path, [&] {
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec();
}

void openPlaylist(Playlist &p, const QString &path)
{
    QEventLoop loop;
    bool ended = false;
    p.OpenPlaylist(path, [&] {
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec();
}

void withMinAndMax(benchmark::internal::Benchmark *b)
{
    b->Repetitions(9)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);
}

void BM_AddFolder10000(benchmark::State &state)
{
    NullHost host;
    for (auto _ : state) {
        Playlist p(host);
        addFolder(p, library().dir.filePath("lib"));
        if (p.model().Count() != 10000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_AddFolder10000)->Apply(withMinAndMax);

// 30,000 songs in 300 folders: the library's files three times over, as hard links.
QString thirtyThousand()
{
    static QString root;
    if (root.isEmpty()) {
        root = library().dir.filePath("lib30");
        for (int copy = 0; copy < 3; ++copy) {
            for (int k = 0; k < library().files.size(); ++k) {
                const QString folder = root + QString("/Copy %1/Folder %2").arg(copy).arg(k / 100, 3, 10, QChar('0'));
                if (k % 100 == 0)
                    QDir().mkpath(folder);
                const QString link = folder + QString("/Artist - %1 - Song.mp3").arg(k % 100, 2, 10, QChar('0'));
                if (::link(QFile::encodeName(library().files[k]).constData(), QFile::encodeName(link).constData()) != 0)
                    qFatal("link failed");
            }
        }
    }
    return root;
}

void BM_AddFolder30000(benchmark::State &state)
{
    NullHost host;
    const QString root = thirtyThousand();
    for (auto _ : state) {
        Playlist p(host);
        addFolder(p, root);
        if (p.model().Count() != 30000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_AddFolder30000)->Apply(withMinAndMax);

void BM_PlainWalkAndTagReads10000(benchmark::State &state)
{
    for (auto _ : state) {
        clsMP3Info info;
        int n = 0;
        QDirIterator it(library().dir.filePath("lib"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            info.setFilename(it.next());
            benchmark::DoNotOptimize(info.Title());
            ++n;
        }
        if (n != 10000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_PlainWalkAndTagReads10000)->Unit(benchmark::kMillisecond);

QString bigPlaylist()
{
    static QString path;
    if (path.isEmpty()) {
        path = library().dir.filePath("big.mpl");
        QByteArray bytes;
        for (int k = 0; k < PlaylistModel::kMaxSongs; ++k)
            bytes += QFile::encodeName(library().files[k % library().files.size()]) + "\r\n";
        fixtures::writeAll(path, bytes);
    }
    return path;
}

void BM_LoadPlaylist32767(benchmark::State &state)
{
    NullHost host;
    const QString file = bigPlaylist();
    for (auto _ : state) {
        Playlist p(host);
        if (!p.LoadPlaylist(file))
            state.SkipWithError("the playlist did not load");
        if (p.model().Count() != PlaylistModel::kMaxSongs)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_LoadPlaylist32767)->Apply(withMinAndMax);

// The same list as the open command and a drop load it: beside this thread, its rows joining the
// list from the event loop.
void BM_OpenPlaylist32767(benchmark::State &state)
{
    NullHost host;
    const QString file = bigPlaylist();
    for (auto _ : state) {
        Playlist p(host);
        openPlaylist(p, file);
        if (p.model().Count() != PlaylistModel::kMaxSongs)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_OpenPlaylist32767)->Apply(withMinAndMax);

// The same 10,000 songs as a .mpl of full paths and as another player's .m3u8 beside the library:
// #EXTM3U, an #EXTINF line per song and paths relative to the list's folder. Loading the .m3u8 should
// cost little more than the .mpl: the tag reads are the same, only the reading of the list differs.
QString tenThousandList(bool m3u8)
{
    const QString path = library().dir.filePath(m3u8 ? "ten.m3u8" : "ten.mpl");
    if (!QFileInfo::exists(path)) {
        QByteArray bytes = m3u8 ? "#EXTM3U\n" : "";
        const QString folder = library().dir.path() + "/";
        for (const QString &file : library().files) {
            if (m3u8)
                bytes += "#EXTINF:3,Artist - Song\n" + file.mid(folder.size()).toUtf8() + "\n";
            else
                bytes += QFile::encodeName(file) + "\r\n";
        }
        fixtures::writeAll(path, bytes);
    }
    return path;
}

void BM_LoadPlaylist10000(benchmark::State &state)
{
    NullHost host;
    const QString file = tenThousandList(state.range(0) == 1);
    for (auto _ : state) {
        Playlist p(host);
        if (!p.LoadPlaylist(file))
            state.SkipWithError("the playlist did not load");
        if (p.model().Count() != 10000)
            state.SkipWithError("wrong count");
    }
    state.SetLabel(state.range(0) == 1 ? "m3u8" : "mpl");
}
BENCHMARK(BM_LoadPlaylist10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reading of the lists alone, without the tag reads.
void BM_ReadEntries10000(benchmark::State &state)
{
    const bool m3u8 = state.range(0) == 1;
    const QByteArray bytes = fixtures::readAll(tenThousandList(m3u8));
    for (auto _ : state) {
        const QStringList paths = playlist_formats::ReadPlaylist(
            m3u8 ? playlist_formats::Format::M3u8 : playlist_formats::Format::Mpl, bytes, library().dir.path());
        if (paths.size() != 10000)
            state.SkipWithError("wrong count");
    }
    state.SetLabel(m3u8 ? "m3u8" : "mpl");
}
BENCHMARK(BM_ReadEntries10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareTagReads32767(benchmark::State &state)
{
    const QStringList &files = library().files;
    for (auto _ : state) {
        clsMP3Info info;
        for (int k = 0; k < PlaylistModel::kMaxSongs; ++k) {
            info.setFilename(files[k % files.size()]);
            benchmark::DoNotOptimize(info.Title());
        }
    }
}
BENCHMARK(BM_BareTagReads32767)->Unit(benchmark::kMillisecond);

// The file-name sort of MP3 rows: the rebuild reads every tag again.
void BM_SortByFilenameMp3Rows32767(benchmark::State &state)
{
    NullHost host;
    Playlist p(host);
    if (!p.LoadPlaylist(bigPlaylist()))
        state.SkipWithError("the playlist did not load");
    for (auto _ : state) {
        state.PauseTiming();
        p.Randomize();
        state.ResumeTiming();
        p.SortByFilename();
    }
    if (p.model().Count() != PlaylistModel::kMaxSongs)
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_SortByFilenameMp3Rows32767)->Unit(benchmark::kMillisecond);

// The rows of 32,767 MP3 paths (the 10,000 files three times over) made by the reader with the given
// worker threads: 0 is the window's thread alone, one file after the other (the way rows were made
// before); -1 is the number the playlist uses. With cold = 1 the page cache is emptied first.
void BM_RowsFromTags(benchmark::State &state)
{
    const int threads = state.range(0) < 0 ? RowReader::DefaultThreads() : int(state.range(0));
    const bool cold = state.range(1) != 0;
    const QStringList &files = library().files;
    const int count = cold ? int(files.size()) : PlaylistModel::kMaxSongs;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            if (!dropPageCache()) {
                state.SkipWithError("the page cache cannot be dropped on this machine");
                break;
            }
            state.ResumeTiming();
        }
        RowReader reader([](const QString &path) { return MakeSong(path); }, threads);
        for (int k = 0; k < count; ++k)
            reader.add(files[k % files.size()]);
        int rows = 0;
        while (reader.next())
            ++rows;
        if (rows != count)
            state.SkipWithError("wrong count");
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_RowsFromTags)->ArgsProduct({{0, 1, 2, 4, 8, -1}, {0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsFromTags)->ArgsProduct({{0, 4, 8, -1}, {1}})->Iterations(5)->Unit(benchmark::kMillisecond);

// A folder walk of 10,000 MP3s from a cold page cache.
void BM_AddFolder10000Cold(benchmark::State &state)
{
    NullHost host;
    for (auto _ : state) {
        state.PauseTiming();
        if (!dropPageCache()) {
            state.SkipWithError("the page cache cannot be dropped on this machine");
            break;
        }
        state.ResumeTiming();
        Playlist p(host);
        addFolder(p, library().dir.filePath("lib"));
        if (p.model().Count() != 10000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_AddFolder10000Cold)->Iterations(5)->Unit(benchmark::kMillisecond);

// Heap taken by a full playlist loaded from the file (paths and ID3v1 texts as read).
void BM_MemoryOfAFullPlaylist(benchmark::State &state)
{
    NullHost host;
    const QString file = bigPlaylist();
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto p = std::make_unique<Playlist>(host);
        if (!p->LoadPlaylist(file))
            state.SkipWithError("the playlist did not load");
        const size_t after = mallinfo2().uordblks;
        state.counters["MB"] = double(after - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_MemoryOfAFullPlaylist)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
