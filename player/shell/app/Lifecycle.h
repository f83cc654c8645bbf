#pragma once
// Start-up and shut-down of the player: which step runs when. The steps themselves belong to their
// subsystems; the window hands them over through LifecycleSteps, so the order can be checked
// without a window.
#include "player/common/Outcome.h"
#include "player/shell/controller/PlayerState.h"

#include <QString>

class MediaEngine;

class LifecycleSteps
{
public:
    virtual ~LifecycleSteps() = default;

    // The stored value, or the user's answer to the prompt. Throws on unexpected failures only.
    virtual QString RegistryQuery(const QString &valueName, const QString &prompt) = 0;
    // These three report their own errors and return.
    virtual void LoadINIFile() = 0;
    virtual void LoadImages() = 0;
    virtual void SetPictures() = 0;
    // A failure is the message for the user; start-up and shut-down show it and go on.
    virtual common::Outcome<> LoadPlaylist(const QString &path) = 0;
    virtual common::Outcome<> SavePlaylist(const QString &path) = 0;
    // These report their own errors; anything they throw is shown and the shut-down goes on.
    virtual void SaveINIFile() = 0;
    virtual void ReleaseSongInfo() = 0;
    // A modal message box titled "Quenlo" with an OK button.
    virtual void showMessage(const QString &text) = 0;
};

namespace lifecycle {

inline constexpr const char *kPathValue = "Path";
inline constexpr const char *kPathPrompt = "Enter the FULL path where Quenlo is installed";

// Runs when the window loads, before it is shown. Errors of RegistryQuery pass to the caller:
// without an install folder there is nothing to run.
void startup(MediaEngine &engine, PlayerState &state, LifecycleSteps &steps);

// Runs when the window unloads. Never throws: a file that cannot be written or deleted is reported
// and the program still ends.
void shutdown(const PlayerState &state, LifecycleSteps &steps) noexcept;

} // namespace lifecycle
