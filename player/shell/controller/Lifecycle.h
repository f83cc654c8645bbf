#pragma once
// Start-up and shut-down of the player: which step runs when. The steps themselves belong to their
// subsystems; the controller hands them over through LifecycleSteps, so the order can be checked
// without a controller or a window.
#include "player/common/Outcome.h"
#include "player/shell/controller/PlayerState.h"

#include <QString>

class MediaEngine;

class LifecycleSteps
{
public:
    virtual ~LifecycleSteps() = default;

    // The stored value, or the user's answer to the prompt; a failure only when the lookup itself
    // went wrong.
    virtual common::Outcome<QString> RegistryQuery(const QString &valueName, const QString &prompt) = 0;
    // A failure is the message for the user; start-up and shut-down show it and go on.
    virtual common::Outcome<> LoadINIFile() = 0;
    virtual common::Outcome<> LoadImages() = 0;
    virtual common::Outcome<> SetPictures() = 0;
    virtual common::Outcome<> LoadPlaylist(const QString &path) = 0;
    virtual common::Outcome<> SavePlaylist(const QString &path) = 0;
    virtual common::Outcome<> SaveINIFile() = 0;
    // A modal message box titled "Quenlo" with an OK button.
    virtual void showMessage(const QString &text) = 0;
};

namespace lifecycle {

inline constexpr const char *kPathValue = "Path";
inline constexpr const char *kPathPrompt = "Enter the FULL path where Quenlo is installed";

// Runs when the window loads, before it is shown. A failed install-folder lookup ends it there and
// is the caller's to tell: without an install folder there is nothing to run. The settings and the
// skin show their failures as they happen and start-up goes on.
common::Outcome<> startup(MediaEngine &engine, PlayerState &state, LifecycleSteps &steps);

// The settings file, then the skin's pictures, then the pictures put up: as start-up and the
// Refresh button run them. Each failure is shown before the next step runs, and the next still runs.
void loadSettingsAndSkin(LifecycleSteps &steps);

// Runs when the window unloads. Never throws: a file that cannot be written or deleted is reported
// and the program still ends. False when the playlist or the settings are not as the options say
// they are left (a save or a delete failed): the program then ends with a failure.
[[nodiscard]] bool shutdown(const PlayerState &state, LifecycleSteps &steps) noexcept;

} // namespace lifecycle
