// The store shared by real processes at once: the install-time registration running while the player
// starts, two players asking at the same moment. Every write is a read-modify-write of the whole
// file, so two writers must take turns, and a reader must never see a value vanish while another
// process replaces the file.
#include "player/common/FileLock.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class StoreProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo(client()).isExecutable()) << client().toStdString();
        RegistryStore::Value path{REG_SZ, QByteArray("/opt/quenlo", 12)};
        ASSERT_TRUE(store.setValue(kRegistryKeyPath, QStringLiteral("Path"), path));
    }

    static QString client() { return QCoreApplication::applicationDirPath() + "/settings_store_client"; }

    QProcess *start(const QStringList &args)
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess *process = processes.back().get();
        process->start(client(), args);
        EXPECT_TRUE(process->waitForStarted(20000));
        return process;
    }

    // Waits for the process; its one line of output, a count.
    static int finish(QProcess *process)
    {
        EXPECT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        bool ok = false;
        const int count = process->readAllStandardOutput().trimmed().toInt(&ok);
        EXPECT_TRUE(ok);
        return count;
    }

    // In memory where the system has it: every store write ends with a sync to disk, which on a
    // busy disk makes hundreds of them take many seconds.
    QTemporaryDir dir{QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/quenlo-store-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/quenlo-store-XXXXXX")};
    const QString folder = dir.filePath(QStringLiteral("Quenlo"));
    RegistryStore store{folder};
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(StoreProcesses, TwoWritersAtOnceLoseNothing)
{
    constexpr int kEach = 200;
    QProcess *a = start({"write", folder, "a", QString::number(kEach)});
    QProcess *b = start({"write", folder, "b", QString::number(kEach)});
    EXPECT_EQ(finish(a), 0) << "writes that failed";
    EXPECT_EQ(finish(b), 0) << "writes that failed";

    int missing = 0;
    for (const char *prefix : {"a", "b"}) {
        for (int i = 0; i < kEach; ++i) {
            const QString name = QString::fromLatin1(prefix) + QString::number(i);
            const auto value = store.value(kRegistryKeyPath, name);
            if (!value || value->data != name.toUtf8() + '\0')
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0) << "of " << 2 * kEach << " values";
    const auto path = store.value(kRegistryKeyPath, QStringLiteral("Path"));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->data, QByteArray("/opt/quenlo", 12));
}

TEST_F(StoreProcesses, AReaderNeverFindsAValueMissingWhileAnotherProcessWrites)
{
    QProcess *writer = start({"write", folder, "w", "300"});
    QProcess *reader = start({"read", folder, "6000"});
    QProcess *second = start({"read", folder, "6000"});
    EXPECT_EQ(finish(writer), 0) << "writes that failed";
    EXPECT_EQ(finish(reader), 0) << "reads that found Path missing";
    EXPECT_EQ(finish(second), 0) << "reads that found Path missing";
    EXPECT_TRUE(store.value(kRegistryKeyPath, QStringLiteral("Path")));
}

// What a write finds beside the store when an earlier writer ended without letting go: a holder
// killed outright, or the pid file of a lock taken by an older build. Neither must hold up a write.
TEST_F(StoreProcesses, AWriterKilledWhileHoldingTheLockHoldsUpNoWrite)
{
    const QString lockFile = folder + QStringLiteral("/registry.json.lock");
    QProcess *holder = start({"hold", lockFile});
    ASSERT_TRUE(holder->waitForReadyRead(20000));
    ASSERT_EQ(holder->readLine().trimmed(), QByteArray("held"));
    // While it lives the lock is really taken: the holder is not a process that merely ran.
    common::FileLock probe(lockFile);
    const auto busy = probe.tryLock();
    ASSERT_TRUE(busy) << busy.message().toStdString();
    EXPECT_EQ(*busy, common::FileLock::Taken::Busy);

    holder->kill(); // SIGKILL: nothing of the holder's runs any more
    ASSERT_TRUE(holder->waitForFinished(20000));
    RegistryStore::Value after{REG_SZ, QByteArray("after", 6)};
    EXPECT_TRUE(store.setValue(kRegistryKeyPath, QStringLiteral("After"), after));
    const auto read = store.value(kRegistryKeyPath, QStringLiteral("After"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data, after.data);
    EXPECT_TRUE(store.value(kRegistryKeyPath, QStringLiteral("Path")));
}

TEST_F(StoreProcesses, ALockFileLeftByAnOlderWriterHoldsUpNoWrite)
{
    const QString lockFile = folder + QStringLiteral("/registry.json.lock");
    QFile left(lockFile);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("999999\nquenlo\nsomehost\n");
    left.close();
    RegistryStore::Value after{REG_SZ, QByteArray("after", 6)};
    EXPECT_TRUE(store.setValue(kRegistryKeyPath, QStringLiteral("After"), after));
    EXPECT_TRUE(store.value(kRegistryKeyPath, QStringLiteral("After")));
    EXPECT_FALSE(QFileInfo::exists(lockFile)) << "a write leaves no lock file behind";
}

} // namespace
