#pragma once
// A session bus of the test's own (dbus-daemon), for the processes the test starts: neither the
// user's bus nor another test's is touched. Ended with the object.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace fixtures {

class SessionBus
{
public:
    ~SessionBus();

    // Starts the daemon and reads its address; false, with why, when it does not come up.
    bool start(QString *why);

    // What DBUS_SESSION_BUS_ADDRESS names for a process on this bus.
    QString address() const { return address_; }

    // A method of the player's media controls on this bus, through gdbus, with its answer as gdbus
    // prints it; false when the player gave none.
    bool callPlayer(const QString &method, const QStringList &args = {}, QString *answer = nullptr) const;
    // A property of the controls' player ("PlaybackStatus", "Metadata"), as gdbus prints it; empty
    // while the player does not answer.
    QString playerProperty(const QString &name) const;

private:
    QProcess daemon_;
    QString address_;
};

} // namespace fixtures
