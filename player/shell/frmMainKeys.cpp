// The window's keyboard: one shortcut per key of the key table, each running the command that the
// matching button or menu item runs. The shortcuts belong to the main window alone, so they are
// silent while a dialog of the player (or any other window) is active; within the window the focus
// widget gets the key first when it wants it (the list's arrows and Delete).
#include "player/shell/frmMain.h"

#include "player/playback/MediaEngine.h"

#include <QKeySequence>
#include <QShortcut>

void frmMain::connectKeys()
{
    for (const KeyBinding &binding : player_keys::Bindings()) {
        auto *shortcut = new QShortcut(QKeySequence(binding.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // A held key is one press: a held Space must not stutter between play and pause.
        shortcut->setAutoRepeat(false);
        const KeyRequest request = binding.request;
        connect(shortcut, &QShortcut::activated, this,
                [this, request] { runCommand(player_keys::CommandFor(request, services_.engine.MediaState())); });
    }
}

void frmMain::runCommand(WindowCommand command)
{
    switch (command) {
    case WindowCommand::None: return;
    case WindowCommand::Previous: guarded([&] { transport_.imgPrev_Click(); }); return;
    case WindowCommand::Play: guarded([&] { transport_.imgPlay_Click(); }); return;
    case WindowCommand::Pause: guarded([&] { transport_.imgPause_Click(); }); return;
    case WindowCommand::Stop: guarded([&] { transport_.imgStop_Click(); }); return;
    case WindowCommand::Next: guarded([&] { transport_.imgNext_Click(); }); return;
    case WindowCommand::Open: guarded([&] { playlist_.OpenCommand(); }); return;
    case WindowCommand::Save: guarded([&] { playlist_.SaveCommand(); }); return;
    case WindowCommand::Exit: close(); return;
    }
}
