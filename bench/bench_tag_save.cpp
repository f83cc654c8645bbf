// The cost of a safe tag save: the editor's writer (WriteSongTags: a copy beside the file, TagLib
// on the copy through checked writes, the copy read back, fsync, renamed over the file) against a
// bare TagLib FileRef save in place (what a tagger that edits the file itself does, without fsync),
// on the same 60-second songs of each kind, in paired runs one after the other (new texts each
// time, so every save writes). Prints min/median/max of each and the ratio of the medians. Run
// pinned (taskset -c 2 build-bench/bin/bench_tag_save); the disk is shared and noisy.
#include "player/tags/SongTagWriter.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 21;

struct Figures
{
    double min, median, max;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

template <class Save>
double timed(Save save)
{
    const auto start = std::chrono::steady_clock::now();
    save();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    std::printf("%-6s %9s  %-28s %-28s %s\n", "kind", "size", "safe save ms (min/med/max)", "TagLib in place (min/med/max)", "ratio");
    for (const char *kind : {"mp3", "flac", "ogg", "opus", "m4a"}) {
        const QString ours = dir.filePath(QStringLiteral("ours.") + QString::fromLatin1(kind));
        const QString bare = dir.filePath(QStringLiteral("bare.") + QString::fromLatin1(kind));
        const bool made = QString::fromLatin1(kind) == QLatin1String("mp3") ? fixtures::makeMp3(ours, 60.0)
                                                                             : fixtures::makeTaggedSong(ours, 60.0);
        if (!made || !QFile::copy(ours, bare)) {
            std::fprintf(stderr, "cannot make the %s song\n", kind);
            return 1;
        }
        std::vector<double> safe, inPlace;
        for (int run = 0; run < Runs; ++run) {
            const QString title = QStringLiteral("Песня %1").arg(run);
            safe.push_back(timed([&] {
                const common::Outcome<> saved = WriteSongTags(ours, {title, "Band", "Album", "2021", "note"});
                if (!saved)
                    std::fprintf(stderr, "%s\n", qPrintable(saved.message()));
            }));
            inPlace.push_back(timed([&] {
                TagLib::FileRef file(QFile::encodeName(bare).constData(), false);
                file.tag()->setTitle(TagLib::String(title.toStdString(), TagLib::String::UTF8));
                file.tag()->setArtist("Band");
                file.tag()->setAlbum("Album");
                file.tag()->setYear(2021);
                file.tag()->setComment("note");
                benchmark::DoNotOptimize(file.save());
            }));
        }
        const Figures a = figures(safe), b = figures(inPlace);
        std::printf("%-6s %8lldK  %7.2f / %7.2f / %7.2f   %7.2f / %7.2f / %7.2f   %.1fx\n", kind,
                    QFile(ours).size() / 1024, a.min, a.median, a.max, b.min, b.median, b.max, a.median / b.median);
    }
    return 0;
}
