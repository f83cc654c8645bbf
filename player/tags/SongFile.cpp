#include "player/tags/SongFile.h"

#include "player/common/PathCheck.h"
#include "player/tags/Genres.h"

#include <QFile>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace songfile {

namespace {

[[noreturn]] void throwReadError(const QString &path, int error)
{
    throw std::runtime_error(QStringLiteral("Cannot read the tag of \"%1\": %2")
                                 .arg(path, QString::fromStdString(
                                                std::generic_category().message(error)))
                                 .toStdString());
}

// Errors that mean "there is no such file here" rather than "the file is there but unreadable".
bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

// The kind a stat result gives.
Kind kindOf(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return Kind::Missing;
    return S_ISREG(info.st_mode) ? Kind::Regular : Kind::Special;
}

} // namespace

SongFile::SongFile(const QString &path)
    : path_(path)
{
    // The system calls would see only the part before the NUL: some other file.
    if (common::holdsNul(path))
        return;
    const QByteArray name = QFile::encodeName(path);
    fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        const int openError = errno;
        if (isMissing(openError))
            return;
        // The file may be there but unreadable. A file too short for a tag needs no reading, so
        // only a real attempt to read one counts as an error.
        struct stat info {};
        if (::stat(name.constData(), &info) == 0) {
            kind_ = kindOf(info);
            if (kind_ == Kind::Regular && info.st_size < Id3v1Size)
                kind_ = Kind::Special;
            if (kind_ != Kind::Regular)
                return;
        } else if (isMissing(errno)) {
            return;
        }
        kind_ = Kind::Missing;
        throwReadError(path, openError);
    }

    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throwReadError(path, error);
    }
    kind_ = kindOf(info);
    size_ = info.st_size;
}

SongFile::~SongFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

qsizetype SongFile::readAt(off_t offset, char *into, qsizetype count) const
{
    if (kind_ != Kind::Regular)
        return 0;
    qsizetype done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, into + done, size_t(count - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwReadError(path_, errno);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool SongFile::readId3v1(char (&block)[Id3v1Size]) const
{
    if (kind_ != Kind::Regular || size_ < Id3v1Size)
        return false;
    // Shorter only when the file shrank meanwhile: then what we have is not a tag.
    return readAt(size_ - Id3v1Size, block, Id3v1Size) == Id3v1Size
        && block[0] == 'T' && block[1] == 'A' && block[2] == 'G';
}

QString TrimmedId3v1Field(const char (&block)[Id3v1Size], int offset)
{
    const char *begin = block + offset;
    const char *end = begin + 30;
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    return QString::fromLatin1(begin, end - begin);
}

TagFields Id3v1Fields(const char (&block)[Id3v1Size])
{
    TagFields fields;
    fields.Title = QString::fromLatin1(block + 3, 30);
    fields.Artist = QString::fromLatin1(block + 33, 30);
    fields.Album = QString::fromLatin1(block + 63, 30);
    fields.Year = QString::fromLatin1(block + 93, 4);
    fields.Comment = QString::fromLatin1(block + 97, 30);
    fields.Genre = GenreName(static_cast<unsigned char>(block[127]));
    return fields;
}

} // namespace songfile
