#pragma once
// Where the player's files live, from the install folder stored for the user. Folders are kept and
// compared as text, never normalised: only a final "/" counts as the separator, so "/music" becomes
// "/music/", "/music/" stays as it is, "/music\" (a backslash is an ordinary character here) gets a
// "/" after it, and an empty answer becomes the root "/".
#include <QString>

namespace install {

QString withFinalSeparator(const QString &folder);

// The skin folder: the install folder followed by "images/".
QString imageFolder(const QString &appPath);
// The playlist that carries over from run to run, in the install folder itself.
QString startupPlaylist(const QString &appPath);
// The settings file, in the skin folder.
QString settingsFile(const QString &imagePath);

} // namespace install
