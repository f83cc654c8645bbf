/*
 * Decides whether this start becomes the player or passes its request to one that already listens.
 * claim tries the socket, then takes the lock, then tries the socket again under it. A primary
 * start returns from claim still holding the lock, calls release once it listens, and takes the
 * lock back with holdUntilExit when it shuts down.
 */
#include "player/desktop/SingleInstance.h"

#include "player/desktop/PeerUser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace desktop {

InstanceFiles InstanceFiles::In(const QString &folder)
{
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("quenlo.socket")), dir.filePath(QStringLiteral("quenlo.lock"))};
}

InstanceFiles InstanceFiles::ForUser()
{
    return In(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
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

InstanceClaim::InstanceClaim(InstanceFiles files) : files_(std::move(files)) {}

// Defined here because the unique_ptr needs the complete QLockFile. Destroying that object also
// unlocks it, so the claim has to outlive the shut-down it guards.
InstanceClaim::~InstanceClaim() = default;

// patienceMs limits each wait separately, so a start that waits for the lock and then for a reply
// can take about twice as long.
InstanceClaim::Outcome InstanceClaim::claim(const QByteArray &request, int patienceMs)
{
    const auto handOver = [&] {
        switch (HandOver(files_.socket, request, patienceMs)) {
        case HandOverResult::Delivered: return Outcome::HandedOver;
        case HandOverResult::NoAnswer:
            error_ = QStringLiteral("quenlo: a running player does not answer at %1").arg(files_.socket);
            return Outcome::NoAnswer;
        case HandOverResult::NoPlayer: break;
        }
        // Primary means here only that nobody listened; it becomes the result of claim only after
        // the second try, made under the lock.
        return Outcome::Primary;
    };
    // The usual case, a player that runs, costs one connection and no file.
    if (const Outcome outcome = handOver(); outcome != Outcome::Primary)
        return outcome;

    lock_ = std::make_unique<QLockFile>(files_.lock);
    if (!lock_->tryLock(patienceMs)) {
        // This error means another process holds the lock; the others mean the lock file itself
        // could not be made.
        if (lock_->error() == QLockFile::LockFailedError) {
            error_ = QStringLiteral("quenlo: another player is starting or ending and does not answer (%1)")
                         .arg(files_.lock);
            lock_.reset();
            return Outcome::NoAnswer;
        }
        error_ = QStringLiteral("quenlo: cannot create %1; running without the check for a running player")
                     .arg(files_.lock);
        lock_.reset();
        return Outcome::Unguarded;
    }
    // A player may have started listening while we waited for the lock.
    const Outcome outcome = handOver();
    if (outcome != Outcome::Primary)
        lock_.reset();
    return outcome;
}

void InstanceClaim::release()
{
    // Unlocks but keeps the object, since holdUntilExit needs it to lock again. After an unguarded
    // start there is none, and both calls do nothing.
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
