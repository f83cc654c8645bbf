#pragma once
// "Play FLAC, Ogg, Opus and M4A files" is kept in the user's store as "Prefer ID3v2 tags" is, not in
// skin.ini, so that settings files read the same in every version: a number under
// "SoftWare\Quenlo", 1 on, 0 off.
#include "player/settings/RegistryStore.h"

#include <QString>

inline const QString kMoreFormatsValue = QStringLiteral("PlayMoreFormats");

// The stored option: on when nothing is stored (or anything but a number), so a collection's FLAC,
// Ogg, Opus and M4A songs are taken from the first start; a stored 0 turns it off.
bool ReadMoreFormats(const RegistryStore &store);

// Stores the option. A store that cannot be written keeps its old value, silently (the option then
// reads as before at the next start).
void WriteMoreFormats(const RegistryStore &store, bool on);
