#include "player/common/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {
namespace {

QString systemError(const QString &what, int error)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock()
{
    unlock();
}

Outcome<FileLock::Taken> FileLock::tryLock()
{
    if (fd_ >= 0)
        return Taken::Held;
    const QByteArray name = QFile::encodeName(path_);
    // A holder may remove the file between our open and our lock; a few rounds always settle it,
    // since each removal is a holder's end.
    for (int round = 0; round < 16; ++round) {
        // Never through a link, and never kept open by a program this one starts.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0)
            return Failure{systemError(path_, errno)};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Taken::Busy;
            return Failure{systemError(path_, error)};
        }
        struct stat opened{};
        struct stat named{};
        if (::fstat(fd, &opened) != 0 || ::lstat(name.constData(), &named) != 0 || !sameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        if (!S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid() || opened.st_nlink != 1) {
            ::close(fd);
            return Failure{QStringLiteral("%1 is not a plain file of this user's own").arg(path_)};
        }
        // A file left by another program (or an older umask) is made this user's alone.
        if ((opened.st_mode & 0777) != 0600)
            ::fchmod(fd, 0600);
        fd_ = fd;
        // A new holder is a sign of life for those who wait.
        touch();
        return Taken::Held;
    }
    return Taken::Busy;
}

Outcome<FileLock::Taken> FileLock::tryLock(int patienceMs)
{
    const QDeadlineTimer patience(patienceMs);
    for (;;) {
        Outcome<Taken> taken = tryLock();
        if (!taken || *taken == Taken::Held || patience.hasExpired())
            return taken;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

void FileLock::unlock()
{
    if (fd_ < 0)
        return;
    // Removed while still held, and only while the name still leads to this file: whoever opened it
    // meanwhile takes the lock of a removed file, sees so and opens the name again.
    struct stat opened{};
    struct stat named{};
    const QByteArray name = QFile::encodeName(path_);
    if (::fstat(fd_, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named))
        ::unlink(name.constData());
    ::close(fd_);
    fd_ = -1;
}

void FileLock::touch() const
{
    if (fd_ >= 0)
        ::futimens(fd_, nullptr);
}

qint64 FileLock::ModifiedNs(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

} // namespace common
