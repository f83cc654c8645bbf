#include "player/desktop/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {
namespace {

// The user id of the process at the other end of a connected local socket; -1 when unknown.
long long peerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return credentials.uid;
}

bool samePeerUser(qintptr descriptor)
{
    return peerUid(descriptor) == static_cast<long long>(::geteuid());
}

} // namespace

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

InstanceClaim::~InstanceClaim() = default;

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
        return Outcome::Primary;
    };
    // The usual case, a player that runs, costs one connection and no file.
    if (const Outcome outcome = handOver(); outcome != Outcome::Primary)
        return outcome;

    lock_ = std::make_unique<QLockFile>(files_.lock);
    if (!lock_->tryLock(patienceMs)) {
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
    if (lock_)
        lock_->unlock();
}

void InstanceClaim::holdUntilExit(int patienceMs)
{
    // A start that holds the lock now only checks for a listener; the wait is short.
    if (lock_ && !lock_->isLocked())
        lock_->tryLock(patienceMs);
}

// ---- the running player's end ----

InstanceServer::InstanceServer(QObject *parent) : QObject(parent)
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(kMaxPeers);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::acceptPeers);
}

InstanceServer::~InstanceServer()
{
    close();
}

bool InstanceServer::listen(const QString &socket, QString *error)
{
    // Only a socket is ever removed: anything else at that name is someone's file.
    struct stat info{};
    const QByteArray name = QFile::encodeName(socket);
    if (::lstat(name.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *error = QStringLiteral("quenlo: %1 is in the way (not a socket)").arg(socket);
            return false;
        }
        QLocalServer::removeServer(socket);
    }
    if (!server_.listen(socket)) {
        *error = QStringLiteral("quenlo: cannot listen at %1: %2").arg(socket, server_.errorString());
        return false;
    }
    return true;
}

void InstanceServer::close()
{
    server_.close();
}

void InstanceServer::acceptPeers()
{
    while (QLocalSocket *peer = server_.nextPendingConnection()) {
        if (peers_ >= kMaxPeers || !samePeerUser(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        serve(peer);
    }
}

void InstanceServer::serve(QLocalSocket *peer)
{
    ++peers_;
    auto reader = std::make_shared<OpenRequestReader>();
    auto *timer = new QTimer(peer);
    timer->setSingleShot(true);
    const auto drop = [peer] {
        peer->abort();
        peer->deleteLater();
    };
    connect(peer, &QObject::destroyed, this, [this] { --peers_; });
    connect(timer, &QTimer::timeout, peer, drop);
    connect(peer, &QLocalSocket::disconnected, peer, [peer] { peer->deleteLater(); });
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, reader, timer, drop] {
        switch (reader->feed(peer->readAll())) {
        case OpenRequestReader::State::Incomplete: return;
        case OpenRequestReader::State::Malformed: drop(); return;
        case OpenRequestReader::State::Complete: break;
        }
        timer->stop();
        // One request per connection: whatever the peer sends after it is not read.
        disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
        // The reply goes out now, before the player adds anything: the other start need not wait
        // for the songs to be read.
        peer->write(kOpenAccepted);
        peer->flush();
        peer->disconnectFromServer();
        emit requested(reader->request());
    });
    timer->start(kPeerTimeoutMs);
}

} // namespace desktop
