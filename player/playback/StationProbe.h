#pragma once
// Why a station could not be reached, found out when the network library says no more than that
// its stream stopped (GStreamer's HTTP source on libsoup 3 keeps a refused connection, an unknown
// server name and a certificate that does not hold to itself). The same steps are taken again,
// without waiting on any of them: the server's name looked up, a connection made, the TLS
// handshake for an https address; the first that fails says why, in words for the user.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// done is called once, on context's thread (which needs an event loop), unless context goes
// first. The whole probe ends within timeoutMs.
void ProbeStation(const QUrl &url, QObject *context, int timeoutMs, std::function<void(const QString &reason)> done);
