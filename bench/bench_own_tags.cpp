// The row texts of 5,000 files of each of the types "Play FLAC, Ogg, Opus and M4A files" takes
// (FLAC, Ogg Vorbis, Ogg FLAC, Opus, M4A), each file tagged by mutagen with its own title, on a warm
// cache: the player's reader (TaggedSongTexts: the bounded container walk, TagLib decoding the
// wanted fields) against a bare loop of TagLib's FileRef over the same files (open, parse, title,
// artist and album, no audio properties), which reads the whole tag. Prints min/median/max of the
// repetitions and the ratio of the medians per type (goal: at most 1.3x).
#include "player/tags/SongTexts.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 5000;
const char *const kTypes[] = {"flac", "ogg", "oga", "opus", "m4a"};

struct Library
{
    QTemporaryDir dir;
    std::vector<QString> paths;
    std::vector<QByteArray> nativePaths;
};

// Tags every file with its own title in one Python process (a process per file would take minutes).
const char kTagAll[] = R"(
import sys, mutagen
for i, path in enumerate(sys.argv[1:]):
    f = mutagen.File(path, easy=True)
    if f.tags is None:
        f.add_tags()
    f["title"] = "Title %d" % i
    f["artist"] = "Artist"
    f["album"] = "Album"
    f.save()
)";

Library &library(const char *type)
{
    static std::map<std::string, Library> made;
    auto found = made.find(type);
    if (found != made.end())
        return found->second;
    Library &l = made[type];
    const QString tone = l.dir.filePath(QStringLiteral("tone.") + QString::fromLatin1(type));
    if (!fixtures::makeTaggedSong(tone, 0.2)) {
        std::fprintf(stderr, "cannot make the %s file (sox, flac, oggenc, opusenc, gst-launch-1.0 needed)\n", type);
        std::exit(1);
    }
    QStringList args{QStringLiteral("-c"), QString::fromLatin1(kTagAll)};
    for (int i = 0; i < FileCount; ++i) {
        const QString path = l.dir.filePath(QStringLiteral("%1 song.%2").arg(i, 4, 10, QLatin1Char('0')).arg(QString::fromLatin1(type)));
        if (!QFile::copy(tone, path)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(path));
            std::exit(1);
        }
        l.paths.push_back(path);
        l.nativePaths.push_back(QFile::encodeName(path));
        args << path;
    }
    if (!fixtures::run(QStringLiteral("/usr/bin/python3"), args)) {
        std::fprintf(stderr, "mutagen could not tag the %s files\n", type);
        std::exit(1);
    }
    return l;
}

void BM_RowTexts(benchmark::State &state, const char *type)
{
    const Library &l = library(type);
    for (auto _ : state)
        for (const QString &path : l.paths) {
            SongTexts texts = TaggedSongTexts(path);
            benchmark::DoNotOptimize(texts);
        }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_TagLibFileRef(benchmark::State &state, const char *type)
{
    const Library &l = library(type);
    for (auto _ : state)
        for (const QByteArray &path : l.nativePaths) {
            const TagLib::FileRef ref(path.constData(), false);
            QString title, artist, album;
            if (const TagLib::Tag *tag = ref.tag()) {
                title = QString::fromUtf8(tag->title().toCString(true));
                artist = QString::fromUtf8(tag->artist().toCString(true));
                album = QString::fromUtf8(tag->album().toCString(true));
            }
            benchmark::DoNotOptimize(title);
            benchmark::DoNotOptimize(artist);
            benchmark::DoNotOptimize(album);
        }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

// Every repetition kept, for min, median and max at the end.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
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
    std::map<std::string, std::vector<double>> times, cpu;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const char *type : kTypes) {
        // Sanity: both readers see the titles that were written.
        const Library &l = library(type);
        for (int i = 0; i < FileCount; i += 997) {
            const QString expected = QStringLiteral("Title %1").arg(i);
            const TagLib::FileRef ref(l.nativePaths[size_t(i)].constData(), false);
            if (TaggedSongTexts(l.paths[size_t(i)]).title != expected || !ref.tag()
                || QString::fromUtf8(ref.tag()->title().toCString(true)) != expected) {
                std::fprintf(stderr, "unexpected title for %s file %d\n", type, i);
                return 1;
            }
        }
        benchmark::RegisterBenchmark((std::string("RowTexts/") + type).c_str(), BM_RowTexts, type)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("TagLibFileRef/") + type).c_str(), BM_TagLibFileRef, type)
            ->Unit(benchmark::kMillisecond);
    }

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto *table : {&reporter.times, &reporter.cpu}) {
        std::printf("\n%-22s %10s %10s %10s  (ms per 5,000 files, %s)\n", "", "min", "median", "max",
                    table == &reporter.times ? "wall clock" : "CPU");
        for (auto &[name, t] : *table) {
            std::sort(t.begin(), t.end());
            std::printf("%-22s %10.2f %10.2f %10.2f\n", name.c_str(), t.front(), TableReporter::median(t), t.back());
        }
    }
    std::printf("\nRowTexts / TagLibFileRef, ratio of the medians (wall clock, CPU):\n");
    for (const char *type : kTypes) {
        const std::string ours = std::string("RowTexts/") + type, theirs = std::string("TagLibFileRef/") + type;
        if (reporter.times[ours].empty() || reporter.times[theirs].empty())
            continue;
        std::printf("%-6s %.2fx, %.2fx\n", type,
                    TableReporter::median(reporter.times[ours]) / TableReporter::median(reporter.times[theirs]),
                    TableReporter::median(reporter.cpu[ours]) / TableReporter::median(reporter.cpu[theirs]));
    }
    benchmark::Shutdown();
    return 0;
}
