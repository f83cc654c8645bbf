#pragma once
// The height the user gave the playlist panel by dragging the window's bottom edge, kept in the
// user's store beside the other per-user options: a number of twips under "SoftWare\Quenlo".
#include "player/settings/RegistryStore.h"

#include <QString>

inline const QString kPlaylistHeightValue = QStringLiteral("PlaylistHeight");

// The stored height, or `layoutHeight` when nothing is stored, or anything but a number from
// `layoutHeight` to `largest` (a value from elsewhere never makes the window smaller than its layout
// or larger than any screen).
int ReadPlaylistHeight(const RegistryStore &store, int layoutHeight, int largest);

// Stores the height. A store that cannot be written keeps its old value, silently.
void WritePlaylistHeight(const RegistryStore &store, int twips);
