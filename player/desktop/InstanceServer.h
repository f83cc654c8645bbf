#pragma once
// The running player's end of the hand-over (SingleInstance.h has the other end and the election).
#include "player/common/Outcome.h"
#include "player/desktop/OpenRequest.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <deque>

class QLocalSocket;

namespace desktop {

// The running player's end: takes well-formed requests from processes of the same user and drops
// everything else without a word.
//
// At most kMaxPeers peers wait for their request to arrive. One more drops the one that has waited
// longest, after reading whatever it has sent: a start sends its request as soon as it is
// connected, so the peer that waited longest is the likeliest to be stuck, and idle connections
// never keep a start out.
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    // A peer has this long to send its request.
    static constexpr int kPeerTimeoutMs = 5000;
    static constexpr int kMaxPeers = 16;

    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // Listens at `socket`, first removing one left there by an ended player (the caller holds the
    // election lock, so no live player owns it). Fails, with the reason, when it cannot.
    common::Outcome<> listen(const QString &socket);
    // No more requests; the socket file goes.
    void close();
    bool isListening() const { return server_.isListening(); }

Q_SIGNALS:
    void requested(const desktop::OpenRequest &request);

private:
    void acceptPeers();
    void makeRoom();
    void serve(QLocalSocket *peer);
    void forget(QLocalSocket *peer);

    // The peers whose request has not arrived yet, the longest waiting first. Declared before the
    // server, whose peers leave it as they are deleted with the server.
    std::deque<QLocalSocket *> waiting_;
    QLocalServer server_;
};

} // namespace desktop
