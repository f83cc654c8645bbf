#include "player/playlist/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

DialogFolders::DialogFolders()
    : DialogFolders(QStandardPaths::writableLocation(QStandardPaths::MusicLocation), QDir::homePath())
{
}

DialogFolders::DialogFolders(QString music, QString home) : music_(std::move(music)), home_(std::move(home)) {}

QString DialogFolders::DefaultFolder(const QString &music, const QString &home)
{
    // The music location is named even where no such folder was ever made (it then falls back to
    // the home folder itself on some systems); only a folder that is there is a start.
    return isFolder(music) ? music : home;
}

QString DialogFolders::StartFolder(Dialog dialog) const
{
    const QString &last = lastOf(dialog);
    return isFolder(last) ? last : DefaultFolder(music_, home_);
}

void DialogFolders::Chosen(Dialog dialog, const QString &file)
{
    if (file.isEmpty())
        return;
    // The name may be typed and need not exist (a playlist about to be saved, a song named by
    // hand); its folder is what counts.
    lastOf(dialog) = QDir::cleanPath(QFileInfo(file).absolutePath());
}
