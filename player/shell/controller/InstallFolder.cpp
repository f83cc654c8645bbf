/*
 * Builds paths by joining text; withFinalSeparator supplies the slash the other functions rely on.
 */
#include "player/shell/controller/InstallFolder.h"

namespace install {

QString withFinalSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString imageFolder(const QString &appPath)
{
    return appPath + QStringLiteral("images/");
}

QString startupPlaylist(const QString &appPath)
{
    return appPath + QStringLiteral("playlist.mpl");
}

// Expects the final slash: "/music/images/" gives "/music/images/skin.ini".
QString settingsFile(const QString &imagePath)
{
    return imagePath + QStringLiteral("skin.ini");
}

} // namespace install
