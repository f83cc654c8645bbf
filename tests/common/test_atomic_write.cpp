// Whole-file replacement: the new bytes arrive complete or the old file stays, and nothing is left
// beside it either way.
#include "player/common/AtomicWrite.h"
#include "player/common/FileSizeSignal.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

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
    const common::Outcome<> written = common::WriteFileAtomically(path, bytes);
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(fixtures::readAll(path), bytes);
    EXPECT_EQ(written.message(), QString());
    EXPECT_EQ(filesInDir(), QStringList{"data.txt"});

    EXPECT_TRUE(common::WriteFileAtomically(path, QByteArray()).ok());
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST_F(AtomicWrite, GivesTheNewFileThePermissionsAskedFor)
{
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(common::WriteFileAtomically(path, "secret", ownerOnly).ok());
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    EXPECT_EQ(fixtures::readAll(path), QByteArray("secret"));
}

TEST_F(AtomicWrite, AWriteThatFailsPartWayKeepsTheOldFile)
{
    ASSERT_TRUE(fixtures::writeAll(path, "old contents"));
    // In a child that starts with the signal at its default action, as a program does, and then
    // sets what the player's main() sets: the limit must fail the write, not end the program.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            common::IgnoreFileSizeSignal();
            fixtures::FileSizeLimit limit(64);
            QString reason;
            bool written = false;
            if (limit.ok()) {
                const common::Outcome<> outcome = common::WriteFileAtomically(path, QByteArray(4096, 'n'));
                written = outcome.ok();
                reason = outcome.message();
            }
            std::fprintf(stderr, "reason: %s\n", qPrintable(reason));
            std::_Exit(!limit.ok() ? 2 : written || reason.isEmpty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "reason: .+");
    EXPECT_EQ(fixtures::readAll(path), QByteArray("old contents"));
    EXPECT_EQ(filesInDir(), QStringList{"data.txt"});
}

TEST_F(AtomicWrite, AFolderThatCannotExistIsReported)
{
    // Root-proof: nothing can be made below a regular file.
    ASSERT_TRUE(fixtures::writeAll(dir.filePath("plain"), "x"));
    const common::Outcome<> written = common::WriteFileAtomically(dir.filePath("plain/data.txt"), "bytes");
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.message().isEmpty());
    EXPECT_EQ(fixtures::readAll(dir.filePath("plain")), QByteArray("x"));
    EXPECT_EQ(filesInDir(), QStringList{"plain"});
}

} // namespace
