#pragma once
// What the options dialog reads and writes of the player: the options record, the caption, and the
// song of the selected playlist row for the caption preview. The window's dialogs (PlayerDialogs)
// implement it with the controller's record; the dialog never sees the window or the playlist.
#include "player/settings/PlayerOptions.h"

#include <QString>

#include <optional>

// The two texts of a playlist row that the caption shows.
struct CaptionSong
{
    QString title;
    QString artist;
};

class OptionsHost
{
public:
    virtual ~OptionsHost() = default;

    // The options as the player keeps them, and the options to keep: the player tells each part of
    // it what changed and stores what the user's store keeps.
    virtual PlayerOptions options() const = 0;
    virtual void setOptions(const PlayerOptions &options) = 0;

    // sFormTitle = text, and the window caption shows it.
    virtual void setFormTitleAndCaption(const QString &text) = 0;

    // The song at the position that the selected row's "Number" names; nothing when no row is
    // selected (or the number names no row).
    virtual std::optional<CaptionSong> selectedSong() const = 0;
};
