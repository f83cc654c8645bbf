/*
 * Moves the four store-kept options between a PlayerOptions record and the registry store. Loading
 * overwrites those fields in a copy of the record; saving compares two records field by field.
 */
#include "player/settings/PlayerOptions.h"

#include "player/settings/MoreFormatsSetting.h"
#include "player/settings/PlaybackSettings.h"
#include "player/settings/PreferId3v2Setting.h"

PlayerOptions WithStoredOptions(PlayerOptions options, const RegistryStore &store)
{
    options.preferId3v2 = ReadPreferID3v2(store);
    options.moreFormats = ReadMoreFormats(store);
    options.gapless = ReadGapless(store);
    options.replayGain = ReadReplayGain(store);
    return options;
}

void StoreChangedOptions(const RegistryStore &store, const PlayerOptions &before, const PlayerOptions &after)
{
    // Even a write of an equal value takes the store's lock and reads its file, so comparing first
    // spares that.
    if (after.preferId3v2 != before.preferId3v2)
        WritePreferID3v2(store, after.preferId3v2);
    if (after.moreFormats != before.moreFormats)
        WriteMoreFormats(store, after.moreFormats);
    if (after.gapless != before.gapless)
        WriteGapless(store, after.gapless);
    if (after.replayGain != before.replayGain)
        WriteReplayGain(store, after.replayGain);
}
