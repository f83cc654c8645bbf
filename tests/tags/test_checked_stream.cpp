// The checked stream TagLib saves through, against TagLib's own file stream (FileStream) on a copy
// of the same file as the oracle: the same seeded runs of writes, inserts (growing, shrinking,
// in place, past the end), removals, truncations and reads leave the same bytes and positions. Then
// a write that fails part way (a file-size limit) is kept as the stream's error, and nothing more
// is written after it.
#include "player/common/FileSizeSignal.h"
#include "player/tags/CheckedStream.h"
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <taglib/tfilestream.h>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

TagLib::ByteVector randomBytes(QRandomGenerator &random, unsigned size)
{
    TagLib::ByteVector bytes(size, 0);
    for (unsigned i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

TEST(CheckedStream, DoesWhatTagLibsOwnStreamDoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stream");
    const QString oracle = dir.filePath("oracle");
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        // Sizes around the stream's piece (a mebibyte) now and then, so moves span several pieces.
        const unsigned start = seed % 5 == 0 ? (1u << 20) + random.bounded(1u << 20) : random.bounded(5000u);
        const TagLib::ByteVector initial = randomBytes(random, start);
        ASSERT_TRUE(fixtures::writeAll(path, QByteArray(initial.data(), initial.size())));
        ASSERT_TRUE(fixtures::writeAll(oracle, QByteArray(initial.data(), initial.size())));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        tags::CheckedStream checked(fd, "stream");
        const QByteArray oracleName = QFile::encodeName(oracle);
        auto oracleStream = std::make_unique<TagLib::FileStream>(oracleName.constData());
        TagLib::FileStream &taglib = *oracleStream;
        ASSERT_TRUE(taglib.isOpen() && !taglib.readOnly());
        for (int step = 0; step < 30; ++step) {
            const long length = taglib.length();
            const unsigned at = random.bounded(unsigned(length) + 100);
            switch (random.bounded(6)) {
            case 0: {
                const TagLib::ByteVector data = randomBytes(random, random.bounded(3000u));
                const unsigned replace = random.bounded(3000u);
                checked.insert(data, at, replace);
                taglib.insert(data, at, replace);
                break;
            }
            case 1: {
                const unsigned count = random.bounded(4000u);
                checked.removeBlock(at, count);
                taglib.removeBlock(at, count);
                break;
            }
            case 2: {
                const TagLib::ByteVector data = randomBytes(random, random.bounded(2000u));
                const long where = long(random.bounded(unsigned(length) + 1));
                checked.seek(where);
                taglib.seek(where);
                checked.writeBlock(data);
                taglib.writeBlock(data);
                break;
            }
            case 3: {
                const long to = long(random.bounded(unsigned(length) + 1));
                checked.truncate(to);
                taglib.truncate(to);
                break;
            }
            case 4: {
                const long where = long(random.bounded(unsigned(length) + 1));
                checked.seek(where);
                taglib.seek(where);
                const unsigned count = random.bounded(3000u);
                EXPECT_EQ(checked.readBlock(count), taglib.readBlock(count)) << "step " << step;
                break;
            }
            default: {
                const long back = long(random.bounded(unsigned(length) + 1));
                checked.seek(-back, TagLib::IOStream::End);
                taglib.seek(-back, TagLib::IOStream::End);
                break;
            }
            }
            ASSERT_EQ(checked.error(), 0) << "step " << step;
            ASSERT_EQ(checked.length(), taglib.length()) << "step " << step;
            ASSERT_EQ(checked.tell(), taglib.tell()) << "step " << step;
        }
        ::close(fd);
        oracleStream.reset();
        EXPECT_EQ(fixtures::readAll(path), fixtures::readAll(oracle));
    }
}

TEST(CheckedStream, AFailedWriteIsKeptAndStopsTheWriting)
{
    common::IgnoreFileSizeSignal();
    QTemporaryDir dir;
    const QString path = dir.filePath("stream");
    ASSERT_TRUE(fixtures::writeAll(path, QByteArray(10000, 'a')));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    tags::CheckedStream checked(fd, "stream");
    {
        fixtures::FileSizeLimit limit(12000);
        ASSERT_TRUE(limit.ok());
        // Growing by 5,000 bytes at the front: the move of the tail passes the limit.
        checked.insert(TagLib::ByteVector(5000, 'b'), 0, 0);
        EXPECT_EQ(checked.error(), EFBIG);
    }
    const QByteArray after = fixtures::readAll(path);
    checked.seek(0);
    checked.writeBlock(TagLib::ByteVector(10, 'c'));
    EXPECT_EQ(fixtures::readAll(path), after) << "nothing is written after the failure";
    EXPECT_EQ(checked.error(), EFBIG);
    ::close(fd);
}

} // namespace
