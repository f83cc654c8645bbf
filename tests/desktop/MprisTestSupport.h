#pragma once
// What the tests of the desktop controls share: a session bus of the test program's own, the
// clients nobody here wrote (playerctl, gdbus, dbus-send) run beside the event loop, and a log of
// the signals the player sends.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace mpristest {

// Generous: the machine is shared with other builds, sanitizers included. Only a hang runs into it.
constexpr int kLongWaitMs = 30000;

// A dbus-daemon of this test program's own, started before the first test and stopped after the
// last; the program's session bus is that one, so neither the user's bus nor another test's is
// touched.
class PrivateBus : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A test that checks life without a bus runs this program again with this set.
        if (qEnvironmentVariableIsSet("QUENLO_TEST_WITHOUT_BUS"))
            return;
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is not installed (scripts/setup installs dbus)";
        daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                               QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted(kLongWaitMs));
        QByteArray address;
        QDeadlineTimer deadline(kLongWaitMs);
        while (!address.contains('\n') && !deadline.hasExpired() && daemon_.state() == QProcess::Running) {
            daemon_.waitForReadyRead(100);
            address += daemon_.readAllStandardOutput();
        }
        address = address.trimmed();
        ASSERT_FALSE(address.isEmpty()) << daemon_.readAllStandardError().toStdString();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    void TearDown() override
    {
        if (daemon_.state() == QProcess::NotRunning)
            return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(kLongWaitMs))
            daemon_.kill();
    }

private:
    QProcess daemon_;
};

// Runs the event loop until condition() holds; false when timeoutMs passed first.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kLongWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

struct Client
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    bool ok() const { return finished && exitCode == 0; }
    std::string text() const { return (QStringLiteral("exit %1; out: %2; err: %3").arg(exitCode).arg(out, err)).toStdString(); }
};

// Runs a client program to its end while this thread's event loop keeps running, so the player in
// this same thread can answer it (waiting for it without the loop would never end).
inline Client run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    Client result;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(kLongWaitMs);
    process.start(program, args);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("timed out; ");
    } else {
        result.finished = process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart;
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.err += QString::fromUtf8(process.readAllStandardError()).trimmed();
    return result;
}

inline Client playerctl(QStringList args)
{
    args.prepend(QStringLiteral("--player=quenlo"));
    return run(QStringLiteral("playerctl"), args);
}

// One method call with gdbus on the player's object.
inline Client gdbusCall(const QString &busName, const QString &method, const QStringList &args = {})
{
    QStringList all = {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), busName,
                       QStringLiteral("--object-path"), QStringLiteral("/org/mpris/MediaPlayer2"),
                       QStringLiteral("--method"), method};
    return run(QStringLiteral("gdbus"), all + args);
}

// A property as gdbus prints it, e.g. "(<'Quenlo'>,)".
inline Client gdbusGet(const QString &busName, const QString &interface, const QString &property)
{
    return gdbusCall(busName, QStringLiteral("org.freedesktop.DBus.Properties.Get"), {interface, property});
}

// Every PropertiesChanged and Seeked the player's object sends, seen from a connection of its own.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    struct Changed
    {
        QString interface;
        QVariantMap values;
    };

    SignalLog() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("signal-log")))
    {
        EXPECT_TRUE(bus_.isConnected());
        EXPECT_TRUE(bus_.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                 QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                                 this, SLOT(propertiesChanged(QDBusMessage))));
        EXPECT_TRUE(bus_.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                 QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seeked"), this,
                                 SLOT(seeked(QDBusMessage))));
        // A round trip to the bus, so both match rules are in place before the test acts.
        bus_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    }
    ~SignalLog() override { QDBusConnection::disconnectFromBus(QStringLiteral("signal-log")); }

    std::vector<Changed> changes;
    std::vector<qlonglong> seeks;
    // Both kinds, in the order they came: "changed" or "seeked".
    QStringList order;

    void clear()
    {
        changes.clear();
        seeks.clear();
        order.clear();
    }
    // The keys of every PropertiesChanged so far, in order, each set joined by ",".
    QStringList changedKeys() const
    {
        QStringList all;
        for (const Changed &c : changes)
            all << QStringList(c.values.keys()).join(QLatin1Char(','));
        return all;
    }

private Q_SLOTS:
    void propertiesChanged(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() != 3)
            return;
        Changed change{args[0].toString(), {}};
        const QDBusArgument map = args[1].value<QDBusArgument>();
        map >> change.values;
        // Values that are themselves maps (the metadata) arrive as raw arguments: unpack them too.
        for (auto it = change.values.begin(); it != change.values.end(); ++it) {
            if (it->canConvert<QDBusArgument>()) {
                QVariantMap inner;
                it->value<QDBusArgument>() >> inner;
                *it = inner;
            }
        }
        changes.push_back(change);
        order << QStringLiteral("changed");
    }
    void seeked(const QDBusMessage &message)
    {
        if (!message.arguments().isEmpty())
            seeks.push_back(message.arguments().first().toLongLong());
        order << QStringLiteral("seeked");
    }

private:
    QDBusConnection bus_;
};

} // namespace mpristest
