// Reading the tags of 5,000 small MP3 files on a warm cache: our reader, TagLib's ID3v1 reader, and a
// bare open + fstat + pread(last 128 bytes) + close loop, which is as fast as reading them can be.
// After the runs it prints each reader's time against the bare loop.
#include "player/tags/clsMP3Info.h"
#include "tests/support/Fixtures.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 5000;

struct Library {
    QTemporaryDir dir;
    std::vector<QString> paths;
    std::vector<QByteArray> nativePaths;
};

QByteArray tagBlock(int i)
{
    auto field = [](const QByteArray &text, int width) {
        return text.left(width) + QByteArray(width - qMin<int>(width, text.size()), ' ');
    };
    return "TAG" + field("Title " + QByteArray::number(i), 30) + field("Artist", 30)
         + field("Album", 30) + field("2024", 4) + field("comment", 30) + char(i % 148);
}

Library &library()
{
    static Library lib = [] {
        Library l;
        const QString tone = l.dir.filePath("tone.mp3");
        if (!fixtures::makeMp3(tone, 0.1)) {
            std::fprintf(stderr, "cannot make the MP3 (sox and lame needed)\n");
            std::exit(1);
        }
        const QByteArray audio = fixtures::readAll(tone);
        for (int i = 0; i < FileCount; ++i) {
            const QString p = l.dir.filePath(QStringLiteral("Song %1.mp3").arg(i, 4, 10, QLatin1Char('0')));
            fixtures::writeAll(p, audio + tagBlock(i));
            l.paths.push_back(p);
            l.nativePaths.push_back(QFile::encodeName(p));
        }
        return l;
    }();
    return lib;
}

void BM_clsMP3Info(benchmark::State &state)
{
    const Library &lib = library();
    clsMP3Info info;
    for (auto _ : state) {
        for (const QString &p : lib.paths) {
            info.setFilename(p);
            QString title = info.Title();
            QString artist = info.Artist();
            benchmark::DoNotOptimize(title);
            benchmark::DoNotOptimize(artist);
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_TagLibID3v1(benchmark::State &state)
{
    const Library &lib = library();
    for (auto _ : state) {
        for (const QByteArray &p : lib.nativePaths) {
            TagLib::MPEG::File file(p.constData(), false);
            TagLib::ID3v1::Tag *tag = file.ID3v1Tag(false);
            TagLib::String title = tag ? tag->title() : TagLib::String();
            TagLib::String artist = tag ? tag->artist() : TagLib::String();
            benchmark::DoNotOptimize(title);
            benchmark::DoNotOptimize(artist);
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_BareOpenPreadClose(benchmark::State &state)
{
    const Library &lib = library();
    char block[128];
    for (auto _ : state) {
        for (const QByteArray &p : lib.nativePaths) {
            const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size >= 128)
                benchmark::DoNotOptimize(::pread(fd, block, sizeof block, info.st_size - 128));
            if (fd >= 0)
                ::close(fd);
            benchmark::DoNotOptimize(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

BENCHMARK(BM_BareOpenPreadClose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_clsMP3Info)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLibID3v1)->Unit(benchmark::kMillisecond);

// Console output as usual, and the mean time of each benchmark kept for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the mean, reported after the single runs, is the figure kept.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Sanity: our reader sees the tags that were written, and the files are in the cache.
    clsMP3Info info;
    for (int i = 0; i < FileCount; ++i) {
        info.setFilename(library().paths[size_t(i)]);
        if (info.Title() != QStringLiteral("Title %1").arg(i)) {
            std::fprintf(stderr, "unexpected title for file %d\n", i);
            return 1;
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times["BM_BareOpenPreadClose"];
    if (bare > 0) {
        for (const char *name : {"BM_clsMP3Info", "BM_TagLibID3v1"})
            if (reporter.times.count(name))
                std::printf("%s / bare loop: %.2fx\n", name, reporter.times[name] / bare);
    }
    benchmark::Shutdown();
    return 0;
}
