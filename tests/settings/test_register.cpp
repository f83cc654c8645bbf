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
        env.insert("HOME", dir.path());
        process.setProcessEnvironment(env);
        if (!workingDir.isEmpty())
            process.setWorkingDirectory(workingDir);
        process.start(tool(), args);
        if (!process.waitForFinished(20000))
            return -1;
        errors = process.readAllStandardError();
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
    EXPECT_EQ(run({"/opt/q"}, dir.path() + "/file"), 1);
    EXPECT_TRUE(errors.contains("can't write")) << errors.toStdString();
}

TEST_F(RegisterToolTest, RefusesAMissingFolderArgument)
{
    const QString config = dir.path() + "/config";
    EXPECT_EQ(run({}, config), 2);
    EXPECT_EQ(run({"/a", "/b"}, config), 2);
    EXPECT_FALSE(QFileInfo::exists(config + "/Quenlo"));
}

} // namespace
