// Reading the tags of 5,000 small MP3 files on a warm cache: our reader, TagLib's ID3v1 reader, and a
// bare open + fstat + pread(last 128 bytes) + close loop, which is as fast as reading them can be.
// Then the playlist's row texts (Mp3SongTexts) of the same files and of 5,000 files that carry only
// an ID3v2.4 tag (written by TagLib), against a bare loop of the same reads (open, fstat, the last
// 128 bytes, the 10-byte header, the tag's body, close), and TagLib's own MPEG file reader as a peer.
// After the runs it prints min/median/max of the repetitions and each reader's ratio to its bare loop
// (medians).
#include "player/tags/SongTexts.h"
#include "player/tags/clsMP3Info.h"
#include "tests/support/Fixtures.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// 5,000 MP3s with an ID3v2.4 tag (UTF-16 title, artist, album, TagLib's 1 KB of padding) and no
// ID3v1 tag.
Library &id3v2Library()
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
            TagLib::ID3v2::Tag tag;
            tag.setTitle(TagLib::String(QStringLiteral("Titel \u00FC\u00E9 %1 \u266B").arg(i).toStdWString()));
            tag.setArtist(TagLib::String("Artist"));
            tag.setAlbum(TagLib::String("Album"));
            const TagLib::ByteVector bytes = tag.render(TagLib::ID3v2::v4);
            const QString p = l.dir.filePath(QStringLiteral("Song %1.mp3").arg(i, 4, 10, QLatin1Char('0')));
            fixtures::writeAll(p, QByteArray(bytes.data(), qsizetype(bytes.size())) + audio);
            l.paths.push_back(p);
            l.nativePaths.push_back(QFile::encodeName(p));
        }
        return l;
    }();
    return lib;
}

void rowTexts(benchmark::State &state, const Library &lib)
{
    for (auto _ : state) {
        for (const QString &p : lib.paths) {
            SongTexts texts = Mp3SongTexts(p, false);
            benchmark::DoNotOptimize(texts);
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_RowTextsId3v1(benchmark::State &state) { rowTexts(state, library()); }
void BM_RowTextsId3v2(benchmark::State &state) { rowTexts(state, id3v2Library()); }

// The reads the row texts make for a file with an ID3v2 tag and no ID3v1 tag, and nothing else.
void BM_BareId3v2Reads(benchmark::State &state)
{
    const Library &lib = id3v2Library();
    char block[128];
    char header[10];
    std::vector<char> body(1 << 16);
    for (auto _ : state) {
        for (const QByteArray &p : lib.nativePaths) {
            const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size >= 128) {
                benchmark::DoNotOptimize(::pread(fd, block, sizeof block, info.st_size - 128));
                if (::pread(fd, header, sizeof header, 0) == 10) {
                    const size_t size = size_t(header[6] & 0x7F) << 21 | size_t(header[7] & 0x7F) << 14
                                      | size_t(header[8] & 0x7F) << 7 | size_t(header[9] & 0x7F);
                    benchmark::DoNotOptimize(::pread(fd, body.data(), std::min(size, body.size()), 10));
                }
            }
            if (fd >= 0)
                ::close(fd);
            benchmark::DoNotOptimize(block);
            benchmark::DoNotOptimize(body.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

// TagLib reading the same files its usual way, for comparison.
void BM_TagLibID3v2(benchmark::State &state)
{
    const Library &lib = id3v2Library();
    for (auto _ : state) {
        for (const QByteArray &p : lib.nativePaths) {
            TagLib::MPEG::File file(p.constData(), false);
            TagLib::ID3v2::Tag *tag = file.ID3v2Tag(false);
            TagLib::String title = tag ? tag->title() : TagLib::String();
            TagLib::String artist = tag ? tag->artist() : TagLib::String();
            benchmark::DoNotOptimize(title);
            benchmark::DoNotOptimize(artist);
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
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
BENCHMARK(BM_RowTextsId3v1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareId3v2Reads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowTextsId3v2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLibID3v2)->Unit(benchmark::kMillisecond);

// Console output as usual, and the mean time of each benchmark kept for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Every repetition is kept; the closing lines give min, median and max of them.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration) {
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    static double median(std::vector<double> t)
    {
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    }
    // Wall-clock and CPU time (user and system) of every repetition. On a machine busy with other
    // work the CPU time is the steadier figure: the wall clock also counts the waits for a core.
    std::map<std::string, std::vector<double>> times, cpu;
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

    for (int i = 0; i < FileCount; i += 499) {
        const QString expected = QStringLiteral("Titel \u00FC\u00E9 %1 \u266B").arg(i);
        if (Mp3SongTexts(id3v2Library().paths[size_t(i)], false).title != expected) {
            std::fprintf(stderr, "unexpected ID3v2 title for file %d\n", i);
            return 1;
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto *table : {&reporter.times, &reporter.cpu}) {
        std::printf("\n%-24s %10s %10s %10s  (ms per 5,000 files, %s)\n", "", "min", "median", "max",
                    table == &reporter.times ? "wall clock" : "CPU");
        for (auto &[name, t] : *table) {
            std::sort(t.begin(), t.end());
            std::printf("%-24s %10.2f %10.2f %10.2f\n", name.c_str(), t.front(), RatioReporter::median(t), t.back());
        }
    }
    std::printf("\nratios of the medians (wall clock, CPU):\n");
    const auto ratio = [&](const char *name, const char *base) {
        if (reporter.times[name].empty() || reporter.times[base].empty())
            return;
        std::printf("%s / %s: %.2fx, %.2fx\n", name, base,
                    RatioReporter::median(reporter.times[name]) / RatioReporter::median(reporter.times[base]),
                    RatioReporter::median(reporter.cpu[name]) / RatioReporter::median(reporter.cpu[base]));
    };
    ratio("BM_clsMP3Info", "BM_BareOpenPreadClose");
    ratio("BM_TagLibID3v1", "BM_BareOpenPreadClose");
    ratio("BM_RowTextsId3v1", "BM_BareOpenPreadClose");
    ratio("BM_RowTextsId3v1", "BM_clsMP3Info");
    ratio("BM_RowTextsId3v2", "BM_BareId3v2Reads");
    ratio("BM_TagLibID3v2", "BM_BareId3v2Reads");
    benchmark::Shutdown();
    return 0;
}
