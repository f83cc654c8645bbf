#pragma once
// Stock implementations of PlaylistHost's dialog members, for the window to call in one line each:
// the common open and save dialogs, the delete confirmation, the message box and the progress
// dialog of a long walk or load.
#include "player/playlist/DialogFolders.h"
#include "player/playlist/PlaylistHost.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace playlist_dialogs {

// The open dialog: one or several files, and folders too (a folder selected, or its name typed, and
// Open pressed; a double click or a typed name ending in "/" still opens the folder in the dialog).
// A typed name need not exist (".mpl" added to one typed without a suffix). The choice comes in the
// order the dialog shows it, names it does not show after those in the order typed; empty when
// cancelled. It starts in the folder `folders` gives and tells it the choice.
QStringList OpenFileNames(QWidget *parent, const QString &filter, DialogFolders &folders);
// The names typed in the open dialog's name box: one name, or several each in double quotes; relative
// to `folder`, "~" the home folder; a name without a suffix that names no folder gets defaultSuffix.
QStringList TypedNames(const QString &text, const QString &folder, const QString &defaultSuffix);
// The chosen names in the order of `shown` (the dialog's rows), the others after in their own order.
QStringList InShownOrder(const QStringList &chosen, const QStringList &shown);
// The save dialog: asks before replacing a file, and adds the chosen type's extension (".mpl" unless
// the user picks another) to a name typed without a suffix, so that the open command later
// recognises the file as a playlist and the save writes that format; "" when cancelled. Its start
// folder is kept apart from the open dialog's.
QString SaveFileName(QWidget *parent, const QString &filter, DialogFolders &folders);
// Question icon, Yes and No, Yes the default.
bool AskYesNo(QWidget *parent, const QString &title, const QString &text);
// Warning icon, OK only, the program's name as title.
void ShowMessage(QWidget *parent, const QString &text);
// A window-modal progress dialog with Cancel that appears only once the work has taken half a
// second. The work runs beside the window's thread; from the start the window takes no input
// until the work ends.
std::unique_ptr<PlaylistProgress> StartProgress(QWidget *parent, const QString &label);

} // namespace playlist_dialogs
