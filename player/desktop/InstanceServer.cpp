#include "player/desktop/InstanceServer.h"

#include "player/desktop/PeerUser.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace desktop {

InstanceServer::InstanceServer(QObject *parent) : QObject(parent)
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(kMaxPeers);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::acceptPeers);
}

InstanceServer::~InstanceServer()
{
    close();
    // The peers go while the list they are forgotten from still exists: a socket tells of its end
    // as it is destroyed, and the server's members go before the server's own children would.
    qDeleteAll(server_.findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly));
}

common::Outcome<> InstanceServer::listen(const QString &socket)
{
    // Only a socket is ever removed: anything else at that name is someone's file.
    struct stat info{};
    const QByteArray name = QFile::encodeName(socket);
    if (::lstat(name.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode))
            return common::Failure{QStringLiteral("quenlo: %1 is in the way (not a socket)").arg(socket)};
        QLocalServer::removeServer(socket);
    }
    if (!server_.listen(socket))
        return common::Failure{QStringLiteral("quenlo: cannot listen at %1: %2").arg(socket, server_.errorString())};
    return common::Done;
}

void InstanceServer::close()
{
    server_.close();
}

void InstanceServer::acceptPeers()
{
    while (QLocalSocket *peer = server_.nextPendingConnection()) {
        if (!samePeerUser(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        makeRoom();
        serve(peer);
    }
}

void InstanceServer::makeRoom()
{
    // A peer whose request is there but not read yet (several starts at once) is served first
    // rather than dropped: reading it now takes it out of the waiting ones.
    for (size_t i = 0; waiting_.size() >= size_t(kMaxPeers) && i < waiting_.size();) {
        QLocalSocket *peer = waiting_[i];
        peer->waitForReadyRead(0);
        if (i < waiting_.size() && waiting_[i] == peer)
            ++i;
    }
    if (waiting_.size() >= size_t(kMaxPeers)) {
        QLocalSocket *oldest = waiting_.front();
        forget(oldest);
        oldest->abort();
        oldest->deleteLater();
    }
}

void InstanceServer::forget(QLocalSocket *peer)
{
    const auto at = std::find(waiting_.begin(), waiting_.end(), peer);
    if (at != waiting_.end())
        waiting_.erase(at);
}

void InstanceServer::serve(QLocalSocket *peer)
{
    waiting_.push_back(peer);
    auto reader = std::make_shared<OpenRequestReader>();
    auto *timer = new QTimer(peer);
    timer->setSingleShot(true);
    const auto drop = [this, peer] {
        forget(peer);
        peer->abort();
        peer->deleteLater();
    };
    connect(peer, &QObject::destroyed, this, [this, peer] { forget(peer); });
    connect(timer, &QTimer::timeout, peer, drop);
    connect(peer, &QLocalSocket::disconnected, peer, [this, peer] {
        forget(peer);
        peer->deleteLater();
    });
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, reader, timer, drop] {
        switch (reader->feed(peer->readAll())) {
        case OpenRequestReader::State::Incomplete: return;
        case OpenRequestReader::State::Malformed: drop(); return;
        case OpenRequestReader::State::Complete: break;
        }
        timer->stop();
        forget(peer);
        // One request per connection: whatever the peer sends after it is not read.
        disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
        // The reply goes out now, before the player adds anything: the other start need not wait
        // for the songs to be read.
        peer->write(kOpenAccepted);
        peer->flush();
        peer->disconnectFromServer();
        Q_EMIT requested(reader->request());
    });
    timer->start(kPeerTimeoutMs);
}

} // namespace desktop
