#pragma once
// A slow disk for a test or a benchmark: the files of `source` seen under `mountPoint` through
// quenlo-slowfs (support/slowfs/SlowFs.cpp), where every open and every read first waits
// `delayMs`, and, with a `gate`, for as long as the file `gate` exists. Mounted while the object lives; unmounted by its destructor. mounted() tells whether
// the mount came up (FUSE needs /dev/fuse and the right to mount), and why not in problem().
#include <QProcess>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fixtures {

class SlowDisk
{
public:
    SlowDisk(const QString &source, const QString &mountPoint, int delayMs, const QString &gate = {});
    ~SlowDisk();
    SlowDisk(const SlowDisk &) = delete;
    SlowDisk &operator=(const SlowDisk &) = delete;

    bool mounted() const { return mounted_; }
    QString problem() const { return problem_; }

private:
    QString mountPoint_;
    QProcess process_;
    bool mounted_ = false;
    QString problem_;
};

// Holds a slow disk's gate shut until open() (or its destruction), and opens it by itself after
// `patience` should the test never get there, so a window that waits on the disk ends the test with
// forced() rather than hanging it.
class GateKeeper
{
public:
    explicit GateKeeper(QString gate, std::chrono::seconds patience = std::chrono::seconds(40));
    ~GateKeeper() { open(); }
    GateKeeper(const GateKeeper &) = delete;
    GateKeeper &operator=(const GateKeeper &) = delete;

    // Opens the gate now and waits for that to be done; a second call does nothing.
    void open();
    // The patience ran out before open(): something waited on the disk.
    bool forced() const { return forced_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> forced_{false};
    std::thread opener_;
};

} // namespace fixtures
