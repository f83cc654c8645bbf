#pragma once
// The window's keyboard: one shortcut per key of the key table, each running the command that the
// matching button or menu item runs, so a key does exactly what its button does.
class PlayerController;
class PlaylistView;
class QAction;
class QWidget;

void AddWindowShortcuts(QWidget &window, PlayerController &player);
// J and Ctrl+F: the playlist's "Jump to Song" dialog.
void AddJumpShortcuts(QWidget &window, PlaylistView &list);
// Ctrl+Left and Ctrl+Right: 5 s back and forward in the song.
void AddSeekShortcuts(QWidget &window, PlayerController &player);
// Ctrl+P: the options dialog, as its item in the window menu opens it.
void AddOptionsShortcut(QWidget &window, QAction &options);
// Ctrl+E: the equalizer, as its item in the window menu opens it.
void AddEqualizerShortcut(QWidget &window, QAction &equalizer);
// Ctrl+U: the playlist menu's "Open URL...".
void AddOpenUrlShortcut(QWidget &window, QAction &openUrl);
