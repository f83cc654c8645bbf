// Installing the default skin over an existing install folder: the bitmaps are put back, and the
// settings file is the user's once the player has run. The skin folder's own install script from this
// build tree is run into a temporary prefix.
#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SkinInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo::exists(script())) << script().toStdString();
        ASSERT_FALSE(cmake.isEmpty());
        images = dir.path() + "/prefix/share/quenlo/images/";
    }

    static QString script()
    {
        return QDir(QCoreApplication::applicationDirPath() + "/../skin").absoluteFilePath("cmake_install.cmake");
    }

    void install()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DESTDIR");
        process.setProcessEnvironment(env);
        process.start(cmake, {"-DCMAKE_INSTALL_PREFIX=" + dir.path() + "/prefix", "-P", script()});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    static QByteArray shipped()
    {
        return fixtures::readAll(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../skin/images/skin.ini");
    }

    QTemporaryDir dir;
    QString cmake = QStandardPaths::findExecutable("cmake");
    QString images;
};

TEST_F(SkinInstall, AFreshFolderGetsTheBitmapsAndTheShippedSettings)
{
    install();
    EXPECT_TRUE(QFileInfo(images + "TitleBar.bmp").isFile());
    EXPECT_TRUE(QFileInfo(images + "smallbutton.bmp").isFile());
    ASSERT_FALSE(shipped().isEmpty());
    EXPECT_EQ(fixtures::readAll(images + "skin.ini"), shipped());
}

struct ReinstallCase
{
    const char *name;
    bool settingsSaved; // the player's last exit wrote skin.ini; otherwise it deleted it
};

class SkinReinstall : public SkinInstall, public ::testing::WithParamInterface<ReinstallCase>
{
};

TEST_P(SkinReinstall, LeavesTheSettingsFileAsThePlayerLeftIt)
{
    install();
    const QByteArray saved = "255 //Playlist Font Color\r\n"; // what the user's exit left
    if (GetParam().settingsSaved)
        ASSERT_TRUE(fixtures::writeAll(images + "skin.ini", saved));
    else
        ASSERT_TRUE(QFile::remove(images + "skin.ini"));
    ASSERT_TRUE(QFile::remove(images + "TitleBar.bmp"));

    install();
    EXPECT_TRUE(QFileInfo(images + "TitleBar.bmp").isFile());
    EXPECT_EQ(QFileInfo::exists(images + "skin.ini"), GetParam().settingsSaved);
    if (GetParam().settingsSaved) {
        EXPECT_EQ(fixtures::readAll(images + "skin.ini"), saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinReinstall,
                         ::testing::Values(ReinstallCase{"SavedSettingsKept", true},
                                           ReinstallCase{"DeletedSettingsStayDeleted", false}),
                         [](const ::testing::TestParamInfo<ReinstallCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
