#include "player/tags/clsMP3Info.h"

#include "player/tags/Genres.h"
#include "player/tags/TagsFromFilename.h"
#include "player/common/PathCheck.h"
#include "player/common/TrimSpaces.h"

#include <QFile>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TagSize = 128;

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

// Closes the descriptor on every way out of the read.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// What the read found in the file.
enum class Found { Nothing, NoTag, Tag };

// Reads the last 128 bytes of the file at path into block. Nothing: no such file, or a folder.
// NoTag: a file too short for a tag, or one that is not a regular file (its size means nothing).
Found readLastBlock(const QString &path, char (&block)[TagSize])
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a FIFO that happens to be named like a song cannot hang the caller.
    Descriptor file{::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        const int openError = errno;
        if (isMissing(openError))
            return Found::Nothing;
        // The file may be there but unreadable. A file too short for a tag needs no reading, so
        // only a real attempt to read one counts as an error.
        struct stat info {};
        if (::stat(name.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                return Found::Nothing;
            if (!S_ISREG(info.st_mode) || info.st_size < TagSize)
                return Found::NoTag;
        } else if (isMissing(errno)) {
            return Found::Nothing;
        }
        throwReadError(path, openError);
    }

    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        throwReadError(path, errno);
    if (S_ISDIR(info.st_mode))
        return Found::Nothing;
    if (!S_ISREG(info.st_mode) || info.st_size < TagSize)
        return Found::NoTag;

    ssize_t got;
    do
        got = ::pread(file.fd, block, TagSize, info.st_size - TagSize);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throwReadError(path, errno);
    // Shorter only when the file shrank meanwhile: then what we have is not a tag.
    return got == TagSize ? Found::Tag : Found::NoTag;
}

} // namespace

bool clsMP3Info::IsMP3File(const QString &path)
{
    return path.contains(QLatin1String(".mp3"), Qt::CaseInsensitive)
        || path.contains(QLatin1String(".mp2"), Qt::CaseInsensitive)
        || path.contains(QLatin1String(".mp1"), Qt::CaseInsensitive);
}

void clsMP3Info::setFilename(const QString &path)
{
    m_filename = path;
    m_fields = TagFields{};
    if (!IsMP3File(path) || common::holdsNul(path))
        return;

    char block[TagSize];
    const Found found = readLastBlock(path, block);
    if (found == Found::Nothing)
        return;
    if (found == Found::NoTag || block[0] != 'T' || block[1] != 'A' || block[2] != 'G') {
        m_fields = TagsFromFilename(m_filename);
        return;
    }

    // Fields are taken at full width: NUL padding from other writers stays part of the text.
    m_fields.Title = QString::fromLatin1(block + 3, 30);
    m_fields.Artist = QString::fromLatin1(block + 33, 30);
    m_fields.Album = QString::fromLatin1(block + 63, 30);
    m_fields.Year = QString::fromLatin1(block + 93, 4);
    m_fields.Comment = QString::fromLatin1(block + 97, 30);
    m_fields.Genre = GenreName(static_cast<unsigned char>(block[127]));
}

QString clsMP3Info::Title() const { return common::trimSpaces(m_fields.Title); }
QString clsMP3Info::Artist() const { return common::trimSpaces(m_fields.Artist); }
QString clsMP3Info::Album() const { return common::trimSpaces(m_fields.Album); }
QString clsMP3Info::Year() const { return common::trimSpaces(m_fields.Year); }
QString clsMP3Info::Comment() const { return common::trimSpaces(m_fields.Comment); }
QString clsMP3Info::Genre() const { return common::trimSpaces(m_fields.Genre); }
