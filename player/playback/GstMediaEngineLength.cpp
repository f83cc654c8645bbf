// The engine's knowledge of a song's length where the file does not say it at once: an MP3
// without a Xing/Info frame is scanned beside the engine's thread, and the lengths found are kept
// for the files they were found in, so a song played again opens with its exact length.
#include "player/playback/GstMediaEngine.h"

#include "player/playback/Mp3LengthScan.h"

#include <QFileInfo>
#include <QMetaObject>

namespace {

// How long an open waits for the first frames of an MP3's length scan to estimate its length from;
// without them in time, the song opens with its length unknown and learns it from the scan.
constexpr std::chrono::milliseconds kEstimateWait{100};
// The lengths found by scans that are kept, one a file.
constexpr qsizetype kKnownLengthsKept = 1024;

} // namespace

void GstMediaEngine::scanLength(const QString &path, qint64 size)
{
    if (const auto known = knownLength(path)) {
        song_.duration = *known;
        return;
    }
    // The scan runs beside the engine: a long file, a slow disk or a loaded machine never holds
    // the engine (and the place it reports) at a song change. The file opens with an estimate
    // from the scan's first frames, which come in a few milliseconds from a local disk, or with
    // no length yet; the exact length follows when the scan is through (or GStreamer learns it
    // while playing), so the song is never refused for that.
    auto scan = std::make_unique<Mp3LengthScan>(path, size, lengthScanHook_);
    song_.durationExact = false;
    if (const auto estimate = scan->estimate(kEstimateWait))
        song_.duration = *estimate;
    const unsigned open = opens_;
    scan->whenExact([this, open, path](double seconds) {
        QMetaObject::invokeMethod(
            this,
            [this, open, path, seconds] {
                rememberLength(path, seconds);
                learnDuration(open, seconds, true);
            },
            Qt::QueuedConnection);
    });
    song_.lengthScan = std::move(scan);
}

std::optional<double> GstMediaEngine::knownLength(const QString &path) const
{
    const auto known = knownLengths_.constFind(path);
    if (known == knownLengths_.cend())
        return std::nullopt;
    const QFileInfo info(path);
    if (info.size() != known->size || info.lastModified().toMSecsSinceEpoch() != known->modifiedMs)
        return std::nullopt; // the file changed since: its length is found afresh
    return known->seconds;
}

void GstMediaEngine::rememberLength(const QString &path, double seconds)
{
    // A few files' worth is all a listening needs; the memory stays small over a long one.
    if (knownLengths_.size() >= kKnownLengthsKept)
        knownLengths_.clear();
    const QFileInfo info(path);
    knownLengths_.insert(path, KnownLength{info.size(), info.lastModified().toMSecsSinceEpoch(), seconds});
}

void GstMediaEngine::learnDuration(unsigned open, double seconds, bool exact)
{
    if (open != opens_ || song_.durationExact || state_ == NoFile || !(seconds > 0.0))
        return;
    song_.duration = seconds;
    song_.durationExact = exact;
    if (exact)
        song_.lengthScan.reset();
    Q_EMIT MediaDurationChanged();
}
