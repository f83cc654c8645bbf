#include "player/tags/Id3Module.h"

#include "player/common/EditThroughCopy.h"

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

[[noreturn]] void fail(const QString &reason)
{
    throw WriteFailure{reason};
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

namespace {

// The record into the tag at the end of the open file: over its tag, or appended.
void putTag(int fd, const TagRecord &record)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(systemMessage(errno));
    if (!S_ISREG(info.st_mode))
        fail(QStringLiteral("it is not a regular file."));
    const off_t length = info.st_size;

    char old[TagSize];
    bool hasTag = false;
    if (length >= TagSize) {
        const ssize_t got = readAt(fd, old, TagSize, length - TagSize);
        if (got < 0)
            fail(systemMessage(errno));
        if (got != TagSize)
            fail(QStringLiteral("the file changed while it was being read."));
        hasTag = old[0] == 'T' && old[1] == 'A' && old[2] == 'G';
    }

    const std::uint8_t genre =
        record.Genre.value_or(hasTag ? static_cast<std::uint8_t>(old[TagSize - 1]) : NoGenre);
    QByteArray block = TagBlock(record, genre);
    // An ID3v1.1 track number (a NUL, then the number, ending the comment) stays while the new
    // comment leaves room for it.
    if (hasTag && old[125] == '\0' && old[126] != '\0' && block.mid(125, 2) == "  ") {
        block[125] = '\0';
        block[126] = old[126];
    }
    const off_t offset = hasTag ? length - TagSize : length;

    const size_t put = writeAt(fd, block.constData(), TagSize, offset);
    if (put != TagSize)
        fail(QStringLiteral("only %1 of %2 bytes could be written (%3).")
                       .arg(put)
                       .arg(TagSize)
                       .arg(systemMessage(errno)));
}

} // namespace

common::Outcome<> PutId3v1Tag(int fd, const TagRecord &record)
{
    try {
        putTag(fd, record);
    } catch (const WriteFailure &failure) {
        return common::Failure{failure.message};
    }
    return common::Done;
}

common::Outcome<> WriteTag(const QString &path, const TagRecord &record)
{
    return common::EditThroughCopy(path, [&](int copy, const QString &) { return PutId3v1Tag(copy, record); });
}
