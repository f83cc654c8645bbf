#include "player/shell/controller/Lifecycle.h"

#include "player/playback/MediaEngine.h"
#include "player/shell/controller/Guarded.h"
#include "player/shell/controller/InstallFolder.h"

#include <QFile>
#include <QFileInfo>

namespace lifecycle {
namespace {

// Shut-down must reach its end whatever one step does; a failure is told, never fatal. False when
// the step failed.
bool tryStep(LifecycleSteps &steps, const std::function<common::Outcome<>()> &step) noexcept
{
    bool done = false;
    runGuarded(
        [&] {
            const common::Outcome<> outcome = step();
            done = bool(outcome);
            if (!done)
                steps.showMessage(outcome.message());
        },
        [&steps](const QString &text) { steps.showMessage(text); });
    return done;
}

// Deleting is only ever the user's wish to start afresh next time, so a file that is already gone
// is fine; one that stays is told.
common::Outcome<> removeIfPresent(const QString &path)
{
    if (!QFileInfo::exists(path))
        return common::Done;
    QFile file(path);
    if (!file.remove())
        return common::Failure{QStringLiteral("Could not delete %1: %2").arg(path, file.errorString())};
    return common::Done;
}

} // namespace

void loadSettingsAndSkin(LifecycleSteps &steps)
{
    for (common::Outcome<> (LifecycleSteps::*step)() :
         {&LifecycleSteps::LoadINIFile, &LifecycleSteps::LoadImages, &LifecycleSteps::SetPictures}) {
        if (const common::Outcome<> done = (steps.*step)(); !done)
            steps.showMessage(done.message());
    }
}

common::Outcome<> startup(MediaEngine &engine, PlayerState &state, LifecycleSteps &steps)
{
    engine.setMediaVolume(0);

    state.bStoppedByUser = true;
    state.PlaylistFontColor = -1;
    state.OtherFontColor = -1;

    const common::Outcome<QString> folder =
        steps.RegistryQuery(QString::fromLatin1(kPathValue), QString::fromLatin1(kPathPrompt));
    if (!folder)
        return common::Failure{folder.message()};
    state.sAppPath = install::withFinalSeparator(*folder);
    state.sImagePath = install::imageFolder(state.sAppPath);

    loadSettingsAndSkin(steps);

    const QString playlist = install::startupPlaylist(state.sAppPath);
    if (QFileInfo::exists(playlist)) {
        // A playlist that cannot be read must not keep the player from opening.
        tryStep(steps, [&] { return steps.LoadPlaylist(playlist); });
    }
    return common::Done;
}

bool shutdown(const PlayerState &state, LifecycleSteps &steps) noexcept
{
    const bool playlistKept = tryStep(steps, [&] {
        const QString playlist = install::startupPlaylist(state.sAppPath);
        return state.options.savePlaylist ? steps.SavePlaylist(playlist) : removeIfPresent(playlist);
    });
    const bool settingsKept = tryStep(steps, [&] {
        if (!state.options.saveSettings)
            return removeIfPresent(install::settingsFile(state.sImagePath));
        return steps.SaveINIFile();
    });
    return playlistKept && settingsKept;
}

} // namespace lifecycle
