#pragma once
// The player's keyboard: which key runs which of the window's commands. Z, X, C, V and B are the
// transport buttons from left to right, as skinned players lay them out; Space and the media keys
// are what the desktop's keyboards bring. Each key runs a command the window already has (a button,
// the playlist's Open or Save, the Exit item), so every rule of that command holds for the key too.
#include <QKeyCombination>

#include <span>

// What the window runs for a key: one of its buttons or menu items.
enum class WindowCommand {
    None,
    Previous, // imgPrev
    Play,     // imgPlay
    Pause,    // imgPause
    Stop,     // imgStop
    Next,     // imgNext
    Open,     // Command1 "Open"
    Save,     // cmdSave "Save"
    Exit,     // mnuExit "E&xit"
};

// What a key asks for. Most keys name one command; the two toggles decide by the engine's state.
enum class KeyRequest {
    Previous,
    Play,
    Pause,
    Stop,
    Next,
    PlayPause,      // pause when playing, resume when paused, else play
    PauseIfPlaying, // pause when playing, else nothing
    Open,
    Save,
    Exit,
};

struct KeyBinding
{
    QKeyCombination key;
    KeyRequest request;
};

namespace player_keys {

// Every key of the window, in the order the README lists them.
std::span<const KeyBinding> Bindings();

// The command a request runs while the engine is in `mediaState` (one of PlayStates).
WindowCommand CommandFor(KeyRequest request, int mediaState);

} // namespace player_keys
