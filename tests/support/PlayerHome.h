#pragma once
// A user of the test's own for the built player run as a real process: one temporary folder holding
// the user's home, configuration and runtime folders (the runtime one open to the user alone, as the
// system makes it), and an install folder with the default skin, put there by the skin folder's own
// install script and registered for that user as an install registers it, so the player starts
// skinned and asks nothing. The environment names them all; the player draws offscreen unless a
// test says otherwise.
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace fixtures {

class PlayerHome
{
public:
    // Makes the folders, installs and registers the skin; false, with why, when a step fails.
    bool make(QString *why);

    // A path under the temporary folder ("home", "config", "run", or what the test makes there).
    QString filePath(const QString &name) const { return root_.filePath(name); }

    // The built player and its registration tool, beside the test program.
    static QString program();
    static QString registerTool();

    // The registered install folder: it holds images/skin.ini, and the player keeps its playlist there.
    QString installFolder;
    // HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR of this user, QT_QPA_PLATFORM=offscreen, no DESTDIR.
    QProcessEnvironment env;

    // `env` as in a desktop session: the player on the X server `display`, with the session bus at
    // `busAddress`.
    QProcessEnvironment desktopSession(const QString &display, const QString &busAddress) const;

private:
    QTemporaryDir root_;
};

} // namespace fixtures
