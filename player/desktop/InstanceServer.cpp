#include "player/desktop/InstanceServer.h"

#include "player/desktop/PeerUser.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>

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
        Q_EMIT requested(reader->request());
    });
    timer->start(kPeerTimeoutMs);
}

} // namespace desktop
