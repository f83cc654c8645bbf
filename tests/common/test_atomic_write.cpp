// Whole-file replacement: the new bytes arrive complete or the old file stays, and nothing is left
// beside it either way.
#include "player/common/AtomicWrite.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AtomicWrite : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.txt"));
};

TEST_F(AtomicWrite, ReplacesTheFileWithExactlyTheBytes)
{
    ASSERT_TRUE(fixtures::writeAll(path, QByteArray(5000, 'o')));
    const QByteArray bytes = QByteArray("new\r\n\0bytes", 11).repeated(300);
    QString reason = QStringLiteral("untouched");
    EXPECT_TRUE(common::WriteFileAtomically(path, bytes, &reason));
    EXPECT_EQ(fixtures::readAll(path), bytes);
    EXPECT_EQ(reason, QStringLiteral("untouched"));
    EXPECT_EQ(filesInDir(), QStringList{"data.txt"});

    EXPECT_TRUE(common::WriteFileAtomically(path, QByteArray()));
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST_F(AtomicWrite, GivesTheNewFileThePermissionsAskedFor)
{
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(common::WriteFileAtomically(path, "secret", nullptr, ownerOnly));
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    EXPECT_EQ(fixtures::readAll(path), QByteArray("secret"));
}

TEST_F(AtomicWrite, AWriteThatFailsPartWayKeepsTheOldFile)
{
    ASSERT_TRUE(fixtures::writeAll(path, "old contents"));
    QString reason;
    bool written = true;
    {
        fixtures::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        written = common::WriteFileAtomically(path, QByteArray(4096, 'n'), &reason);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(fixtures::readAll(path), QByteArray("old contents"));
    EXPECT_EQ(filesInDir(), QStringList{"data.txt"});
}

TEST_F(AtomicWrite, AFolderThatCannotExistIsReported)
{
    // Root-proof: nothing can be made below a regular file.
    ASSERT_TRUE(fixtures::writeAll(dir.filePath("plain"), "x"));
    QString reason;
    EXPECT_FALSE(common::WriteFileAtomically(dir.filePath("plain/data.txt"), "bytes", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(fixtures::readAll(dir.filePath("plain")), QByteArray("x"));
    EXPECT_EQ(filesInDir(), QStringList{"plain"});
}

} // namespace
