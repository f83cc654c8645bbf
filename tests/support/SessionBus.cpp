#include "tests/support/SessionBus.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace fixtures {

namespace {
constexpr int kPatience = 60000; // a busy machine; only a daemon that never comes up runs into it
}

SessionBus::~SessionBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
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
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(kPatience)) {
        *why = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return false;
    }
    QByteArray printed;
    const QDeadlineTimer deadline(kPatience);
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

} // namespace fixtures
