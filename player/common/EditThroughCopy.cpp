#include "player/common/EditThroughCopy.h"

#include "player/common/PathCheck.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace common {

namespace {

// Thrown inside this file only; EditThroughCopy turns it into its outcome.
struct Refusal
{
    QString reason;
};

[[noreturn]] void refuse(const QString &reason) { throw Refusal{reason}; }

QString systemMessage(int error) { return QString::fromStdString(std::generic_category().message(error)); }

[[noreturn]] void refuseFor(int error, const QString &what)
{
    refuse(QStringLiteral("%1 (%2).").arg(what, systemMessage(error)));
}

struct Descriptor
{
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int d) : fd(d) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The copy beside the file, removed again unless it was renamed into the file's place.
struct Copy
{
    QByteArray name;
    Descriptor file;
    bool placed = false;
    ~Copy()
    {
        if (!name.isEmpty() && !placed)
            ::unlink(name.constData());
    }
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void checkCancel(const std::atomic<bool> *cancel)
{
    if (cancel && cancel->load())
        refuse(QStringLiteral("the save was cancelled."));
}

// Copies every byte of `from` into `to` (both at their start), in the kernel where it can.
void copyBytes(int from, int to, const std::atomic<bool> *cancel)
{
    constexpr size_t Chunk = 4 << 20;
    off_t in = 0, out = 0;
    bool inKernel = true;
    QByteArray buffer;
    for (;;) {
        checkCancel(cancel);
        ssize_t moved = -1;
        if (inKernel) {
            moved = ::copy_file_range(from, &in, to, &out, Chunk, 0);
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.isEmpty())
                buffer.resize(1 << 20);
            moved = ::pread(from, buffer.data(), size_t(buffer.size()), in);
            if (moved > 0) {
                const ssize_t got = moved;
                ssize_t done = 0;
                while (done < got) {
                    const ssize_t put = ::pwrite(to, buffer.constData() + done, size_t(got - done), out + done);
                    if (put < 0 && errno == EINTR)
                        continue;
                    if (put <= 0)
                        refuseFor(put == 0 ? EIO : errno, QStringLiteral("the copy could not be written"));
                    done += put;
                }
                in += got;
                out += got;
            }
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            refuseFor(errno, QStringLiteral("the copy could not be written"));
        if (moved == 0)
            return;
    }
}

// The file's extended attributes (a user's own notes on it, its access control list) onto the copy,
// as far as the file system and the user's rights allow: those of other name spaces (the system's
// security labels) may be refused, and the copy then has the folder's.
void copyAttributes(int from, int to)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(qsizetype(size), '\0');
    size = ::flistxattr(from, names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    QByteArray value;
    for (qsizetype at = 0; at < size;) {
        const char *name = names.constData() + at;
        at += qsizetype(qstrlen(name)) + 1;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(qsizetype(length));
        const ssize_t got = ::fgetxattr(from, name, value.data(), size_t(value.size()));
        if (got >= 0)
            ::fsetxattr(to, name, value.constData(), size_t(got), 0);
    }
}

// A hidden name beside the file for its copy: ".<name>.XXXXXX", the name cut so the whole fits.
QByteArray copyTemplate(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    QByteArray base = target.mid(slash + 1);
    constexpr qsizetype Room = NAME_MAX - 8;  // "." and ".XXXXXX"
    if (base.size() > Room)
        base.truncate(Room);
    return folder + '.' + base + ".XXXXXX";
}

void editThroughCopy(const QString &path, const std::function<Outcome<>(int, const QString &)> &edit, const std::atomic<bool> *cancel)
{
    if (holdsNul(path))
        refuse(QStringLiteral("the name holds a NUL character, so it names no file."));
    // A link's target is the user's file: it is the one replaced, and the link keeps pointing at it.
    const QByteArray given = QFile::encodeName(path);
    char resolved[PATH_MAX];
    if (!::realpath(given.constData(), resolved)) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            refuse(QStringLiteral("the file does not exist."));
        refuseFor(error, QStringLiteral("the file cannot be found"));
    }
    const QByteArray target(resolved);

    const Descriptor original(::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (original.fd < 0)
        refuseFor(errno, QStringLiteral("the file cannot be read"));
    struct stat before {};
    if (::fstat(original.fd, &before) != 0)
        refuseFor(errno, QStringLiteral("the file cannot be read"));
    if (!S_ISREG(before.st_mode))
        refuse(QStringLiteral("it is not a regular file."));
    // The file's own permission counts, although a rename would pass it by: a read-only song stays
    // read-only. Opening it for writing truncates nothing and writes nothing.
    {
        const Descriptor writable(::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (writable.fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM)
                refuse(QStringLiteral("the file is read-only (%1).").arg(systemMessage(error)));
            if (error == EROFS)
                refuse(QStringLiteral("the file is on a read-only file system."));
            refuseFor(error, QStringLiteral("the file cannot be opened for writing"));
        }
    }

    Copy copy;
    QByteArray name = copyTemplate(target);
    copy.file.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (copy.file.fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            refuse(QStringLiteral("its folder cannot be written (%1), and the file is only ever replaced "
                                  "by a whole copy made beside it.")
                       .arg(systemMessage(error)));
        refuseFor(error, QStringLiteral("no copy could be made beside it"));
    }
    copy.name = name;
    // The owner first: a change of owner clears the set-id bits that the mode then puts back.
    if ((before.st_uid != ::geteuid() || before.st_gid != ::getegid())
        && ::fchown(copy.file.fd, before.st_uid, before.st_gid) != 0)
        refuseFor(errno, QStringLiteral("its copy could not be given the file's owner and group"));
    if (::fchmod(copy.file.fd, before.st_mode & 07777) != 0)
        refuseFor(errno, QStringLiteral("its copy could not be given the file's mode"));
    copyAttributes(original.fd, copy.file.fd);

    copyBytes(original.fd, copy.file.fd, cancel);
    struct stat copied {};
    if (::fstat(original.fd, &copied) != 0 || !sameFile(before, copied))
        refuse(QStringLiteral("the file changed while it was being copied."));

    if (const Outcome<> edited = edit(copy.file.fd, QFile::decodeName(copy.name)); !edited)
        refuse(edited.message());
    checkCancel(cancel);
    if (::fsync(copy.file.fd) != 0)
        refuseFor(errno, QStringLiteral("the copy could not be written to the disk"));

    // Last look before the rename: the name must still be the file that was copied, as it was.
    struct stat now {};
    if (::stat(target.constData(), &now) != 0 || !sameFile(before, now))
        refuse(QStringLiteral("the file changed while it was being saved."));
    checkCancel(cancel);
    if (::rename(copy.name.constData(), target.constData()) != 0)
        refuseFor(errno, QStringLiteral("the copy could not take the file's place"));
    copy.placed = true;
    // The rename itself on the disk too; the file is in place whatever this says.
    const Descriptor folder(::open(target.left(target.lastIndexOf('/') + 1).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        ::fsync(folder.fd);
}

} // namespace

Outcome<> EditThroughCopy(const QString &path, const std::function<Outcome<>(int, const QString &)> &edit,
                          const std::atomic<bool> *cancel)
{
    try {
        editThroughCopy(path, edit, cancel);
    } catch (const Refusal &refusal) {
        return Failure{QStringLiteral("Cannot save \"%1\": %2 It was left as it was.").arg(path, refusal.reason)};
    }
    return Done;
}

} // namespace common
