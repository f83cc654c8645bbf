#pragma once
// The playlist's optional columns the user showed from the list's heading menu (album, length),
// kept in the user's store beside the other per-user options: a number under "SoftWare\Quenlo",
// one bit per column (1 album, 2 length), so settings files read the same in every version.
#include "player/settings/RegistryStore.h"

#include <QString>

inline const QString kPlaylistColumnsValue = QStringLiteral("PlaylistColumns");

// The stored columns; none when nothing is stored or anything but a number. Bits this version does
// not know are left out.
int ReadPlaylistColumns(const RegistryStore &store, int known);

// Stores them. A store that cannot be written keeps its old value, silently.
void WritePlaylistColumns(const RegistryStore &store, int shown);
