// The start folders of the open and save dialogs as a plain object, on real folders.
#include "player/playlist/DialogFolders.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Dialog = DialogFolders::Dialog;

class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        music = home + "/Music";
        ASSERT_TRUE(QDir().mkpath(home));
    }

    QTemporaryDir dir;
    QString home;
    QString music;
};

TEST_F(Folders, DefaultIsTheMusicFolderWhenItExistsElseHome)
{
    EXPECT_EQ(DialogFolders::DefaultFolder(music, home), home) << "named but never made";
    EXPECT_EQ(DialogFolders::DefaultFolder(QString(), home), home);
    ASSERT_TRUE(QDir().mkpath(music));
    EXPECT_EQ(DialogFolders::DefaultFolder(music, home), music);
    // A file by that name is no folder.
    ASSERT_TRUE(fixtures::writeAll(dir.filePath("notafolder"), "x"));
    EXPECT_EQ(DialogFolders::DefaultFolder(dir.filePath("notafolder"), home), home);
}

TEST_F(Folders, EachDialogRemembersItsOwnLastFolder)
{
    ASSERT_TRUE(QDir().mkpath(music));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a/b")));
    DialogFolders folders(music, home);
    EXPECT_EQ(folders.StartFolder(Dialog::Open), music);
    EXPECT_EQ(folders.StartFolder(Dialog::Save), music);

    const struct
    {
        Dialog dialog;
        QString chosen;
        QString open;
        QString save;
    } steps[] = {
        {Dialog::Open, dir.filePath("a/b/song.mp3"), dir.filePath("a/b"), music},
        {Dialog::Save, dir.filePath("a/list.mpl"), dir.filePath("a/b"), dir.filePath("a")},
        // A name typed without a folder of its own is taken from where it was typed: still a folder.
        {Dialog::Open, dir.filePath("a/./b/../new.mp3"), dir.filePath("a"), dir.filePath("a")},
        // Nothing chosen (a cancel) changes nothing.
        {Dialog::Save, QString(), dir.filePath("a"), dir.filePath("a")},
    };
    for (const auto &s : steps) {
        folders.Chosen(s.dialog, s.chosen);
        EXPECT_EQ(folders.StartFolder(Dialog::Open), s.open) << s.chosen.toStdString();
        EXPECT_EQ(folders.StartFolder(Dialog::Save), s.save) << s.chosen.toStdString();
    }
}

TEST_F(Folders, AFolderThatHasGoneFallsBackToTheDefault)
{
    DialogFolders folders(music, home);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("gone")));
    folders.Chosen(Dialog::Open, dir.filePath("gone/x.mp3"));
    EXPECT_EQ(folders.StartFolder(Dialog::Open), dir.filePath("gone"));
    ASSERT_TRUE(QDir(dir.filePath("gone")).removeRecursively());
    EXPECT_EQ(folders.StartFolder(Dialog::Open), home);
    ASSERT_TRUE(QDir().mkpath(music));
    EXPECT_EQ(folders.StartFolder(Dialog::Open), music);
}

} // namespace
