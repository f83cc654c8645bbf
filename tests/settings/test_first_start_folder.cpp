// The first start of a user on a player installed for every user: the user's own install folder is
// made from the shared skin, once, and what the user already has stays theirs.
#include "player/settings/FirstStartFolder.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FirstStartFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        shared = dir.path() + "/usr/share/quenlo";
        user = dir.path() + "/home/.local/share/quenlo";
        ASSERT_TRUE(QDir().mkpath(shared + "/images"));
        ASSERT_TRUE(fixtures::writeAll(shared + "/images/skin.ini", "[Skin]\nshipped=1\n"));
        ASSERT_TRUE(fixtures::writeAll(shared + "/images/TitleBar.bmp", "BMshared"));
        // Installed read-only, as a package installs it.
        for (const char *name : {"/images/skin.ini", "/images/TitleBar.bmp"})
            ASSERT_TRUE(QFile(shared + name).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }

    QTemporaryDir dir;
    QString shared;
    QString user;
};

TEST_F(FirstStartFolder, AFreshUserGetsACopyOfTheSharedSkinTheyCanWrite)
{
    const auto folder = PrepareFirstStartFolder(shared, user);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, QFileInfo(user).canonicalFilePath() + "/");
    EXPECT_EQ(fixtures::readAll(user + "/images/skin.ini"), "[Skin]\nshipped=1\n");
    EXPECT_EQ(fixtures::readAll(user + "/images/TitleBar.bmp"), "BMshared");
    EXPECT_TRUE(QFileInfo(user + "/images/skin.ini").isWritable());
}

TEST_F(FirstStartFolder, WhatTheUserAlreadyHasIsKeptAndOnlyTheMissingFilesCome)
{
    ASSERT_TRUE(QDir().mkpath(user + "/images"));
    ASSERT_TRUE(fixtures::writeAll(user + "/images/skin.ini", "[Skin]\nmine=1\n"));
    ASSERT_TRUE(PrepareFirstStartFolder(shared, user));
    EXPECT_EQ(fixtures::readAll(user + "/images/skin.ini"), "[Skin]\nmine=1\n");
    EXPECT_EQ(fixtures::readAll(user + "/images/TitleBar.bmp"), "BMshared");
}

TEST_F(FirstStartFolder, AUsersOwnInstallIsUsedWhereItIs)
{
    // An install into the user's own data folder is that folder: nothing is copied onto itself.
    const auto folder = PrepareFirstStartFolder(shared, dir.path() + "/usr/share/../share/quenlo");
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, QFileInfo(shared).canonicalFilePath() + "/");
    EXPECT_EQ(QDir(shared + "/images").entryList(QDir::Files).size(), 2);
}

TEST_F(FirstStartFolder, WithoutASkinOrAPlaceForTheUsersFolderTheChoiceIsLeftToThePrompt)
{
    EXPECT_FALSE(PrepareFirstStartFolder(dir.path() + "/nowhere", user));
    EXPECT_FALSE(PrepareFirstStartFolder(QString(), user));
    EXPECT_FALSE(PrepareFirstStartFolder(shared, QString()));
    // A plain file stands where the user's folder would be made.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/home/.local/share"));
    ASSERT_TRUE(fixtures::writeAll(user, "not a folder"));
    EXPECT_FALSE(PrepareFirstStartFolder(shared, user));
    EXPECT_EQ(fixtures::readAll(user), "not a folder");
}

TEST(SharedDataFolder, LiesBesideTheProgramAsTheInstallPutsIt)
{
    const QString folder = SharedDataFolder("/opt/q/bin");
    EXPECT_TRUE(folder.startsWith("/opt/q/")) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith("/quenlo")) << folder.toStdString();
}

} // namespace
