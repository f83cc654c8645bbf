#pragma once
// Tests that run the window in a second copy of the test program (on another window system) and
// drive it from outside: the child's lines on standard output, and the child process itself.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <cstdio>
#include <optional>

namespace child_process {

// What the driving test reads from the window's standard output: one line per event.
inline void report(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

inline QString programPath(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// A process of the test, ended when the test ends.
class Child
{
public:
    ~Child() { end(); }

    void end()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            // Generous: an X server killed before its own clean-up leaves a stale lock behind, and
            // servers starting beside it then race to take over that display number.
            if (!process.waitForFinished(30000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    // Waits until the standard output holds a line that matches; returns its captures.
    QRegularExpressionMatch waitForLine(const QRegularExpression &pattern, int ms = 60000)
    {
        QRegularExpressionMatch match;
        const QDeadlineTimer deadline(ms);
        while (true) {
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
            match = pattern.match(QString::fromUtf8(out));
            if (match.hasMatch() || deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return match;
            process.waitForReadyRead(100);
        }
    }

    // Waits until the standard error holds `text`.
    bool waitForError(const QRegularExpression &pattern, int ms = 30000)
    {
        const QDeadlineTimer deadline(ms);
        while (true) {
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
            if (pattern.match(QString::fromUtf8(err)).hasMatch())
                return true;
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
        }
    }

    bool finish()
    {
        const bool done = process.waitForFinished(60000);
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;
    QByteArray out;
    QByteArray err;
};

// An X server of the test's own (Xvfb), on a display number it picks itself and writes to the
// descriptor it is given, here its standard output.
struct XServer
{
    // False, with the server's words, when it does not start. A display number it reports is used
    // only once a client has really connected to it: servers of parallel tests come and go on the
    // same numbers, and one ending or left stale can spoil the number a new one just took. Such a
    // server is ended and another started.
    bool start(QString *why, const QString &screen = QStringLiteral("640x640x24"))
    {
        constexpr int kAttempts = 5;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (attempt > 0)
                server.end();
            server.out.clear();
            server.err.clear();
            // -noreset: a client's leaving (the check below, a tool's call) does not reset the
            // server under a client that is just connecting.
            server.process.start(programPath("Xvfb"),
                                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                  QStringLiteral("-noreset")});
            const auto number = server.waitForLine(QRegularExpression(QStringLiteral("^(\\d+)\\n")), 60000);
            if (!number.hasMatch()) {
                *why = QString::fromUtf8(server.err);
                return false;
            }
            display = QLatin1Char(':') + number.captured(1);
            if (answers(screen))
                return true;
            *why = QStringLiteral("no client could use display %1: %2").arg(display, QString::fromUtf8(server.err));
        }
        return false;
    }

    // True when a client connects to this display and finds the screen this server was given.
    bool answers(const QString &screen) const
    {
        QProcess p;
        p.start(programPath("xdpyinfo"), {QStringLiteral("-display"), display});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished(5000);
            return false;
        }
        const QString size = screen.section(QLatin1Char('x'), 0, 1);
        return QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("dimensions:    ") + size + QStringLiteral(" pixels"));
    }

    // xdotool on this server: moves and presses its one pointer as a user's mouse would.
    bool xdotool(const QStringList &args, QByteArray *output = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.start(programPath("xdotool"), args);
        const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = p.readAllStandardOutput();
        return ok;
    }

    // Where the X server has the top-level window of process `pid` now, as the screen shows it
    // (a window manager's move included, which the window itself hears of only at its end).
    std::optional<QPoint> windowPosition(qint64 pid) const
    {
        const std::optional<QRect> geometry = windowGeometry(pid);
        return geometry ? std::optional<QPoint>(geometry->topLeft()) : std::nullopt;
    }

    bool moveTo(int x, int y) const
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    }

    // Openbox on this server, with a home of its own (`home`, a folder the test owns); true once it
    // manages the screen (it has set the root window's _NET_SUPPORTING_WM_CHECK).
    bool startWindowManager(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        manager.process.setProcessEnvironment(env);
        manager.process.start(programPath("openbox"), {QStringLiteral("--sm-disable")});
        // A fraction of a second on a quiet machine; one busy with parallel builds and sanitized
        // tests once kept it from the screen past the half minute this allowed before.
        constexpr int kManagerPatienceMs = 120000;
        if (!manager.process.waitForStarted(kManagerPatienceMs))
            return false;
        const QDeadlineTimer deadline(kManagerPatienceMs);
        while (!deadline.hasExpired() && manager.process.state() == QProcess::Running) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(programPath("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (p.waitForFinished(30000) && p.readAllStandardOutput().contains("window id"))
                return true;
            QThread::msleep(100);
        }
        manager.err += manager.process.readAllStandardError();
        report(QStringLiteral("openbox did not take the screen (%1): %2")
                   .arg(manager.process.state() == QProcess::Running ? QStringLiteral("still running")
                                                                      : QStringLiteral("ended"),
                        QString::fromLocal8Bit(manager.err)));
        return false;
    }

    // The geometry of the top-level window of process `pid` as the X server has it: x, y, width, height.
    std::optional<QRect> windowGeometry(qint64 pid) const
    {
        QByteArray id;
        if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(pid)},
                     &id))
            return std::nullopt;
        QByteArray out;
        if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                      QString::fromLatin1(id.split('\n').first())},
                     &out))
            return std::nullopt;
        int v[4];
        const char *names[] = {"X", "Y", "WIDTH", "HEIGHT"};
        for (int i = 0; i < 4; ++i) {
            const auto m = QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(names[i])),
                                              QRegularExpression::MultilineOption)
                               .match(QString::fromUtf8(out));
            if (!m.hasMatch())
                return std::nullopt;
            v[i] = m.captured(1).toInt();
        }
        return QRect(v[0], v[1], v[2], v[3]);
    }

    Child server;
    Child manager; // the window manager, when one was started (it ends before the server)
    QString display;
};

} // namespace child_process
