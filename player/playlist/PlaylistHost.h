#pragma once
// What the playlist needs of the player: the transport's two procedures, an option, the common
// dialogs and message boxes, and the pop-up menu. The controller implements it, the dialogs and the
// menu through its view (PlaylistDialogs.h has the stock dialogs); the playlist never sees a window,
// and tests give it a fake.
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// A long folder walk or playlist load reports to one of these as it goes.
class PlaylistProgress
{
public:
    virtual ~PlaylistProgress() = default;
    // Called on the playlist's thread as each row comes in, and a few times a second while none
    // does; songsSoFar counts the songs found up to now. Returns false when the user asked to
    // stop: the operation then ends, keeping the songs found so far.
    virtual bool KeepGoing(int songsSoFar) = 0;
};

class PlaylistHost
{
public:
    virtual ~PlaylistHost() = default;

    // --- transport and player state ---
    virtual void ShowCurrentSong(int16_t index) = 0;  // make index current, open it, don't play
    virtual void PlaySong(int16_t index) = 0;         // make index current and play it
    virtual bool confirmDelete() const = 0;           // ask before removing a song

    // --- dialogs (all modal) ---
    // The open dialog with the given filter ("Text (*.x);;Text (*.y)"): the files and folders chosen,
    // in the order the dialog showed them; empty when cancelled.
    virtual QStringList OpenFileNames(const QString &filter) = 0;
    // The save dialog with the given filter; "" when cancelled.
    virtual QString SaveFileName(const QString &filter) = 0;
    // A question box with the question icon, Yes and No, Yes the default; true for Yes.
    virtual bool AskYesNo(const QString &title, const QString &text) = 0;
    // A message box with an OK button that tells the user why something could not be done.
    virtual void showMessage(const QString &text) = 0;
    // Progress for a walk or load that may take long; may return nullptr (no progress shown).
    virtual std::unique_ptr<PlaylistProgress> StartProgress(const QString &label) = 0;

    // --- the list's pop-up menu (mnuSort) at a point in global screen coordinates ---
    virtual void ShowPlaylistMenu(const QPoint &globalPos) = 0;
};
