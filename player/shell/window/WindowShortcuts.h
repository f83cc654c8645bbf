#pragma once
// The window's keyboard: one shortcut per key of the key table, each running the command that the
// matching button or menu item runs, so a key does exactly what its button does.
class PlayerController;
class QWidget;

void AddWindowShortcuts(QWidget &window, PlayerController &player);
