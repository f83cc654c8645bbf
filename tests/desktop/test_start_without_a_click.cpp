// The built player started as a desktop starts it, on an X server with no window manager and a
// session bus of the test's own, with nobody there to click: a saved list holding a FLAC song (with
// "Play FLAC, Ogg, Opus and M4A files" turned off) and a skin picture that is no picture, so
// start-up has something to say. The window shows, the desktop's controls answer on the bus, a
// later start's songs go in, and the saved list comes back whole, all without a click; what start-up
// had to say stands beside the window. Everything is read from outside: the X server's windows,
// the bus, and the list the player saves at its end.
#include "player/settings/MoreFormatsSetting.h"
#include "player/settings/RegistryStore.h"
#include "tests/shell/ChildProcess.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PlayerHome.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TaggedFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <csignal>

#include <gtest/gtest.h>

namespace {

constexpr int kPatience = 60000;  // the machine may be busy; nothing here depends on speed

using child_process::programPath;

class StartWithoutAClick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "dbus-daemon", "gdbus"})
            if (programPath(tool).isEmpty())
                GTEST_SKIP() << tool << " is needed (scripts/setup installs it)";
        QString why;
        ASSERT_TRUE(root.make(&why)) << why.toStdString();
        ASSERT_TRUE(QDir().mkpath(root.filePath("music")));
        installFolder = root.installFolder;
        ASSERT_TRUE(x.start(&why)) << why.toStdString();
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();

        env = root.desktopSession(x.display, bus.address());
    }

    void TearDown() override
    {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished(kPatience);
        }
    }

    QProcess *start(QProcess &process, const QStringList &args)
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root.filePath("music"));
        process.start(fixtures::PlayerHome::program(), args);
        EXPECT_TRUE(process.waitForStarted(kPatience));
        return &process;
    }

    // The windows of the player the X server shows.
    int shownWindows() const
    {
        QByteArray ids;
        if (!x.xdotool({"search", "--onlyvisible", "--pid", QString::number(player.processId())}, &ids))
            return 0;
        return int(ids.trimmed().split('\n').size());
    }

    // What the desktop's controls say of the song the player has; empty until they answer.
    QString metadata() const { return bus.playerProperty("Metadata"); }

    fixtures::PlayerHome root;
    QString installFolder;
    child_process::XServer x;
    fixtures::SessionBus bus;
    QProcessEnvironment env;
    QProcess player;
};

TEST_F(StartWithoutAClick, TheWindowTheBusAndAHandOverAnswerAndTheSavedListComesBackWhole)
{
    const QString music = root.filePath("music") + "/";
    ASSERT_TRUE(fixtures::makeTaggedSong(music + "first.flac", 0.5));
    ASSERT_TRUE(fixtures::makeMp3(music + "second.mp3", 0.5));
    ASSERT_TRUE(fixtures::makeToneWav(music + "later.wav", 0.5));
    ASSERT_TRUE(fixtures::writeAll(installFolder + "/playlist.mpl",
                                   (music + "first.flac\r\n" + music + "second.mp3\r\n").toUtf8()));
    WriteMoreFormats(RegistryStore(root.filePath("config") + "/Quenlo"), false);
    const QStringList pictures =
        QDir(installFolder + "/images").entryList({"*.bmp", "*.png", "*.gif", "*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(pictures.isEmpty());
    ASSERT_TRUE(fixtures::writeAll(installFolder + "/images/" + pictures.first(), "not a picture"));

    start(player, {});
    // The window, and beside it the box that tells of the broken picture, which nobody clicks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWindows() >= 2; }, kPatience))
        << shownWindows() << " " << player.readAllStandardError().toStdString();
    // The desktop's controls answer: Play plays the saved list's first song, the FLAC.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !metadata().isEmpty(); }, kPatience));
    EXPECT_TRUE(bus.callPlayer("org.mpris.MediaPlayer2.Player.Play"));
    const QString url = QUrl::fromLocalFile(music + "first.flac").toString(QUrl::FullyEncoded);
    EXPECT_TRUE(QTest::qWaitFor([&] { return metadata().contains(url); }, kPatience)) << metadata().toStdString();
    // A later start hands its song over and ends.
    QProcess second;
    start(second, {"-e", "later.wav"});
    ASSERT_TRUE(second.waitForFinished(kPatience));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(player.state(), QProcess::Running);

    // Its end saves what it holds: the saved list whole, then the song handed over.
    ::kill(pid_t(player.processId()), SIGTERM);
    ASSERT_TRUE(player.waitForFinished(kPatience));
    const QString err = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(player.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("during start-up")) << err.toStdString();
    QString text = QString::fromUtf8(fixtures::readAll(installFolder + "/playlist.mpl"));
    text.replace("\r\n", "\n");
    EXPECT_EQ(text.split('\n', Qt::SkipEmptyParts),
              (QStringList{music + "first.flac", music + "second.mp3", music + "later.wav"}));
}

} // namespace
