// The lock between processes: one holder at a time, also while holders come and go and remove the
// file; a killed holder's lock is free at once; names that are not a plain file of one's own are
// refused with a reason.
#include "player/common/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using common::FileLock;
using Taken = FileLock::Taken;

class FileLockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("player.lock"));
};

TEST_F(FileLockTest, OneHolderAtATimeAndTheFileGoesWithTheLastHolder)
{
    FileLock first(path);
    FileLock second(path);
    ASSERT_EQ(*first.tryLock(), Taken::Held);
    EXPECT_TRUE(first.isLocked());
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(*second.tryLock(), Taken::Busy);
    EXPECT_EQ(*second.tryLock(100), Taken::Busy);
    EXPECT_FALSE(second.isLocked());

    first.unlock();
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(*second.tryLock(), Taken::Held);
    EXPECT_EQ(*first.tryLock(), Taken::Busy);
    second.unlock();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(FileLockTest, AWaitEndsWhenTheHolderLetsGo)
{
    FileLock holder(path);
    ASSERT_EQ(*holder.tryLock(), Taken::Held);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.unlock();
    });
    FileLock waiter(path);
    const common::Outcome<Taken> taken = waiter.tryLock(60000);
    letGo.join();
    ASSERT_TRUE(taken.ok()) << taken.message().toStdString();
    EXPECT_EQ(*taken, Taken::Held);
}

// Holders that come and go remove the file each time; one that opened the file just before it
// went must notice, or two would hold "the" lock at once.
TEST_F(FileLockTest, NeverTwoHoldersWhileTheFileIsRemovedAndMadeAgain)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 1000;
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            FileLock lock(path);
            for (int round = 0; round < kRounds; ++round) {
                const common::Outcome<Taken> taken = lock.tryLock(60000);
                if (!taken || *taken != Taken::Held) {
                    ++failures;
                    continue;
                }
                if (++holders != 1)
                    ++overlaps;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                --holders;
                lock.unlock();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FileLockTest, AKilledHoldersLockIsFreeAtOnce)
{
    const pid_t holder = ::fork();
    if (holder == 0) {
        FileLock lock(path);
        const common::Outcome<Taken> taken = lock.tryLock();
        if (taken && *taken == Taken::Held)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFileInfo::exists(path)) << "a killed holder leaves its file";

    FileLock next(path);
    EXPECT_EQ(*next.tryLock(), Taken::Held);
}

// A program the holder starts does not keep the lock after the holder has gone (a copy of the
// holder's process that runs no program would).
TEST_F(FileLockTest, AProgramStartedByTheHolderDoesNotHoldTheLock)
{
    const pid_t holder = ::fork();
    if (holder == 0) {
        // A group of its own, so that the test ends the program with it.
        ::setpgid(0, 0);
        FileLock lock(path);
        const common::Outcome<Taken> taken = lock.tryLock();
        if (!taken || *taken != Taken::Held)
            ::_exit(1);
        // A child that outlives the holder by far: it runs a program, as a player starts helpers.
        if (::fork() == 0) {
            ::execl("/bin/sleep", "sleep", "600", static_cast<char *>(nullptr));
            ::_exit(1);
        }
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    const bool killed = WIFSIGNALED(status);
    // Until the program runs, its process is a copy of the holder's and holds the lock too.
    FileLock next(path);
    const common::Outcome<Taken> taken = next.tryLock(20000);
    ::kill(-holder, SIGKILL);
    ASSERT_TRUE(killed);
    EXPECT_EQ(*taken, Taken::Held);
}

struct Refused
{
    const char *name;
    // Puts something at (or around) a lock's name in `folder` and returns that name.
    QString (*plant)(const QString &folder);
    const char *says;
};

class FileLockRefuses : public FileLockTest, public ::testing::WithParamInterface<Refused>
{
};

TEST_P(FileLockRefuses, WithAReasonAndLeavesWhatIsThere)
{
    const QString name = GetParam().plant(dir.path());
    ASSERT_FALSE(name.isEmpty());
    const auto there = [&] { return QFileInfo(name).exists() || QFileInfo(name).isSymLink(); };
    const bool before = there();
    FileLock lock(name);
    const common::Outcome<Taken> taken = lock.tryLock();
    ASSERT_FALSE(taken.ok());
    EXPECT_TRUE(taken.message().contains(name)) << taken.message().toStdString();
    EXPECT_TRUE(taken.message().contains(GetParam().says)) << taken.message().toStdString();
    EXPECT_FALSE(lock.isLocked());
    lock.unlock();
    EXPECT_EQ(there(), before);
}

QString madeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) ? path : QString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileLockRefuses,
    ::testing::Values(
        Refused{"LinkToAFile",
                [](const QString &folder) {
                    const QString name = folder + "/player.lock";
                    return !madeFile(folder + "/target").isEmpty() && QFile::link(folder + "/target", name) ? name : QString();
                },
                "many levels of symbolic links"},
        Refused{"LinkToNothing",
                [](const QString &folder) {
                    const QString name = folder + "/player.lock";
                    return QFile::link(folder + "/nowhere", name) ? name : QString();
                },
                "many levels of symbolic links"},
        Refused{"SecondNameOfAFile",
                [](const QString &folder) {
                    const QString name = folder + "/player.lock";
                    const QString other = madeFile(folder + "/other");
                    return !other.isEmpty() && ::link(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()) == 0
                               ? name : QString();
                },
                "not a plain file of this user's own"},
        Refused{"Folder",
                [](const QString &folder) {
                    const QString name = folder + "/player.lock";
                    return QDir().mkdir(name) ? name : QString();
                },
                "Is a directory"},
        Refused{"InAMissingFolder", [](const QString &folder) { return folder + "/missing/player.lock"; }, "No such file"}),
    [](const ::testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

} // namespace
