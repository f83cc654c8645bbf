#pragma once
// What the desktop side needs of the main window: the same procedures the menus, the drop and the
// Exit command run, and a way to bring the window to the front.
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
    // A dialog, a menu or a long operation is running: what comes from outside waits for its end
    // rather than changing the playlist under it.
    virtual bool Busy() const = 0;
    // Of those, one that waits for the user (a dialog, a menu, a walk's progress box): an end
    // signal does not wait for it. The others (a walk before its box shows, the playlist's slide)
    // end by themselves within a moment.
    virtual bool AwaitsUser() const = 0;
};
