// A long listen: 1,000 song changes through the real window and engine on a private pulseaudio
// (Next, double clicks, gapless ends of short songs, seeks; MIDI, MP3, FLAC, Opus, wave), with what
// the process holds read from /proc after every change. Each block of 100 changes is reported as
// min / median / max of resident memory, open descriptors and threads, and the server's playback
// streams, so growth shows as a rising median from block to block rather than as one reading.
//
// Run by hand, pinned: QT_QPA_PLATFORM=offscreen taskset -c 2-5 build-bench/bin/bench_long_listen [changes]
#include "tests/shell/LongListen.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Spread
{
    long min, median, max;
};

Spread spread(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 1000;
    constexpr int kBlock = 100;
    longlisten::Listen listen(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../skin/images"));
    if (!listen.problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(listen.problem()));
        return 1;
    }
    const longlisten::Holdings start = longlisten::holdings();
    std::printf("before the first change: %ld kB resident, %d descriptors, %d threads\n", start.rssKb, start.fds,
                start.threads);
    std::printf("%-11s %-26s %-14s %-14s %-10s\n", "changes", "resident kB min/med/max", "fds min/med/max",
                "threads", "streams");
    std::vector<long> rss, fds, threads, streams;
    while (listen.changes() < total) {
        if (!listen.change()) {
            std::fprintf(stderr, "%s\n", qPrintable(listen.problem()));
            return 1;
        }
        const longlisten::Holdings h = longlisten::holdings();
        rss.push_back(h.rssKb);
        fds.push_back(h.fds);
        threads.push_back(h.threads);
        streams.push_back(listen.streamsAtServer());
        if (listen.changes() % kBlock == 0 || listen.changes() == total) {
            const Spread r = spread(rss), f = spread(fds), t = spread(threads), s = spread(streams);
            std::printf("%4d-%-6d %7ld/%7ld/%7ld   %3ld/%3ld/%3ld    %3ld/%3ld/%3ld    %ld/%ld/%ld\n",
                        listen.changes() - int(rss.size()) + 1, listen.changes(), r.min, r.median, r.max, f.min,
                        f.median, f.max, t.min, t.median, t.max, s.min, s.median, s.max);
            std::fflush(stdout);
            rss.clear();
            fds.clear();
            threads.clear();
            streams.clear();
        }
    }
    const int settled = listen.settledStreams();
    const longlisten::Holdings end = longlisten::holdings();
    std::printf("settled at the end: %ld kB resident, %d descriptors, %d threads, %d streams\n", end.rssKb, end.fds,
                end.threads, settled);
    for (const QString &m : listen.messages())
        std::printf("message: %s\n", qPrintable(m));
    return 0;
}
