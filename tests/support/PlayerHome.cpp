/*
 * Builds a complete user for the player under one temporary folder, in steps that depend on each
 * other. make() checks the player binary, creates the folders, runs the skin's install script into
 * a prefix, then builds env and runs the registration tool in it. The first step that fails writes
 * its reason and ends the sequence, so installFolder and env are ready for use after make() has
 * returned true. desktopSession() derives its environment from env and therefore needs make()
 * first.
 */
#include "tests/support/PlayerHome.h"

#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace fixtures {

QString PlayerHome::program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quenlo");
}

QString PlayerHome::registerTool()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quenlo-register");
}

bool PlayerHome::make(QString *why)
{
    if (!root_.isValid()) {
        *why = QStringLiteral("no temporary folder: ") + root_.errorString();
        return false;
    }
    // Checked before any folder is made or process run, so an incomplete build is reported by name
    // and not as a later failure.
    if (!QFileInfo(program()).isExecutable()) {
        *why = program() + QStringLiteral(" is not built");
        return false;
    }
    for (const char *sub : {"home", "config", "run"})
        if (!QDir().mkpath(filePath(QString::fromLatin1(sub)))) {
            *why = QStringLiteral("cannot make ") + filePath(QString::fromLatin1(sub));
            return false;
        }
    // mkpath() leaves the mode to the umask, so the owner-only mode is set in a step of its own.
    if (!QFile::setPermissions(filePath(QStringLiteral("run")),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *why = QStringLiteral("cannot make the runtime folder private");
        return false;
    }
    const QString prefix = filePath(QStringLiteral("prefix"));
    // The path climbs out of the test program's folder to the skin folder beside it, so it depends
    // on the layout of the build tree.
    const QString script = QCoreApplication::applicationDirPath() + QStringLiteral("/../skin/cmake_install.cmake");
    QByteArray said;
    if (!run(QStandardPaths::findExecutable(QStringLiteral("cmake")),
             {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"), script}, &said)) {
        *why = QStringLiteral("the skin's install failed: ") + QString::fromLocal8Bit(said);
        return false;
    }
    installFolder = prefix + QStringLiteral("/share/quenlo");
    // A script that exits with success may still have installed elsewhere or nothing, so one known
    // file is looked for before the folder is registered.
    if (!QFileInfo(installFolder + QStringLiteral("/images/skin.ini")).isFile()) {
        *why = QStringLiteral("the skin's install left no images/skin.ini in ") + installFolder;
        return false;
    }
    env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DESTDIR"));
    env.insert(QStringLiteral("HOME"), filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(registerTool(), {installFolder});
    // waitForFinished() is also false when the tool could not be started, so this one test covers
    // a missing tool, a timeout, a crash and a non-zero exit.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *why = QStringLiteral("the registration failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
        return false;
    }
    return true;
}

QProcessEnvironment PlayerHome::desktopSession(const QString &display, const QString &busAddress) const
{
    // Works on a copy: env keeps the offscreen platform for other processes of the same test.
    QProcessEnvironment session = env;
    session.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    session.insert(QStringLiteral("DISPLAY"), display);
    session.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return session;
}

} // namespace fixtures
