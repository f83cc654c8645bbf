#include "player/desktop/SingleInstance.h"

#include "player/desktop/PeerUser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringList>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

InstanceFiles InstanceFiles::In(const QString &folder)
{
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("quenlo.socket")), dir.filePath(QStringLiteral("quenlo.lock")), {}};
}

namespace {

// Empty when `folder` is this user's alone, else what is wrong with it. The link itself is looked
// at, never what it points to: in a shared folder, anyone may plant a link.
QString privateFolderProblem(const QString &folder)
{
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("%1 is not an absolute path").arg(folder);
    struct stat info{};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 is not owned by this user").arg(folder);
    if ((info.st_mode & 0777) != 0700)
        return QStringLiteral("%1 has mode %2, not 700").arg(folder, QString::number(info.st_mode & 0777, 8));
    return {};
}

} // namespace

InstanceFiles InstanceFiles::ForUser()
{
    return ForUser(qgetenv("XDG_RUNTIME_DIR"), QDir::tempPath());
}

InstanceFiles InstanceFiles::ForUser(const QByteArray &runtimeFolder, const QString &temporaryFolder)
{
    QStringList problems;
    if (runtimeFolder.isEmpty()) {
        problems << QStringLiteral("XDG_RUNTIME_DIR is not set");
    } else {
        const QString folder = QFile::decodeName(runtimeFolder);
        const QString problem = privateFolderProblem(folder);
        if (problem.isEmpty())
            return In(folder);
        problems << QStringLiteral("XDG_RUNTIME_DIR: ") + problem;
    }

    const QString own = QDir(temporaryFolder).filePath(QStringLiteral("quenlo-%1").arg(::geteuid()));
    if (QDir::isAbsolutePath(temporaryFolder)) {
        const QByteArray name = QFile::encodeName(own);
        // Made by us, it gets exactly 0700 whatever the umask; one that was there is only checked.
        if (::mkdir(name.constData(), 0700) == 0)
            ::chmod(name.constData(), 0700);
        const QString problem = privateFolderProblem(own);
        if (problem.isEmpty())
            return In(own);
        problems << problem;
    } else {
        problems << QStringLiteral("the temporary folder %1 is not an absolute path").arg(temporaryFolder);
    }
    InstanceFiles none;
    none.problem = problems.join(QStringLiteral("; "));
    return none;
}

HandOverResult HandOver(const QString &socketPath, const QByteArray &request, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return socket.error() == QLocalSocket::SocketTimeoutError ? HandOverResult::NoAnswer
                                                                  : HandOverResult::NoPlayer;
    // Our files go only to a player of our own.
    if (!samePeerUser(socket.socketDescriptor()))
        return HandOverResult::NoAnswer;
    socket.write(request);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return HandOverResult::NoAnswer;
    QByteArray reply;
    const QByteArray accepted(kOpenAccepted);
    while (reply.size() < accepted.size()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            reply += socket.readAll();
            break;
        }
        reply += socket.readAll();
    }
    return reply.startsWith(accepted) ? HandOverResult::Delivered : HandOverResult::NoAnswer;
}

// ---- the election ----

InstanceClaim::InstanceClaim(InstanceFiles files) : files_(std::move(files)) {}

InstanceClaim::~InstanceClaim()
{
    stopHeartbeat();
}

namespace {

// What a start sees of the lock: who holds it and when it was last refreshed. A change is a sign
// of life.
struct LockSight
{
    qint64 pid = 0;
    qint64 modifiedNs = -1;

    static LockSight Of(const QLockFile &lock, const QString &path)
    {
        LockSight sight;
        QString host, app;
        lock.getLockInfo(&sight.pid, &host, &app);
        struct stat info{};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            sight.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        return sight;
    }
    bool operator==(const LockSight &) const = default;
};

} // namespace

InstanceClaim::Outcome InstanceClaim::claim(const QByteArray &request, int patienceMs)
{
    if (files_.socket.isEmpty()) {
        error_ = QStringLiteral("quenlo: no private folder for the check for a running player (%1); "
                                "running without it").arg(files_.problem);
        return Outcome::Unguarded;
    }
    const auto handOver = [&] {
        switch (HandOver(files_.socket, request, patienceMs)) {
        case HandOverResult::Delivered: return Outcome::HandedOver;
        case HandOverResult::NoAnswer:
            error_ = QStringLiteral("quenlo: a running player does not answer at %1").arg(files_.socket);
            return Outcome::NoAnswer;
        case HandOverResult::NoPlayer: break;
        }
        return Outcome::Primary;
    };
    // The usual case, a player that runs, costs one connection and no file.
    if (const Outcome outcome = handOver(); outcome != Outcome::Primary)
        return outcome;

    lock_ = std::make_unique<QLockFile>(files_.lock);
    LockSight seen;
    QDeadlineTimer patience(patienceMs);
    for (;;) {
        if (lock_->tryLock(0)) {
            // A player may have started listening while we waited for the lock.
            const Outcome outcome = handOver();
            if (outcome != Outcome::Primary)
                lock_.reset();
            else
                startHeartbeat();
            return outcome;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            error_ = QStringLiteral("quenlo: cannot create %1; running without the check for a running player")
                         .arg(files_.lock);
            lock_.reset();
            return Outcome::Unguarded;
        }
        // The player that holds the lock may be listening already: its lock goes only after.
        if (const Outcome outcome = handOver(); outcome != Outcome::Primary) {
            lock_.reset();
            return outcome;
        }
        const LockSight now = LockSight::Of(*lock_, files_.lock);
        if (!(now == seen)) {
            seen = now;
            patience.setRemainingTime(patienceMs);
        } else if (patience.hasExpired()) {
            error_ = QStringLiteral("quenlo: another player is starting or ending and does not answer (%1)")
                         .arg(files_.lock);
            lock_.reset();
            return Outcome::NoAnswer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

void InstanceClaim::startHeartbeat()
{
    stopping_ = false;
    const QByteArray path = QFile::encodeName(files_.lock);
    heartbeat_ = std::thread([this, path] {
        std::unique_lock<std::mutex> guard(heartbeatMutex_);
        while (!heartbeatStop_.wait_for(guard, std::chrono::milliseconds(kHeartbeatMs), [this] { return stopping_; }))
            ::utimensat(AT_FDCWD, path.constData(), nullptr, 0);
    });
}

void InstanceClaim::stopHeartbeat()
{
    if (!heartbeat_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> guard(heartbeatMutex_);
        stopping_ = true;
    }
    heartbeatStop_.notify_all();
    heartbeat_.join();
}

void InstanceClaim::release()
{
    // The heartbeat ends first: it must never touch a lock that another start has made since.
    stopHeartbeat();
    if (lock_)
        lock_->unlock();
}

void InstanceClaim::holdUntilExit(int patienceMs)
{
    // A start that holds the lock now only checks for a listener; the wait is short.
    if (lock_ && !lock_->isLocked())
        lock_->tryLock(patienceMs);
}

} // namespace desktop
