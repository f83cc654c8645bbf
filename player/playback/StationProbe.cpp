/*
 * Finds out why a station cannot be reached by looking up its server's name, connecting and, for
 * https, shaking hands over TLS. ProbeStation starts a Probe and returns at once; the steps then
 * follow one another as callbacks on the event loop. Every outcome, the time limit included, ends
 * in finish(), where the first to arrive gives the answer and the rest are dropped.
 */
#include "player/playback/StationProbe.h"

#include <QHostInfo>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace {

// One probe: its socket, its time limit and its one answer.
class Probe : public QObject
{
public:
    Probe(QObject *context, std::function<void(const QString &)> done) : QObject(context), done_(std::move(done)) {}

    void start(const QUrl &url, int timeoutMs)
    {
        // Started before the lookup, so one limit covers all the steps together. With the probe as
        // its context, the timer is dropped if the probe goes first.
        QTimer::singleShot(timeoutMs, this, [this] { finish(QStringLiteral("The station's server did not answer in time.")); });
        const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        // A port in the address wins; without one, https takes 443 and any other scheme 80.
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        const QString host = url.host();
        QHostInfo::lookupHost(host, this, [this, host, port, tls](const QHostInfo &info) {
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                finish(QStringLiteral("The station's server, %1, is not known.").arg(host));
                return;
            }
            // The connection is made by name, not by a looked-up address, because TLS checks the
            // certificate against the host name.
            connectTo(host, port, tls);
        });
    }

private:
    void connectTo(const QString &host, quint16 port, bool tls)
    {
        auto *socket = new QSslSocket(this);
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            switch (error) {
            case QAbstractSocket::ConnectionRefusedError:
                finish(QStringLiteral("The station's server refused the connection."));
                break;
            case QAbstractSocket::SslHandshakeFailedError:
                finish(QStringLiteral("The station's secure connection failed: %1").arg(socket->errorString()));
                break;
            default: finish(QStringLiteral("The station could not be reached: %1").arg(socket->errorString())); break;
            }
        });
        // This comes before the socket's own handshake error, so the certificate's specific fault
        // is what gets reported; the errorOccurred that follows finds done_ empty.
        connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            finish(QStringLiteral("The station's secure connection failed: %1")
                       .arg(errors.isEmpty() ? QStringLiteral("its certificate is not trusted") : errors.front().errorString()));
        });
        // No HTTP request is sent: getting this far rules out name, connection and TLS as the
        // cause.
        const auto reached = [this] {
            finish(QStringLiteral("The station's server answered, but its answer could not be read as a stream."));
        };
        if (tls) {
            // With TLS, connected comes before the handshake, so only encrypted shows that every
            // step held.
            connect(socket, &QSslSocket::encrypted, this, reached);
            socket->connectToHostEncrypted(host, port);
        } else {
            connect(socket, &QAbstractSocket::connected, this, reached);
            socket->connectToHost(host, port);
        }
    }

    void finish(const QString &reason)
    {
        if (!done_)
            return;
        // Emptying done_ first makes the answer single. The local copy stays valid even if the
        // callback destroys the context and this probe with it, and deleteLater lets the socket's
        // signal that led here return before the socket goes.
        const auto done = std::exchange(done_, {});
        deleteLater();
        done(reason);
    }

    std::function<void(const QString &)> done_;
};

} // namespace

void ProbeStation(const QUrl &url, QObject *context, int timeoutMs, std::function<void(const QString &reason)> done)
{
    auto *probe = new Probe(context, std::move(done)); // the context owns it until it ends
    probe->start(url, timeoutMs);
}
