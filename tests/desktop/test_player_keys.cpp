// The keys of the running player, pressed as a user's keyboard presses them: the built player on a
// real X server with no window manager and on its real engine, xdotool typing through the server's
// own keyboard map (the media keys among it, as a multimedia keyboard sends them). What each press
// did is read from outside, through the desktop's media controls on a bus of the test's own: the
// playback status and the song. X11 reports most keyboards' one play/pause key as "play", so that
// key toggles; Ctrl+Q ends the player as Exit does.
#include "tests/shell/ChildProcess.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PlayerHome.h"
#include "tests/support/SessionBus.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

constexpr int kPatience = 60000; // the machine may be busy; nothing here depends on speed

using child_process::programPath;

class RunningPlayerKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "gdbus"})
            if (programPath(tool).isEmpty())
                GTEST_SKIP() << tool << " is needed (scripts/setup installs it)";
        QString why;
        ASSERT_TRUE(home.make(&why)) << why.toStdString();
        ASSERT_TRUE(x.start(&why)) << why.toStdString();
        ASSERT_TRUE(bus.start(&why)) << why.toStdString();
        env = home.desktopSession(x.display, bus.address());

        // Songs long enough that none ends while the test runs, as the saved list of the last exit.
        const QString music = home.filePath("music");
        ASSERT_TRUE(QDir().mkpath(music));
        QByteArray list;
        for (const char *name : {"one.wav", "two.wav", "three.wav"}) {
            const QString song = music + "/" + name;
            ASSERT_TRUE(fixtures::makeToneWav(song, 120, 440, 8000, 1));
            songs << song;
            list += song.toUtf8() + "\r\n";
        }
        ASSERT_TRUE(fixtures::writeAll(home.installFolder + "/playlist.mpl", list));
    }

    void TearDown() override
    {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished(kPatience);
        }
    }

    // "Playing", "Paused" or "Stopped", and the song (1-based) the controls name, or 0.
    struct Heard
    {
        QString status;
        int song = 0;
        bool operator==(const Heard &) const = default;
    };

    Heard heard() const
    {
        Heard now;
        const QString status = bus.playerProperty("PlaybackStatus");
        for (const char *name : {"Playing", "Paused", "Stopped"})
            if (status.contains(QStringLiteral("'%1'").arg(QString::fromLatin1(name))))
                now.status = QString::fromLatin1(name);
        const QString metadata = bus.playerProperty("Metadata");
        for (int i = 0; i < songs.size(); ++i)
            if (metadata.contains("'" + QUrl::fromLocalFile(songs[i]).toString(QUrl::FullyEncoded) + "'"))
                now.song = i + 1;
        return now;
    }

    ::testing::AssertionResult becomes(const Heard &wanted) const
    {
        Heard now;
        if (QTest::qWaitFor([&] { return (now = heard()) == wanted; }, kPatience))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the controls say " << now.status.toStdString() << ", song " << now.song;
    }

    // The player's one window on the X server, once it shows; empty when it does not.
    QString window() const
    {
        QByteArray ids;
        (void)QTest::qWaitFor([&] {
            ids.clear();
            return x.xdotool({"search", "--onlyvisible", "--pid", QString::number(player.processId())}, &ids)
                   && !ids.trimmed().isEmpty();
        }, kPatience);
        const QList<QByteArray> shown = ids.trimmed().split('\n');
        EXPECT_EQ(shown.size(), 1) << "the window alone shows: " << ids.toStdString();
        return QString::fromLatin1(shown.first());
    }

    bool press(const char *key) const { return x.xdotool({"key", "--clearmodifiers", QString::fromLatin1(key)}); }

    fixtures::PlayerHome home;
    child_process::XServer x;
    fixtures::SessionBus bus;
    QProcessEnvironment env;
    QProcess player;
    QStringList songs;
};

TEST_F(RunningPlayerKeys, EachKeyDoesToThePlayerWhatItsButtonDoes)
{
    player.setProcessEnvironment(env);
    player.start(fixtures::PlayerHome::program(), {});
    ASSERT_TRUE(player.waitForStarted(kPatience));
    const QString id = window();
    ASSERT_FALSE(id.isEmpty());
    // With no window manager, nobody but the test gives the window the keyboard.
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", id}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard().status == "Stopped"; }, kPatience))
        << "the controls do not answer: " << player.readAllStandardError().toStdString();

    // The window takes keys once it hears of its focus: X is pressed until the player plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return press("x") && QTest::qWaitFor([&] { return heard().status == "Playing"; }, 1000); },
                                kPatience));
    ASSERT_TRUE(becomes({"Playing", 1}));

    const struct
    {
        const char *key;
        Heard after;
    } presses[] = {
        {"c", {"Paused", 1}},
        {"c", {"Playing", 1}},           // the Pause button resumes a paused song
        {"space", {"Paused", 1}},
        {"space", {"Playing", 1}},
        {"XF86AudioPause", {"Paused", 1}},
        {"XF86AudioPlay", {"Playing", 1}},
        {"XF86AudioPlay", {"Paused", 1}}, // the play key toggles
        {"b", {"Playing", 2}},
        {"XF86AudioNext", {"Playing", 3}},
        {"z", {"Playing", 2}},
        {"XF86AudioPrev", {"Playing", 1}},
        {"v", {"Stopped", 1}},
        {"space", {"Playing", 1}},       // from a stop, as Play
        {"XF86AudioStop", {"Stopped", 1}},
        {"XF86AudioPlay", {"Playing", 1}},
    };
    for (const auto &p : presses) {
        SCOPED_TRACE(p.key);
        ASSERT_TRUE(press(p.key));
        ASSERT_TRUE(becomes(p.after));
    }

    // Ctrl+Q ends the player as Exit does.
    ASSERT_TRUE(press("ctrl+q"));
    ASSERT_TRUE(player.waitForFinished(kPatience));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
}

} // namespace
