#pragma once
// What the desktop side needs of the player: the same procedures the menus, the drop and the Exit
// command run, and a way to bring the window to the front. The controller implements it
// (PlayerDesktopHost); they are run through the CommandDoor, which knows when the window can take
// them.
#include <QStringList>

class DesktopHost
{
public:
    virtual ~DesktopHost() = default;

    // Adds the paths in order, each as the menus and the drop add it (a song, a folder walk, a
    // playlist file as Open loads it); then, when `play`, plays the first song added.
    virtual void OpenPaths(const QStringList &paths, bool play) = 0;
    // Brings the window to the front (and out of the task bar).
    virtual void RaiseWindow() = 0;
    // The same shut-down as the Exit command, then the program ends.
    virtual void ExitPlayer() = 0;
    // An end signal came (before the door runs ExitPlayer, whatever the state): from now on nothing
    // may wait for a click, and what waits for one now closes.
    virtual void EndSignalled() = 0;
};
