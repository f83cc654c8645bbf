/*
 * Starts the slow file system as a child process and detects the mount by watching the mount
 * point's device number change. SlowDisk records that number before the start, then polls until it
 * differs, the child exits or time runs out. GateKeeper is a separate helper: its thread deletes
 * the gate file when open() is called or when the patience ends, whichever comes first.
 */
#include "tests/support/SlowDisk.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <chrono>
#include <thread>

namespace fixtures {
namespace {

// A mount shows as a device of its own at the mount point.
bool deviceDiffers(const QString &path, dev_t from)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev != from;
}

dev_t deviceOf(const QString &path)
{
    struct stat info{};
    // A path that cannot be examined counts as device 0.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(0);
}

} // namespace

SlowDisk::SlowDisk(const QString &source, const QString &mountPoint, int delayMs, const QString &gate)
    : mountPoint_(mountPoint)
{
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        problem_ = QStringLiteral("no /dev/fuse");
        return;
    }
    // Must be read before the child starts, or the mount could already be there and no change
    // would be seen.
    const dev_t before = deviceOf(mountPoint);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QString::number(delayMs), source, mountPoint};
    if (!gate.isEmpty())
        args << gate;
    process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quenlo-slowfs"), args);
    if (!process_.waitForStarted(30000)) {
        problem_ = process_.errorString();
        return;
    }
    // Generous: only a mount that never comes up fails.
    const QDeadlineTimer patience(30000);
    while (!patience.hasExpired()) {
        if (deviceDiffers(mountPoint, before)) {
            mounted_ = true;
            return;
        }
        // An exited child can no longer mount anything, so the wait stops early and its output
        // explains why.
        if (process_.state() == QProcess::NotRunning)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = QStringLiteral("the slow disk did not mount: %1").arg(QString::fromLocal8Bit(process_.readAll()));
}

SlowDisk::~SlowDisk()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The file system unmounts itself on SIGTERM; a mount still busy goes lazily.
    process_.terminate();
    if (!process_.waitForFinished(30000)) {
        QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("fusermount3")), {"-u", "-z", mountPoint_});
        process_.kill();
        process_.waitForFinished(30000);
    }
}

// The thread starts in the initializer list and uses mutex_, done_, finished_ and forced_ at once.
// opener_ is declared last in the class so that they are constructed before it.
GateKeeper::GateKeeper(QString gate, std::chrono::seconds patience)
    : opener_([this, gate = std::move(gate), patience] {
          std::unique_lock lock(mutex_);
          // The predicate covers an open() that came before this wait began, as well as spurious
          // wakeups. The result is false just when the patience ended with finished_ still unset.
          if (!done_.wait_for(lock, patience, [this] { return finished_; }))
              forced_ = true;
          QFile::remove(gate);
      })
{
}

void GateKeeper::open()
{
    {
        // The lock ends with this block, since the thread needs the mutex to wake up and joining
        // it while holding the lock would deadlock.
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    if (opener_.joinable())
        opener_.join();
}

} // namespace fixtures
