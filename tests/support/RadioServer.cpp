/*
 * Runs the Python radio server as a child process and talks to it through its standard streams
 * alone. The constructor starts it and waits for the port lines it prints; after that the same
 * output carries a line for each request, which requests() counts. said_ gathers that output from
 * the start, so counts are totals over the server's life. Closing the child's standard input is
 * the signal to end. Two free functions supply a certificate and a port for tests of TLS and of
 * refused connections.
 */
#include "tests/support/RadioServer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTcpServer>

namespace fixtures {

RadioServer::RadioServer(const QString &mp3, const QString &certificate, const QString &key)
{
    const QString script = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/radio_server.py");
    // Errors of the script go straight to the test's own error output, which keeps standard output
    // free for the lines parsed here.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{script, mp3};
    if (!certificate.isEmpty())
        arguments << certificate << key;
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_.waitForStarted(30000))
        return;
    const QDeadlineTimer deadline(30000);
    // The server reports one port, or two when it also serves TLS, and the wait ends once that
    // many lines have come.
    const int lines = certificate.isEmpty() ? 1 : 2;
    while (!deadline.hasExpired() && said_.count('\n') < lines) {
        process_.waitForReadyRead(200);
        said_ += process_.readAllStandardOutput();
    }
    // "PORT 40123" gives 40123 after five characters are cut. "TLSPORT 40124" does not start with
    // "PORT ", so the two cannot be confused. If no port line came in time, port_ stays 0 and ok()
    // is false.
    for (const QByteArray &line : said_.split('\n')) {
        if (line.startsWith("PORT "))
            port_ = line.mid(5).toInt();
        else if (line.startsWith("TLSPORT "))
            tlsPort_ = line.mid(8).toInt();
    }
}

RadioServer::~RadioServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel(); // it ends when its standard input does
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

QString RadioServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

int RadioServer::requests(const QString &path)
{
    // A wait of zero lets QProcess take in what is already in the pipe, without an event loop
    // running.
    process_.waitForReadyRead(0);
    said_ += process_.readAllStandardOutput();
    // The newline closes the match, so a request for "/live2" does not count as one for "/live".
    return int(said_.count(QByteArray("GET ") + path.toUtf8() + '\n'));
}

QString RadioServer::tlsUrl(const QString &path) const
{
    return tlsPort_ > 0 ? QStringLiteral("https://localhost:%1%2").arg(tlsPort_).arg(path) : QString();
}

bool MakeSelfSignedCertificate(const QString &folder, QString *certificate, QString *key)
{
    *certificate = folder + QStringLiteral("/station.crt");
    *key = folder + QStringLiteral("/station.key");
    QProcess openssl; // its progress dots and notes are read and dropped
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                              QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                                              QStringLiteral("-keyout"), *key, QStringLiteral("-out"), *certificate});
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

int UnusedPort()
{
    QTcpServer probe;
    // Port 0 asks the system to choose a free one; the probe gives it up again when it goes out of
    // scope.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 9; // the discard port, where nothing listens on a test machine
    return probe.serverPort();
}

} // namespace fixtures
