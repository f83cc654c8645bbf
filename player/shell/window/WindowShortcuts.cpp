// The shortcuts belong to the main window alone, so they are silent while a dialog of the player
// (or any other window) is active; within the window the focus widget gets the key first when it
// wants it (the list's arrows and Delete).
#include "player/shell/window/WindowShortcuts.h"

#include "player/desktop/PlayerKeys.h"
#include "player/playback/MediaEngine.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/shell/controller/PlayerController.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <utility>

void AddWindowShortcuts(QWidget &window, PlayerController &player)
{
    for (const KeyBinding &binding : player_keys::Bindings()) {
        auto *shortcut = new QShortcut(QKeySequence(binding.key), &window);
        shortcut->setContext(Qt::WindowShortcut);
        // A held key is one press: a held Space must not stutter between play and pause.
        shortcut->setAutoRepeat(false);
        const KeyRequest request = binding.request;
        QObject::connect(shortcut, &QShortcut::activated, &player, [&player, request] {
            player.runCommand(player_keys::CommandFor(request, player.engine().MediaState()));
        });
    }
}

void AddJumpShortcuts(QWidget &window, PlaylistView &list)
{
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_J), QKeyCombination(Qt::ControlModifier, Qt::Key_F)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), &window);
        shortcut->setContext(Qt::WindowShortcut); // silent while a dialog, the jump dialog too, is active
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, &list, [&list] { list.JumpToSong(); });
    }
}

void AddSeekShortcuts(QWidget &window, PlayerController &player)
{
    constexpr double kStepSeconds = 5.0;
    for (const auto &[key, step] : {std::pair{QKeyCombination(Qt::ControlModifier, Qt::Key_Left), -kStepSeconds},
                                    std::pair{QKeyCombination(Qt::ControlModifier, Qt::Key_Right), kStepSeconds}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), &window);
        shortcut->setContext(Qt::WindowShortcut);
        // Unlike the toggles, a held key goes on seeking: each repeat is one more step.
        QObject::connect(shortcut, &QShortcut::activated, &player, [&player, step] { player.SeekBy(step); });
    }
}

namespace {

void AddDialogShortcut(QWidget &window, Qt::Key key, QAction &item)
{
    auto *shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, key)), &window);
    shortcut->setContext(Qt::WindowShortcut); // silent while the dialog itself is active
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, &item, [&item] { item.trigger(); });
}

} // namespace

void AddOptionsShortcut(QWidget &window, QAction &options)
{
    AddDialogShortcut(window, Qt::Key_P, options);
}

void AddEqualizerShortcut(QWidget &window, QAction &equalizer)
{
    AddDialogShortcut(window, Qt::Key_E, equalizer);
}

void AddOpenUrlShortcut(QWidget &window, QAction &openUrl)
{
    AddDialogShortcut(window, Qt::Key_U, openUrl);
}
