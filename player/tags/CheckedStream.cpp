/*
 * Gives TagLib a stream over a file descriptor that remembers the first error. Block calls work at
 * position_, and insert and removeBlock shift the rest of the file through moveTail. Once error_
 * is set, reads, writes and truncation do nothing, so a failed step stops the ones after it.
 */
#include "player/tags/CheckedStream.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tags {

namespace {
constexpr qint64 Piece = 1 << 20;
}

CheckedStream::CheckedStream(int fd, QByteArray name) : fd_(fd), name_(std::move(name)) {}

qint64 CheckedStream::readAt(char *into, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size && error_ == 0) {
        const ssize_t got = ::pread(fd_, into + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error_ = errno;
        // Zero bytes means the end of the file: the count comes back short and error_ stays clear.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

bool CheckedStream::writeAt(const char *data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size && error_ == 0) {
        const ssize_t put = ::pwrite(fd_, data + done, size_t(size - done), off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so it is recorded as EIO; retrying could loop
        // forever.
        if (put <= 0)
            error_ = put == 0 ? EIO : errno;
        else
            done += put;
    }
    return error_ == 0;
}

TagLib::ByteVector CheckedStream::readBlock(unsigned long length)
{
    // Clamped to what is left, so an oversized request allocates no more than the file holds: 1000
    // bytes at position 900 of 950 become 50. A position past the end gives 0.
    const qint64 size = std::max<qint64>(0, std::min<qint64>(qint64(length), this->length() - position_));
    TagLib::ByteVector bytes(static_cast<unsigned int>(size), 0);
    const qint64 got = readAt(bytes.data(), size, position_);
    bytes.resize(static_cast<unsigned int>(got));
    position_ += got;
    return bytes;
}

void CheckedStream::writeBlock(const TagLib::ByteVector &data)
{
    if (writeAt(data.data(), data.size(), position_))
        position_ += data.size();
}

void CheckedStream::moveTail(qint64 from, qint64 to)
{
    const qint64 end = length();
    if (from >= end || from == to)
        return;
    QByteArray buffer(qsizetype(std::min(Piece, end - from)), Qt::Uninitialized);
    if (to > from) {
        // Growing: the last piece first, so nothing is overwritten before it has moved.
        for (qint64 stop = end; stop > from && error_ == 0;) {
            const qint64 start = std::max(from, stop - Piece);
            const qint64 size = stop - start;
            if (readAt(buffer.data(), size, start) != size && error_ == 0)
                error_ = EIO;
            // After a failed or short read error_ is set, so this writes nothing and stale buffer
            // bytes stay out of the file.
            writeAt(buffer.constData(), size, start + (to - from));
            stop = start;
        }
    } else {
        // Shrinking goes front first: each piece lands below its source, over bytes already moved
        // or being dropped.
        for (qint64 start = from; start < end && error_ == 0;) {
            const qint64 size = std::min(Piece, end - start);
            if (readAt(buffer.data(), size, start) != size && error_ == 0)
                error_ = EIO;
            writeAt(buffer.constData(), size, start - (from - to));
            start += size;
        }
    }
}

// Where each call leaves the position follows TagLib's own file stream, which the file types' code
// was written against: after a write, after it; after a removal or a growing insert, at the end.
void CheckedStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    const qint64 size = data.size();
    const qint64 at = qint64(start), old = qint64(replace);
    position_ = at;
    if (size <= old) {
        writeBlock(data);
        if (size < old)
            removeBlock(static_cast<unsigned long>(at + size), static_cast<unsigned long>(old - size));
        return;
    }
    // The tail must move before the data is written over it: 10 bytes replacing 4 at 10 shift the
    // tail from 14 to 20.
    moveTail(at + old, at + size);
    writeBlock(data);
    position_ = std::max(position_, qint64(length()));
}

void CheckedStream::removeBlock(unsigned long start, unsigned long length)
{
    const qint64 end = this->length();
    const qint64 at = qint64(start);
    // Only bytes that exist are removed: 30 from 90 in a 100-byte file count as 10.
    const qint64 count = std::min<qint64>(qint64(length), std::max<qint64>(0, end - at));
    moveTail(at + count, at);
    // A start past the end makes the file that long, as TagLib's own stream does.
    const qint64 now = at >= end ? at : end - count;
    truncate(long(now));
    position_ = now;
}

void CheckedStream::seek(long offset, Position p)
{
    switch (p) {
    case Beginning: position_ = offset; break;
    case Current: position_ += offset; break;
    case End: position_ = length() + offset; break;
    }
    position_ = std::max<qint64>(0, position_);
}

long CheckedStream::length()
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        if (error_ == 0)
            error_ = errno;
        return 0;
    }
    return long(info.st_size);
}

void CheckedStream::truncate(long length)
{
    // After a failed shift in removeBlock the tail may be only partly copied, so cutting the file
    // now would lose its last bytes.
    if (error_ != 0)
        return;
    while (::ftruncate(fd_, off_t(length)) != 0) {
        if (errno != EINTR) {
            error_ = errno;
            return;
        }
    }
}

} // namespace tags
