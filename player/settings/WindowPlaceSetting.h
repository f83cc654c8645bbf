#pragma once
// The window's width and its place on the screen as the user left them, kept in the user's store
// beside the playlist's height: the width in twips, the place as the top-left corner in the
// screen's pixels, under "SoftWare\Quenlo".
#include "player/settings/RegistryStore.h"

#include <QPoint>
#include <QString>

#include <optional>

inline const QString kWindowWidthValue = QStringLiteral("WindowWidth");
inline const QString kWindowLeftValue = QStringLiteral("WindowLeft");
inline const QString kWindowTopValue = QStringLiteral("WindowTop");

// The stored width, or `layoutWidth` when nothing is stored, or anything but a number from
// `layoutWidth` to `largest`.
int ReadWindowWidth(const RegistryStore &store, int layoutWidth, int largest);
void WriteWindowWidth(const RegistryStore &store, int twips);

// The stored place, or nothing when either number is missing or is no number (the window then
// opens in the middle of the screen). Whether it lies on a screen is the window's to judge.
std::optional<QPoint> ReadWindowPlace(const RegistryStore &store);
void WriteWindowPlace(const RegistryStore &store, QPoint topLeft);
