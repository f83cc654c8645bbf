#pragma once
// The tests' own radio server (radio_server.py beside this file): an HTTP server on a free port of
// 127.0.0.1 that plays an MP3 file as a station, with ICY titles, or misbehaves as its path asks
// (see the script for the paths). It runs as a second process and ends with this object.
#include <QByteArray>
#include <QProcess>
#include <QString>

namespace fixtures {

class RadioServer
{
public:
    // Plays mp3 (a CBR 128 kbit/s file) for the station's paths; with a certificate and its key
    // (PEM files), over TLS too on a second port.
    explicit RadioServer(const QString &mp3, const QString &certificate = {}, const QString &key = {});
    ~RadioServer();
    RadioServer(const RadioServer &) = delete;
    RadioServer &operator=(const RadioServer &) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    QString url(const QString &path) const;
    // "https://localhost:<TLS port><path>"; empty without a certificate.
    QString tlsUrl(const QString &path) const;
    // How many requests for the path have come so far.
    int requests(const QString &path);

private:
    QProcess process_;
    QByteArray said_;
    int port_ = 0;
    int tlsPort_ = 0;
};

// A self-signed certificate for localhost and its key, made by openssl in folder: the paths, or
// nothing when openssl failed.
bool MakeSelfSignedCertificate(const QString &folder, QString *certificate, QString *key);

// A port of 127.0.0.1 where nobody listens (it was free a moment ago).
int UnusedPort();

} // namespace fixtures
