#include "player/desktop/PlayerKeys.h"
#include "player/common/PlayStates.h"

#include <array>

namespace {

const std::array<KeyBinding, 15> kBindings{{
    {QKeyCombination(Qt::Key_Z), KeyRequest::Previous},
    {QKeyCombination(Qt::Key_X), KeyRequest::Play},
    {QKeyCombination(Qt::Key_C), KeyRequest::Pause},
    {QKeyCombination(Qt::Key_V), KeyRequest::Stop},
    {QKeyCombination(Qt::Key_B), KeyRequest::Next},
    {QKeyCombination(Qt::Key_Space), KeyRequest::PlayPause},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_O), KeyRequest::Open},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_S), KeyRequest::Save},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Q), KeyRequest::Exit},
    // Most keyboards have one play/pause key, and X11 reports it as "play": it toggles, as the
    // desktops' own media key handling does.
    {QKeyCombination(Qt::Key_MediaPlay), KeyRequest::PlayPause},
    {QKeyCombination(Qt::Key_MediaTogglePlayPause), KeyRequest::PlayPause},
    {QKeyCombination(Qt::Key_MediaPause), KeyRequest::PauseIfPlaying},
    {QKeyCombination(Qt::Key_MediaStop), KeyRequest::Stop},
    {QKeyCombination(Qt::Key_MediaNext), KeyRequest::Next},
    {QKeyCombination(Qt::Key_MediaPrevious), KeyRequest::Previous},
}};

} // namespace

namespace player_keys {

std::span<const KeyBinding> Bindings()
{
    return kBindings;
}

WindowCommand CommandFor(KeyRequest request, int mediaState)
{
    const bool playing = mediaState == PlayStates::Playing;
    switch (request) {
    case KeyRequest::Previous: return WindowCommand::Previous;
    case KeyRequest::Play: return WindowCommand::Play;
    case KeyRequest::Pause: return WindowCommand::Pause;
    case KeyRequest::Stop: return WindowCommand::Stop;
    case KeyRequest::Next: return WindowCommand::Next;
    case KeyRequest::PlayPause:
        // The Pause button pauses a playing song and resumes a paused one. From a stop it would
        // play the open song while leaving the player "stopped by the user", so the end of that
        // song would not move on: a stopped player starts the way the Play button starts it.
        return playing || mediaState == PlayStates::Paused ? WindowCommand::Pause : WindowCommand::Play;
    case KeyRequest::PauseIfPlaying:
        // A pause key never starts anything: the Pause button would resume a paused song.
        return playing ? WindowCommand::Pause : WindowCommand::None;
    case KeyRequest::Open: return WindowCommand::Open;
    case KeyRequest::Save: return WindowCommand::Save;
    case KeyRequest::Exit: return WindowCommand::Exit;
    }
    return WindowCommand::None;
}

} // namespace player_keys
