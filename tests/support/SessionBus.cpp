/*
 * Runs a private dbus-daemon and speaks to the player over it by starting gdbus for each call.
 * start() must succeed first, because it reads the address that callPlayer() places in gdbus's
 * environment. playerProperty() is a thin layer on callPlayer(), and both report failure by their
 * return value, so a test can poll them until the player has registered its name.
 */
#include "tests/support/SessionBus.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace fixtures {

namespace {
constexpr int kPatience = 60000; // a busy machine; only a daemon that never comes up runs into it
}

SessionBus::~SessionBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    // Asks politely with SIGTERM first; SIGKILL follows if the daemon has not ended within the
    // patience, and the second wait reaps it.
    daemon_.terminate();
    if (!daemon_.waitForFinished(kPatience)) {
        daemon_.kill();
        daemon_.waitForFinished(kPatience);
    }
}

bool SessionBus::start(QString *why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        *why = QStringLiteral("dbus-daemon is not installed (scripts/setup installs dbus)");
        return false;
    }
    // --nofork keeps the daemon as this object's own child, so the destructor can end it. The
    // address is printed on descriptor 1, its standard output, where the loop below picks it up.
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(kPatience)) {
        *why = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return false;
    }
    QByteArray printed;
    const QDeadlineTimer deadline(kPatience);
    // The address may arrive in pieces, so reading goes on until its newline. A daemon that exits
    // ends the loop at once and does not use up the whole patience.
    while (!printed.contains('\n') && !deadline.hasExpired() && daemon_.state() == QProcess::Running) {
        daemon_.waitForReadyRead(100);
        printed += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(printed.trimmed());
    if (address_.isEmpty()) {
        *why = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(daemon_.readAllStandardError());
        return false;
    }
    return true;
}

bool SessionBus::callPlayer(const QString &method, const QStringList &args, QString *answer) const
{
    QProcess gdbus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set in the child's environment alone: the test process keeps its own bus address, and
    // --session makes gdbus use this one.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    gdbus.setProcessEnvironment(env);
    gdbus.start(QStandardPaths::findExecutable(QStringLiteral("gdbus")),
                QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                            QStringLiteral("org.mpris.MediaPlayer2.quenlo"), QStringLiteral("--object-path"),
                            QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method"), method}
                    + args);
    // gdbus exits with an error when the call fails, for instance because the player is not on the
    // bus yet. The answer is then left untouched.
    if (!gdbus.waitForFinished(kPatience) || gdbus.exitStatus() != QProcess::NormalExit || gdbus.exitCode() != 0)
        return false;
    if (answer)
        *answer = QString::fromUtf8(gdbus.readAllStandardOutput());
    return true;
}

QString SessionBus::playerProperty(const QString &name) const
{
    QString answer;
    // Get takes the interface and then the property's name. gdbus prints the reply as a tuple
    // holding a variant, such as (<'Playing'>,), and that text is returned unparsed.
    if (!callPlayer(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                    {QStringLiteral("org.mpris.MediaPlayer2.Player"), name}, &answer))
        return {};
    return answer;
}

} // namespace fixtures
