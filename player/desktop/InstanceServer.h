#pragma once
// The running player's end of the hand-over (SingleInstance.h has the other end and the election).
#include "player/desktop/OpenRequest.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace desktop {

// The running player's end: takes well-formed requests from processes of the same user and drops
// everything else without a word.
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
    // election lock, so no live player owns it). False, with the reason, when it cannot.
    bool listen(const QString &socket, QString *error);
    // No more requests; the socket file goes.
    void close();
    bool isListening() const { return server_.isListening(); }

Q_SIGNALS:
    void requested(const desktop::OpenRequest &request);

private:
    void acceptPeers();
    void serve(QLocalSocket *peer);

    QLocalServer server_;
    int peers_ = 0;
};

} // namespace desktop
