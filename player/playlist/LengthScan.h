#pragma once
// The lengths of song files, measured on a thread of its own so the window never waits on the disk:
// paths go in, in the order given, and their lengths come out in batches, taken on the owner's
// thread after a knock. A path is measured once however often it is given.
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class LengthScan
{
public:
    using Measure = std::function<std::optional<qint64>(const QString &path)>;

    // `knock` runs on the scan's thread when lengths wait to be taken (not again until they are).
    LengthScan(Measure measure, std::function<void()> knock);
    // Stops after the file being measured; lengths not taken are dropped.
    ~LengthScan();
    LengthScan(const LengthScan &) = delete;
    LengthScan &operator=(const LengthScan &) = delete;

    // Queues the paths not given before.
    void add(const QStringList &paths);
    // The lengths measured since the last take: -1 for a file that tells none.
    std::vector<std::pair<QString, qint64>> take();

private:
    void work();

    Measure measure_;
    std::function<void()> knock_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<QString> queue_;
    QSet<QString> given_;
    std::vector<std::pair<QString, qint64>> measured_;
    bool knocked_ = false;
    std::chrono::steady_clock::time_point lastKnock_{};
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the rest is made
};
