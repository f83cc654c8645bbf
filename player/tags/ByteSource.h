#pragma once
// The bytes a tag reader reads: the length and reads at given places, from an open song file or
// from bytes in memory (the fuzz targets and the tests). Readers of outside data go through it, so
// they read only what they look at, however large the file.
#include "player/tags/SongFile.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <memory>

namespace tags {

struct ByteSource
{
    qint64 size = 0;
    // Reads up to `count` bytes at `offset` into `into`; fewer only at the end. May throw
    // std::runtime_error (a file that became unreadable).
    std::function<qsizetype(qint64 offset, char *into, qsizetype count)> readAt;

    // Up to `count` bytes at `offset`, fewer at the end (none past it).
    QByteArray read(qint64 offset, qsizetype count) const
    {
        if (offset < 0 || offset >= size || count <= 0)
            return {};
        QByteArray bytes(qsizetype(qMin<qint64>(count, size - offset)), Qt::Uninitialized);
        bytes.resize(readAt(offset, bytes.data(), bytes.size()));
        return bytes;
    }

    // The file must outlive the source. Small reads are served from a window of the file read
    // ahead (the walks read many headers of a few bytes close together: one system call for them);
    // a large one goes to the file directly.
    static ByteSource of(const songfile::SongFile &file)
    {
        constexpr qsizetype Window = 4096;
        struct Ahead
        {
            QByteArray bytes;
            qint64 start = -1;
        };
        auto ahead = std::make_shared<Ahead>();
        return {qint64(file.size()), [&file, ahead](qint64 offset, char *into, qsizetype count) -> qsizetype {
                    if (count > Window / 2)
                        return file.readAt(off_t(offset), into, count);
                    if (ahead->start < 0 || offset < ahead->start
                        || offset + count > ahead->start + ahead->bytes.size()) {
                        ahead->bytes.resize(Window);
                        ahead->bytes.resize(file.readAt(off_t(offset), ahead->bytes.data(), Window));
                        ahead->start = offset;
                    }
                    const qsizetype n = qsizetype(qMax<qint64>(0, qMin<qint64>(count, ahead->start + ahead->bytes.size() - offset)));
                    std::copy_n(ahead->bytes.constData() + (offset - ahead->start), n, into);
                    return n;
                }};
    }

    // The bytes must outlive the source.
    static ByteSource of(const QByteArray &bytes)
    {
        return {bytes.size(), [&bytes](qint64 offset, char *into, qsizetype count) {
                    const qsizetype n = qsizetype(qMax<qint64>(0, qMin<qint64>(count, bytes.size() - offset)));
                    std::copy_n(bytes.constData() + offset, n, into);
                    return n;
                }};
    }
};

} // namespace tags
