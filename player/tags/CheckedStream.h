#pragma once
// TagLib's view of an open file, for saving a tag: TagLib's own file stream does not say when a
// write fails or comes up short (a full disk, a file-size limit), so a save could "succeed" with a
// file cut off in the middle. Every read and write here is checked; the first failure is kept, and
// nothing more is written after it, so the caller can tell and throw the file away.
#include <taglib/tiostream.h>

#include <QByteArray>

namespace tags {

class CheckedStream : public TagLib::IOStream
{
public:
    // The descriptor stays the caller's (it is not closed here). `name` is what TagLib is told.
    CheckedStream(int fd, QByteArray name);

    // The first error (an errno value) of a read or write, 0 while there was none.
    int error() const { return error_; }

    TagLib::FileName name() const override { return name_.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p = Beginning) override;
    void clear() override {}
    long tell() const override { return long(position_); }
    long length() override;
    void truncate(long length) override;

private:
    bool writeAt(const char *data, qint64 size, qint64 offset);
    qint64 readAt(char *into, qint64 size, qint64 offset);
    // Moves the bytes from `from` to the end so that they start at `to`, in pieces.
    void moveTail(qint64 from, qint64 to);

    int fd_;
    QByteArray name_;
    qint64 position_ = 0;
    int error_ = 0;
};

} // namespace tags
