#pragma once
// The settings file "skin.ini" in the skin folder: fifteen lines, each the value's text followed by
// " //" and a fixed label. Both procedures return a failure as the message for the user and never
// raise.
#include "player/common/Outcome.h"
#include "player/settings/SettingsHost.h"

#include <QString>

// The file name inside the skin folder.
inline const QString kSettingsFileName = QStringLiteral("skin.ini");

// Reads sImagePath + "skin.ini" when it exists and applies it to the host, block of fifteen lines
// after block, each line as soon as it is read. A bad line stops the reading with the failure
// "<description> in LoadINIFile"; the lines before it stay applied. No file: nothing changes.
common::Outcome<> LoadINIFile(SettingsHost &host, const QString &sImagePath);

// Writes the host's settings to sImagePath + "skin.ini", replacing the file only once the new one is
// complete. On failure the old file is kept and the failure is "<description> in SaveINIFile".
common::Outcome<> SaveINIFile(SettingsHost &host, const QString &sImagePath);
