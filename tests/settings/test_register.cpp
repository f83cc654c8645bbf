// The install-time tool: what it records is what the start-up lookup reads, with no prompt.
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"
#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RegisterToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo(tool()).isExecutable()) << tool().toStdString();
    }

    static QString tool() { return QCoreApplication::applicationDirPath() + "/quenlo-register"; }

    // Runs the tool with its configuration folder under `configHome`; returns its exit code.
    int run(const QStringList &args, const QString &configHome, const QString &workingDir = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", configHome);
        // HOME is moved into the temporary folder as well, so a path built from it doesn't reach
        // the real home folder.
        env.insert("HOME", dir.path());
        process.setProcessEnvironment(env);
        if (!workingDir.isEmpty())
            process.setWorkingDirectory(workingDir);
        process.start(tool(), args);
        // A false result covers a tool that didn't start as well as one still running after 20
        // seconds. Both give -1, a code no test here expects, and errors then keeps its earlier
        // contents.
        if (!process.waitForFinished(20000))
            return -1;
        errors = process.readAllStandardError();
        // An exit code means something only after a normal exit, so a crash is turned into -1 too.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The folder the player's lookup finds; a failed lookup fails the test.
    QString lookup(const QString &configHome, int *prompts)
    {
        const common::Outcome<QString> found =
            RegistryQuery("Path", QStringLiteral("Enter the FULL path where Quenlo is installed"),
                          RegistryStore(configHome + "/Quenlo"), [prompts](const QString &, const QString &) {
                              ++*prompts;
                              return QString("/asked");
                          });
        EXPECT_TRUE(found) << found.message().toStdString();
        return found ? *found : QStringLiteral("<failed>");
    }

    QTemporaryDir dir;
    QByteArray errors;
};

struct FolderCase
{
    const char *given;
    const char *stored; // relative to the temporary folder when it starts without "/"
};

class RegisterToolFolders : public RegisterToolTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(RegisterToolFolders, RecordsTheFolderItselfForTheLookup)
{
    const QString config = dir.path() + "/config";
    // The temporary folder is the working directory, so the relative "prefix/share/quenlo" must be
    // recorded as that folder's path plus "/prefix/share/quenlo".
    ASSERT_EQ(run({GetParam().given}, config, dir.path()), 0) << errors.toStdString();
    QString expected = QString::fromUtf8(GetParam().stored);
    if (!expected.startsWith('/'))
        expected = dir.path() + "/" + expected;
    int prompts = 0;
    EXPECT_EQ(lookup(config, &prompts), expected);
    EXPECT_EQ(prompts, 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, RegisterToolFolders,
                         ::testing::Values(FolderCase{"/opt/q/share/quenlo", "/opt/q/share/quenlo"},
                                           FolderCase{"/opt/q/share/quenlo/", "/opt/q/share/quenlo"},
                                           FolderCase{"/opt/q/./share//quenlo", "/opt/q/share/quenlo"},
                                           FolderCase{"prefix/share/quenlo", "prefix/share/quenlo"}));

TEST_F(RegisterToolTest, ReplacesAnEarlierFolderAndKeepsTheStorePrivate)
{
    const QString config = dir.path() + "/config";
    ASSERT_EQ(run({"/first"}, config), 0);
    ASSERT_EQ(run({"/second"}, config), 0);
    int prompts = 0;
    EXPECT_EQ(lookup(config, &prompts), "/second");
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(QFileInfo(RegistryStore(config + "/Quenlo").filePath()).permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(RegisterToolTest, FailsLoudlyWhenTheStoreCannotBeWritten)
{
    ASSERT_TRUE(fixtures::writeAll(dir.path() + "/file", "x"));
    // The configuration folder is a regular file here, so no Quenlo folder can be created below
    // it.
    EXPECT_EQ(run({"/opt/q"}, dir.path() + "/file"), 1);
    EXPECT_TRUE(errors.contains("can't write")) << errors.toStdString();
}

// A configuration folder on a file system of its own that turns read-only or fills up after a first
// registration: the second fails loudly and the first one's store is left whole. The file system is
// a small tmpfs in a mount namespace of the test's own, so nothing outside it is touched.
struct SpoiltFolderCase
{
    const char *name;
    const char *spoil; // shell run between the two registrations, the mount point as $1
};

class RegisterToolSpoiltFolders : public RegisterToolTest, public ::testing::WithParamInterface<SpoiltFolderCase>
{
};

TEST_P(RegisterToolSpoiltFolders, FailsLoudlyAndKeepsTheEarlierStore)
{
    const QString mountPoint = dir.path() + "/config";
    const QString copy = dir.path() + "/copy/Quenlo";
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    ASSERT_TRUE(QDir().mkpath(copy));
    const QString script = QStringLiteral(
                               "mount -t tmpfs -o size=64k,mode=0700 tmpfs \"$1\" || exit 77\n"
                               "\"$2\" /first >/dev/null || exit 78\n"
                               "%1\n"
                               "\"$2\" /second 2>\"$3/errors\"; echo $? >\"$3/status\"\n"
                               "cp \"$1/Quenlo/registry.json\" \"$3/Quenlo/\"\n")
                               .arg(QString::fromUtf8(GetParam().spoil));
    // A chroot cannot have a mount namespace of its own (its root is no mount point whose
    // propagation could be made private), so the case is left out there, with unshare's reason.
    QProcess probe;
    probe.start("unshare", {"-m", "true"});
    ASSERT_TRUE(probe.waitForFinished(20000));
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no private mount namespace here: " << probe.readAllStandardError().toStdString();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", mountPoint);
    env.insert("HOME", dir.path());
    process.setProcessEnvironment(env);
    process.start("unshare", {"-m", "sh", "-c", script, "sh", mountPoint, tool(), dir.path() + "/copy"});
    ASSERT_TRUE(process.waitForFinished(20000));
    if (process.exitCode() == 77)
        GTEST_SKIP() << "no private mount here: " << process.readAllStandardError().toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QFile status(dir.path() + "/copy/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll().trimmed(), QByteArray("1"));
    QFile errorsFile(dir.path() + "/copy/errors");
    ASSERT_TRUE(errorsFile.open(QIODevice::ReadOnly));
    const QByteArray message = errorsFile.readAll();
    EXPECT_TRUE(message.contains("can't write") && message.contains("registry.json")) << message.toStdString();
    int prompts = 0;
    EXPECT_EQ(lookup(dir.path() + "/copy", &prompts), "/first");
    EXPECT_EQ(prompts, 0);
}

INSTANTIATE_TEST_SUITE_P(Spoilt, RegisterToolSpoiltFolders,
                         ::testing::Values(SpoiltFolderCase{"ReadOnly", "mount -o remount,ro \"$1\""},
                                           SpoiltFolderCase{"Full", "dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null; true"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegisterToolTest, RefusesAMissingFolderArgument)
{
    const QString config = dir.path() + "/config";
    EXPECT_EQ(run({}, config), 2);
    EXPECT_EQ(run({"/a", "/b"}, config), 2);
    // Zero and two arguments both give 2, and neither call may leave a store folder behind.
    EXPECT_FALSE(QFileInfo::exists(config + "/Quenlo"));
}

} // namespace
