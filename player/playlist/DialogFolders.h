#pragma once
// The folders the open and save dialogs start in. Each dialog starts where the user last chose a
// file in it during this run; before that, in the user's music folder when there is one, else in
// the home folder. Never in the folder the player happened to be started from.
#include <QString>

class DialogFolders
{
public:
    enum class Dialog { Open, Save };

    // The user's own music and home folders.
    DialogFolders();
    // Given folders, for tests: `music` may be empty or missing.
    DialogFolders(QString music, QString home);

    // The folder `dialog` starts in now. A remembered folder that has gone since is passed over.
    QString StartFolder(Dialog dialog) const;
    // The user chose `file` in `dialog`: its folder is where the dialog starts next time.
    void Chosen(Dialog dialog, const QString &file);

    // The first choice, from the music folder (when it exists) and the home folder.
    static QString DefaultFolder(const QString &music, const QString &home);

private:
    QString &lastOf(Dialog dialog) { return dialog == Dialog::Open ? lastOpen_ : lastSave_; }
    const QString &lastOf(Dialog dialog) const { return dialog == Dialog::Open ? lastOpen_ : lastSave_; }

    QString music_;
    QString home_;
    QString lastOpen_;
    QString lastSave_;
};
