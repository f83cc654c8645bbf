#pragma once
// One folder's entries as a folder walk takes them: its subfolders and its files, each by name,
// hidden ones (a leading ".") and anything that is neither (FIFOs, sockets, devices, broken links)
// left out, links followed. The folder is told by its device and inode, which a walk compares to
// tell a loop without resolving the path (one lookup per component, a cost that grows with depth).
#include <QStringList>

#include <sys/types.h>

struct FolderListing
{
    bool opened = false;   // false: the folder could not be opened or read; the rest is empty
    dev_t device = 0;
    ino_t inode = 0;
    QStringList folders;   // in the order the file system gives them
    QStringList files;
    // Subfolders and song files (by their last three letters) whose names are not valid in the file
    // names' encoding (UTF-8): no text names them, so no playlist can hold them.
    int undecodable = 0;
};

FolderListing ListFolder(const QString &path);
