#pragma once
// How songs are played, kept in the user's store as "Prefer ID3v2 tags" is (not in skin.ini, so
// that settings files read the same in every version): numbers under "SoftWare\Quenlo".
#include "player/settings/RegistryStore.h"

#include <QString>

// "Gapless playback": 1 on, 0 off. On unless a 0 is stored: songs follow each other without a gap
// from the first start on.
inline const QString kGaplessValue = QStringLiteral("GaplessPlayback");
bool ReadGapless(const RegistryStore &store);
// A store that cannot be written keeps its old value, silently (the option then reads as before at
// the next start).
void WriteGapless(const RegistryStore &store, bool on);

// "ReplayGain": 0 off, 1 by the track's gain, 2 by the album's. Off unless 1 or 2 is stored.
inline const QString kReplayGainValue = QStringLiteral("ReplayGain");
int ReadReplayGain(const RegistryStore &store);
void WriteReplayGain(const RegistryStore &store, int mode);
