#include "player/playlist/FolderListing.h"

#include "player/common/FileKinds.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kinds are told by ASCII ends, which a name's bytes show whatever its encoding.
bool isSongName(const QByteArray &name)
{
    return file_kinds::IsSongName(QString::fromLatin1(name.right(8)));
}

} // namespace

FolderListing ListFolder(const QString &path)
{
    FolderListing listing;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listing;
    struct stat self{};
    if (::fstat(fd, &self) != 0) {
        ::close(fd);
        return listing;
    }
    DIR *dir = ::fdopendir(fd);  // owns fd from here on
    if (!dir) {
        ::close(fd);
        return listing;
    }
    // Reached only once open, fstat and fdopendir have succeeded; the earlier returns leave it
    // false.
    listing.opened = true;
    listing.device = self.st_dev;
    listing.inode = self.st_ino;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;  // hidden, and "." and ".."
        bool folder = entry->d_type == DT_DIR;
        bool file = entry->d_type == DT_REG;
        if (!folder && !file) {
            // A link (followed) or a file system that does not say: ask about the entry itself.
            struct stat status{};
            if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) != 0)
                continue;  // a broken link
            folder = S_ISDIR(status.st_mode);
            file = S_ISREG(status.st_mode);
            if (!folder && !file)
                continue;
        }
        const QString text = QFile::decodeName(name);
        // Invalid bytes decode to a replacement character, which encodes back differently: a name
        // with a lone 0xFF byte fails here.
        if (QFile::encodeName(text) != name) {
            if (folder || isSongName(name))
                ++listing.undecodable;
            continue;
        }
        (folder ? listing.folders : listing.files).append(text);
    }
    ::closedir(dir);
    return listing;
}
