#pragma once
// The player state record: one per run, owned by the main window. The first six fields are the ones
// the options dialog and the settings file read and write; the drag fields live in DragTracker.
#include <QString>
#include <cstdint>

struct PlayerState
{
    bool bSaveSettings = false;
    bool bSavePlaylist = false;
    bool bScrollTitle = false;
    bool bConfirmDelete = false;
    QString sPlayerName;
    QString sFormTitle;

    bool bStoppedByUser = true;
    QString sAppPath;   // the install folder, always ending in "/"
    QString sImagePath; // the skin folder, sAppPath + "images/"
    std::int32_t PlaylistFontColor = -1;
    std::int32_t OtherFontColor = -1;
};
