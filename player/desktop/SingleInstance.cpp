#include "player/desktop/SingleInstance.h"

#include "player/desktop/PeerUser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStringList>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace desktop {

InstanceFiles InstanceFiles::In(const QString &folder)
{
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("quenlo.socket")), dir.filePath(QStringLiteral("quenlo.lock")), {folder}};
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
    // A local socket's address holds only so many bytes: in a deeper folder the player could not
    // listen, and every later start would become a player of its own.
    if (QFile::encodeName(InstanceFiles::In(folder).socket).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return QStringLiteral("%1 is too deep a folder for a local socket").arg(folder);
    return {};
}

} // namespace

common::Outcome<InstanceFiles> InstanceFiles::ForUser()
{
    return ForUser(qgetenv("XDG_RUNTIME_DIR"), QDir::tempPath());
}

common::Outcome<InstanceFiles> InstanceFiles::ForUser(const QByteArray &runtimeFolder, const QString &temporaryFolder)
{
    QStringList problems;
    const QString runtime = QFile::decodeName(runtimeFolder);
    const QString own = QDir(temporaryFolder).filePath(QStringLiteral("quenlo-%1").arg(::geteuid()));
    const bool ownUsable = QDir::isAbsolutePath(temporaryFolder);
    if (runtimeFolder.isEmpty()) {
        problems << QStringLiteral("XDG_RUNTIME_DIR is not set");
    } else {
        const QString problem = privateFolderProblem(runtime);
        if (problem.isEmpty()) {
            // A player that started while the runtime folder was missing listens in the other.
            InstanceFiles files = In(runtime);
            if (ownUsable)
                files.folders << own;
            return files;
        }
        problems << QStringLiteral("XDG_RUNTIME_DIR: ") + problem;
    }

    if (ownUsable) {
        const QByteArray name = QFile::encodeName(own);
        // Made by us, it gets exactly 0700 whatever the umask; one that was there is only checked.
        if (::mkdir(name.constData(), 0700) == 0)
            ::chmod(name.constData(), 0700);
        const QString problem = privateFolderProblem(own);
        if (problem.isEmpty()) {
            // The runtime folder may be made later, and a later start then chooses it.
            InstanceFiles files = In(own);
            if (QDir::isAbsolutePath(runtime))
                files.folders.prepend(runtime);
            return files;
        }
        problems << problem;
    } else {
        problems << QStringLiteral("the temporary folder %1 is not an absolute path").arg(temporaryFolder);
    }
    return common::Failure{problems.join(QStringLiteral("; "))};
}

HandOverResult HandOver(const QString &socketPath, const QByteArray &request, int timeoutMs)
{
    // One deadline covers all the steps: of 1000 ms, a connection that takes 300 leaves 700 for
    // sending and for the reply together.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // Only a timeout counts as a silent listener. Other failures, such as a missing or refusing
    // socket, mean nobody listens, so the election can go on.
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
    // The reply may arrive in pieces, so reading goes on until it is long enough to compare. If
    // the wait fails, what has arrived is still judged, and a partial acceptance counts as no
    // answer.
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

InstanceClaim::InstanceClaim(common::Outcome<InstanceFiles> files, Notice notice)
    : files_(files ? *files : InstanceFiles{}), noFolder_(files.message()), notice_(std::move(notice))
{
}

InstanceClaim::~InstanceClaim()
{
    stopHeartbeat();
}

namespace {

// What a start sees of the lock: when it was last refreshed (or taken). A change is a sign of life.
using LockSight = qint64;

} // namespace

common::Outcome<InstanceClaim::Role> InstanceClaim::claim(const QByteArray &request, int patienceMs)
{
    if (files_.socket.isEmpty()) {
        notice_(QStringLiteral("quenlo: no private folder for the check for a running player (%1); "
                               "running without it").arg(noFolder_));
        return Role::Unguarded;
    }
    const auto chosen = [&](qsizetype i) { return InstanceFiles::In(files_.folders[i]).socket == files_.socket; };
    // The chosen folder is private; the other one is looked at only while it is (it may come or go).
    const auto usable = [&](qsizetype i) { return chosen(i) || privateFolderProblem(files_.folders[i]).isEmpty(); };
    // Player when nobody took the request.
    const auto handOver = [&]() -> common::Outcome<Role> {
        QString unanswered;
        for (qsizetype i = 0; i < files_.folders.size(); ++i) {
            if (!usable(i))
                continue;
            const QString socket = InstanceFiles::In(files_.folders[i]).socket;
            switch (HandOver(socket, request, patienceMs)) {
            case HandOverResult::Delivered: return Role::HandedOver;
            case HandOverResult::NoAnswer: unanswered = socket; break;
            case HandOverResult::NoPlayer: break;
            }
        }
        if (unanswered.isEmpty())
            return Role::Player;
        return common::Failure{QStringLiteral("quenlo: a running player does not answer at %1").arg(unanswered)};
    };
    const auto decided = [](const common::Outcome<Role> &outcome) { return !outcome || *outcome != Role::Player; };
    // The usual case, a player that runs, costs one connection and no file.
    if (common::Outcome<Role> outcome = handOver(); decided(outcome))
        return outcome;

    locks_.clear();
    for (const QString &folder : files_.folders)
        locks_.push_back(std::make_unique<common::FileLock>(InstanceFiles::In(folder).lock));
    const auto giveUp = [&](common::Outcome<Role> outcome) {
        unlockAll();
        locks_.clear();
        return outcome;
    };
    LockSight seen = -1;
    QDeadlineTimer patience(patienceMs);
    // The locks before `next` are held, or were passed over as not private; always in one order,
    // so two starts never each hold one the other waits for.
    qsizetype next = 0;
    for (;;) {
        while (next < files_.folders.size()) {
            if (!usable(next)) {
                ++next;
                continue;
            }
            const common::Outcome<common::FileLock::Taken> taken = locks_[size_t(next)]->tryLock();
            if (taken && *taken == common::FileLock::Taken::Held) {
                ++next;
                continue;
            }
            if (!taken) {
                if (chosen(next)) {
                    notice_(QStringLiteral("quenlo: cannot create %1; running without the check for a running player")
                                .arg(files_.lock));
                    return giveUp(Role::Unguarded);
                }
                ++next;
                continue;
            }
            break;
        }
        if (next == files_.folders.size()) {
            // A player may have started listening while we waited for the locks.
            common::Outcome<Role> outcome = handOver();
            if (decided(outcome))
                return giveUp(std::move(outcome));
            std::erase_if(locks_, [](const std::unique_ptr<common::FileLock> &lock) { return !lock->isLocked(); });
            startHeartbeat();
            return outcome;
        }
        // The player that holds a lock may be listening already: its lock goes only after.
        if (common::Outcome<Role> outcome = handOver(); decided(outcome))
            return giveUp(std::move(outcome));
        const QString waitedFor = InstanceFiles::In(files_.folders[next]).lock;
        const LockSight now = common::FileLock::ModifiedNs(waitedFor);
        if (now != seen) {
            seen = now;
            patience.setRemainingTime(patienceMs);
        } else if (patience.hasExpired()) {
            return giveUp(common::Failure{
                QStringLiteral("quenlo: another player is starting or ending and does not answer (%1)").arg(waitedFor)});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

void InstanceClaim::startHeartbeat()
{
    stopping_ = false;
    // The locks stay as they are while the heartbeat runs: it ends before any is let go.
    heartbeat_ = std::thread([this] {
        std::unique_lock<std::mutex> guard(heartbeatMutex_);
        while (!heartbeatStop_.wait_for(guard, std::chrono::milliseconds(kHeartbeatMs), [this] { return stopping_; }))
            for (const auto &lock : locks_)
                lock->touch();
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

void InstanceClaim::unlockAll()
{
    for (const auto &lock : locks_)
        lock->unlock();
}

void InstanceClaim::release()
{
    // The heartbeat ends first: it must never touch a lock that another start has made since.
    stopHeartbeat();
    unlockAll();
}

void InstanceClaim::holdUntilExit(int patienceMs)
{
    // A start that holds a lock now only checks for a listener; the wait is short. The same order
    // as the election's.
    for (const auto &lock : locks_)
        (void)lock->tryLock(patienceMs);
}

} // namespace desktop
