#include "player/shell/app/Lifecycle.h"

#include "player/playback/MediaEngine.h"
#include "player/shell/controller/Guarded.h"
#include "player/shell/app/InstallFolder.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <stdexcept>

namespace lifecycle {
namespace {

// Shut-down must reach its end whatever one step does; a failure is told, never fatal.
void tryStep(LifecycleSteps &steps, const std::function<void()> &step) noexcept
{
    runGuarded(step, [&steps](const QString &text) { steps.showMessage(text); });
}

// Deleting is only ever the user's wish to start afresh next time, so a file that is already gone
// is fine; one that stays is told.
void removeIfPresent(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.remove())
        throw std::runtime_error(QStringLiteral("Could not delete %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

} // namespace

void startup(MediaEngine &engine, PlayerState &state, LifecycleSteps &steps)
{
    engine.setMediaOption1017(false);
    engine.setMediaOption1018(true);
    engine.setMediaOption1107(true);
    engine.setMediaVolume(0);

    state.bStoppedByUser = true;
    state.CurrentSong = 1;
    state.PlaylistFontColor = -1;
    state.OtherFontColor = -1;

    state.sAppPath = install::withFinalSeparator(
        steps.RegistryQuery(QString::fromLatin1(kPathValue), QString::fromLatin1(kPathPrompt)));
    state.sImagePath = install::imageFolder(state.sAppPath);

    steps.LoadINIFile();
    steps.LoadImages();
    steps.SetPictures();

    const QString playlist = install::startupPlaylist(state.sAppPath);
    if (QFileInfo::exists(playlist)) {
        // A playlist that cannot be read must not keep the player from opening.
        tryStep(steps, [&] { steps.LoadPlaylist(playlist); });
    }
}

void shutdown(const PlayerState &state, LifecycleSteps &steps) noexcept
{
    tryStep(steps, [&] {
        const QString playlist = install::startupPlaylist(state.sAppPath);
        if (state.bSavePlaylist)
            steps.SavePlaylist(playlist);
        else
            removeIfPresent(playlist);
    });
    tryStep(steps, [&] {
        if (state.bSaveSettings)
            steps.SaveINIFile();
        else
            removeIfPresent(install::settingsFile(state.sImagePath));
    });
    tryStep(steps, [&] { steps.ReleaseSongInfo(); });
}

} // namespace lifecycle
