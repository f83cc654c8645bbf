#pragma once
// "Prefer ID3v2 tags" is kept in the user's store beside the install folder, not in skin.ini, so
// that settings files read the same in every version: a number under "SoftWare\Quenlo", 1 on, 0 off.
#include "player/settings/RegistryStore.h"

#include <QString>

inline const QString kPreferId3v2Value = QStringLiteral("PreferID3v2");

// The stored option: on when nothing is stored (or anything but a number), since an MP3's ID3v1
// tag often holds what Latin-1 could not ("????", or UTF-8 bytes read as Latin-1) where its ID3v2
// tag has the right text; a stored 0 turns it off.
bool ReadPreferID3v2(const RegistryStore &store);

// Stores the option. A store that cannot be written keeps its old value, silently (the option then
// reads as before at the next start).
void WritePreferID3v2(const RegistryStore &store, bool on);
