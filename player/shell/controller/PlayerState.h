#pragma once
// The player state record: one per run, owned by the controller. `options` is what the options
// dialog, the settings file and the user's store read and write; the drag fields live in
// DragTracker.
#include "player/settings/PlayerOptions.h"

#include <QString>
#include <cstdint>

struct PlayerState
{
    PlayerOptions options;
    QString sFormTitle;

    bool bStoppedByUser = true;
    QString sAppPath;   // the install folder, always ending in "/"
    QString sImagePath; // the skin folder, sAppPath + "images/"
    std::int32_t PlaylistFontColor = -1;
    std::int32_t OtherFontColor = -1;
};
