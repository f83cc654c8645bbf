#include "player/tags/Id3Module.h"

#include "player/common/PathCheck.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TagSize = 128;
constexpr std::uint8_t NoGenre = 255;

// Thrown inside the writer only; WriteTag turns it into its outcome.
struct WriteFailure
{
    QString message;
};

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw WriteFailure{QStringLiteral("Cannot write the tag of \"%1\": %2").arg(path, reason)};
}

QString systemMessage(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Cuts text to width characters (whole characters, composed where possible, so "é" written as "e"
// plus an accent still fits in one byte) and pads with spaces. Characters beyond ISO-8859-1
// become "?".
void putField(QByteArray &block, const QString &text, int width)
{
    const QList<uint> characters = text.normalized(QString::NormalizationForm_C).toUcs4();
    for (int i = 0; i < width; ++i) {
        if (i < characters.size())
            block.append(characters.at(i) <= 0xFF ? char(characters.at(i)) : '?');
        else
            block.append(' ');
    }
}

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

ssize_t readAt(int fd, char *buffer, size_t size, off_t offset)
{
    ssize_t got;
    do
        got = ::pread(fd, buffer, size, offset);
    while (got < 0 && errno == EINTR);
    return got;
}

// Writes the whole buffer at offset: one write normally; a short one is continued so that the
// reason it stopped (disk full, file-size limit) is known. Returns the bytes written; errno tells why
// when that is less than size.
size_t writeAt(int fd, const char *buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, buffer + done, size - done, offset + off_t(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            break;
        }
        done += size_t(put);
    }
    return done;
}

// The 128-byte block: "TAG", the five texts, the genre byte.
QByteArray TagBlock(const TagRecord &record, std::uint8_t genre)
{
    QByteArray block;
    block.reserve(TagSize);
    block.append("TAG", 3);
    putField(block, record.Title, 30);
    putField(block, record.Artist, 30);
    putField(block, record.Album, 30);
    putField(block, record.Year, 4);
    putField(block, record.Comment, 30);
    block.append(char(genre));
    return block;
}

} // namespace

QString CharactersOutsideLatin1(const QString &text)
{
    QString found;
    for (const uint character : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (character <= 0xFF)
            continue;
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&character), 1);
        if (!found.contains(one))
            found += one;
    }
    return found;
}

namespace {

void writeTag(const QString &path, const TagRecord &record)
{
    // The system would see the name only up to the NUL and write to another file.
    if (common::holdsNul(path))
        fail(path, QStringLiteral("the name holds a NUL character, so it names no file."));
    const QByteArray name = QFile::encodeName(path);
    // No O_CREAT: a song that has gone away must not come back as an empty file holding a tag.
    Descriptor file{::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            fail(path, QStringLiteral("the file does not exist."));
        fail(path, systemMessage(error));
    }

    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        fail(path, systemMessage(errno));
    if (!S_ISREG(info.st_mode))
        fail(path, QStringLiteral("it is not a regular file."));
    const off_t length = info.st_size;

    char old[TagSize];
    bool hasTag = false;
    if (length >= TagSize) {
        const ssize_t got = readAt(file.fd, old, TagSize, length - TagSize);
        if (got < 0)
            fail(path, systemMessage(errno));
        if (got != TagSize)
            fail(path, QStringLiteral("the file changed while it was being read."));
        hasTag = old[0] == 'T' && old[1] == 'A' && old[2] == 'G';
    }

    const std::uint8_t genre =
        record.Genre.value_or(hasTag ? static_cast<std::uint8_t>(old[TagSize - 1]) : NoGenre);
    const QByteArray block = TagBlock(record, genre);
    const off_t offset = hasTag ? length - TagSize : length;

    const size_t put = writeAt(file.fd, block.constData(), TagSize, offset);
    if (put != TagSize) {
        const int error = errno;
        // Undo whatever part of the block reached the file: an appended piece is cut off again, an
        // overwritten tag gets its old bytes back.
        bool restored = true;
        if (hasTag)
            restored = writeAt(file.fd, old, put, offset) == put;
        else
            restored = ::ftruncate(file.fd, length) == 0;
        fail(path, QStringLiteral("only %1 of %2 bytes could be written (%3); %4")
                       .arg(put)
                       .arg(TagSize)
                       .arg(systemMessage(error),
                            restored ? QStringLiteral("the file was left as it was.")
                                     : QStringLiteral("the file may now hold a damaged tag.")));
    }

    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0)
        fail(path, systemMessage(errno));
}

} // namespace

common::Outcome<> WriteTag(const QString &path, const TagRecord &record)
{
    try {
        writeTag(path, record);
    } catch (const WriteFailure &failure) {
        return common::Failure{failure.message};
    }
    return common::Done;
}
