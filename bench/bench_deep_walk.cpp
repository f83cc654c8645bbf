// Deep folder trees: adding a tree 500, 1,000 and 2,000 folders deep (an untagged MP3 named by its
// path and a wave file every 100 levels, a link back to the top at the bottom), beside the bare work
// a walk cannot avoid (listing each folder and reading each MP3's last 128 bytes) and beside the
// earlier way of telling loops (resolving every folder's real path). And the file-name fallback on a
// deep path that takes every folder step, beside the rules run afresh at every step as they read.
#include "bench/BenchSupport.h"
#include "player/common/DecimalNumber.h"
#include "player/common/TrimSpaces.h"
#include "player/playlist/Playlist.h"
#include "player/tags/TagsFromFilename.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NullHost = bench::NullPlaylistHost;

constexpr int kSongsEvery = 100;

struct DeepTree
{
    explicit DeepTree(int depth) : memory(QStringLiteral("/dev/shm/quenlo-bench-XXXXXX"))
    {
        root = (memory.isValid() ? memory.path() : disk.path()) + QStringLiteral("/Music");
        ::mkdir(QFile::encodeName(root).constData(), 0755);
        int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QByteArray tone(4096, '\x55');  // no tag: named by the path
        for (int level = 1; level <= depth; ++level) {
            ::mkdirat(fd, "d", 0755);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (level % kSongsEvery == 0) {
                for (const char *name : {"Artist - 01 - Title.mp3", "w.wav"}) {
                    const int file = ::openat(fd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                    if (::write(file, tone.constData(), size_t(tone.size())) < 0)
                        break;
                    ::close(file);
                }
                songs += 2;
            }
        }
        ::symlinkat(QFile::encodeName(root).constData(), fd, "loop");
        ::close(fd);
    }
    ~DeepTree()
    {
        // Bottom up, by path: the tree is only as deep as a path can be.
        QString bottom = root;
        int depth = 0;
        while (QFileInfo(bottom + QStringLiteral("/d")).isDir()) {
            bottom += QStringLiteral("/d");
            ++depth;
        }
        for (; depth >= 0; --depth) {
            const QByteArray at = QFile::encodeName(bottom);
            for (const char *name : {"Artist - 01 - Title.mp3", "w.wav", "loop"})
                ::unlink((at + '/' + name).constData());
            ::rmdir(at.constData());
            bottom.chop(2);
        }
    }
    QTemporaryDir memory;
    QTemporaryDir disk;
    QString root;
    int songs = 0;
};

DeepTree &tree(int depth)
{
    static std::map<int, std::unique_ptr<DeepTree>> trees;
    auto &slot = trees[depth];
    if (!slot)
        slot = std::make_unique<DeepTree>(depth);
    return *slot;
}

void withMinAndMax(benchmark::internal::Benchmark *b)
{
    b->Repetitions(5)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);
}

void BM_AddFolderDeep(benchmark::State &state)
{
    DeepTree &t = tree(int(state.range(0)));
    NullHost host;
    for (auto _ : state) {
        Playlist p(host);
        // The walk runs beside this thread; its rows join the list from this thread's event loop.
        QEventLoop loop;
        bool ended = false;
        p.AddFolder(t.root, [&] {
            ended = true;
            loop.quit();
        });
        if (!ended)
            loop.exec();
        if (p.model().Count() != t.songs)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_AddFolderDeep)->Arg(500)->Arg(1000)->Arg(2000)->Apply(withMinAndMax);

// The bare work: list every folder (by its path, as any walk must hand paths on) and read the last
// 128 bytes of every MP3.
void BM_BareWalkDeep(benchmark::State &state)
{
    DeepTree &t = tree(int(state.range(0)));
    for (auto _ : state) {
        int songs = 0;
        QByteArray folder = QFile::encodeName(t.root);
        for (bool more = true; more;) {
            more = false;
            DIR *dir = ::opendir(folder.constData());
            if (!dir)
                break;
            while (const dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name == "d")
                    more = true;
                else if (name.endsWith(".mp3")) {
                    const int fd = ::open((folder + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
                    char tag[128];
                    benchmark::DoNotOptimize(::pread(fd, tag, sizeof tag, 4096 - 128));
                    ::close(fd);
                    songs += 2;
                } else if (name.endsWith(".wav")) {
                    benchmark::DoNotOptimize(name);
                }
            }
            ::closedir(dir);
            folder += "/d";
        }
        if (songs != t.songs)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_BareWalkDeep)->Arg(500)->Arg(1000)->Arg(2000)->Apply(withMinAndMax);

// The loop check the walk used before: every folder's real path resolved, one lookup per component.
void BM_RealPathPerFolderDeep(benchmark::State &state)
{
    DeepTree &t = tree(int(state.range(0)));
    for (auto _ : state) {
        QString folder = t.root;
        for (int level = 0; level < state.range(0); ++level) {
            folder += QStringLiteral("/d");
            benchmark::DoNotOptimize(QFileInfo(folder).canonicalFilePath());
        }
    }
}
BENCHMARK(BM_RealPathPerFolderDeep)->Arg(500)->Arg(1000)->Iterations(1)->Apply(withMinAndMax);

// ---- the file-name fallback ----

QString deepName(int depth)
{
    QString path;
    for (int level = 0; level < depth; ++level)
        path += QStringLiteral("/d");
    return path + QStringLiteral("/No Title Here.mp3");  // no title anywhere: every folder step is taken
}

void BM_TagsFromFilenameDeep(benchmark::State &state)
{
    const QString path = deepName(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TagsFromFilename(path));
}
BENCHMARK(BM_TagsFromFilenameDeep)->Arg(500)->Arg(1000)->Arg(2000)->Apply(withMinAndMax);

// The rules as they read: each folder step joins the last folder into the name and starts again.
TagFields plainRules(const QString &path)
{
    TagFields r;
    QString w = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (const qsizetype dot = w.lastIndexOf(QLatin1Char('.')); dot >= 0)
        w.truncate(dot);
    w = common::trimSpaces(w);
    if (!w.contains(QLatin1Char(' '))) {
        r.Title = w.replace(QLatin1Char('_'), QLatin1Char(' '));
        return r;
    }
    w = common::trimSpaces(w.replace(QLatin1Char('_'), QLatin1Char(' ')));
    const QStringList parts = w.split(QStringLiteral("- "));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (common::isDecimalNumber(parts[i]))
            continue;
        if (r.Artist.isEmpty())
            r.Artist = parts[i];
        else if (i > 0 && common::isDecimalNumber(parts[i - 1])) {
            if (r.Title.isEmpty())
                r.Title = parts[i];
        } else if (r.Album.isEmpty())
            r.Album = parts[i];
    }
    if (r.Title.isEmpty() && path.indexOf(QLatin1Char('/')) != path.lastIndexOf(QLatin1Char('/')))
        return plainRules(JoinFolderName(path));
    return r;
}

void BM_PlainRulesDeep(benchmark::State &state)
{
    const QString path = deepName(int(state.range(0)));
    if (plainRules(path).Artist != TagsFromFilename(path).Artist)
        state.SkipWithError("different results");
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRules(path));
}
BENCHMARK(BM_PlainRulesDeep)->Arg(500)->Arg(1000)->Arg(2000)->Apply(withMinAndMax);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
