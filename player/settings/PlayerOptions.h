#pragma once
// The options the user sets in the options dialog, in one record that the controller keeps. The
// first five are kept in the settings file (SettingsFile.h, its lines 7 to 10 and 15); the others
// in the user's store, each as a value of its own under the name saved stores use
// (PreferId3v2Setting.h, MoreFormatsSetting.h, PlaybackSettings.h), so that they still load.
#include "player/settings/RegistryStore.h"

#include <QString>

struct PlayerOptions
{
    bool saveSettings = false;  // the settings file is written on the way out
    bool savePlaylist = false;  // the playlist is kept for the next start
    bool scrollTitle = false;   // the caption scrolls
    bool confirmDelete = false; // ask before a song is removed from the list
    QString playerName;         // the caption's first part

    bool preferId3v2 = true;  // "Prefer ID3v2 tags"
    bool moreFormats = true;  // "Play FLAC, Ogg, Opus and M4A files"
    bool gapless = true;      // "Gapless playback"
    int replayGain = 0;       // "ReplayGain": 0 off, 1 by the track's gain, 2 by the album's

    bool operator==(const PlayerOptions &) const = default;
};

// `options` with the values the user's store keeps read from `store`; the settings file's as given.
PlayerOptions WithStoredOptions(PlayerOptions options, const RegistryStore &store);

// Writes each of the store's options that differs between `before` and `after`, and nothing else:
// an option left alone is not written again.
void StoreChangedOptions(const RegistryStore &store, const PlayerOptions &before, const PlayerOptions &after);
