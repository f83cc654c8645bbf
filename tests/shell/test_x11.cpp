// The real window on a real X server with no window manager (Xvfb), where nobody but the player
// places its windows: the options dialog and the tag editor open centred over the main window, and
// dragging the background moves the window by the pointer's movement, because the window system
// refuses to move it (there is no manager to hand the move to); and once a dialog has closed, the
// keys typed reach the player's window again (nobody else would give it the keyboard back); and
// dragging the bottom edge makes the window taller by the pointer's movement, for the same reason.
//
// The window runs in a second copy of this program (the DISABLED_OnX11 test, run only when asked
// for by name) under QT_QPA_PLATFORM=xcb; xdotool moves and presses the X server's pointer.
#include "ChildProcess.h"
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/settings/widgets/frmOptions.h"
#include "player/tags/widgets/FrmID3.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

using child_process::Child;
using child_process::report;

QString rectText(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// ---- the side that runs on the X server ----

// Polled: the tag editor is modal and reports once the X server has shown it; then it is cancelled.
void reportEditor(int tries)
{
    auto *editor = qobject_cast<FrmID3 *>(QApplication::activeModalWidget());
    if (editor && editor->isVisible() && editor->windowHandle() && editor->windowHandle()->isExposed()) {
        report(QStringLiteral("editor ") + rectText(editor->frameGeometry()));
        editor->reject();
    } else if (tries > 0) {
        QTimer::singleShot(20, [tries] { reportEditor(tries - 1); });
    } else if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
    }
}

class DISABLED_OnX11 : public WindowFixture
{
};

TEST_F(DISABLED_OnX11, ServesThePointer)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto window = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    const QString tone = dir.filePath("tone.mp3");
    ASSERT_TRUE(fixtures::makeMp3(tone, 0.2));
    ASSERT_TRUE(window->controller().playlist().AddSong(tone));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    // Off the screen's centre, where a dialog placed by nobody would not be centred either, and
    // far enough from its edges that the wide tag editor need not be pushed back onto it.
    window->move(250, 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == QPoint(250, 150); }, 10000));
    report(QStringLiteral("window ") + rectText(window->frameGeometry()));

    child<QAction>(*window, "mnuOptions")->trigger();
    QPointer<frmOptions> options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options, 30000));
    report(QStringLiteral("options ") + rectText(options->frameGeometry()));
    options->close();

    child<PlaylistView>(*window, "lstPlayList1")->selectAndShowSong(1);
    QTimer::singleShot(0, [] { reportEditor(1000); });
    child<QAction>(*window, "mnuFileInfo")->trigger();

    // Between the playlist panel and the bottom row: no control lies there.
    const QPoint background(3, 372);
    ASSERT_EQ(window->childAt(background), nullptr);
    const QPoint global = window->mapToGlobal(background);
    report(QStringLiteral("background %1 %2").arg(global.x()).arg(global.y()));

    // Every place the window goes to, as the X server reports it.
    QPoint last = window->frameGeometry().topLeft();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QPoint now = window->frameGeometry().topLeft();
        if (now != last)
            report(QStringLiteral("at %1 %2").arg(now.x()).arg(now.y()));
        last = now;
    });
    watch.start(10);

    bool told = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] { told = true; });
    report(QStringLiteral("ready"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 120000));
    // The driver's line can come before the X server's button release is read: give the release
    // its time, so only a drag that really stays on tells "dragging 1".
    (void)QTest::qWaitFor([&] { return !window->drag().dragging(); }, 10000);
    report(QStringLiteral("dragging %1").arg(window->drag().dragging() ? 1 : 0));
}

// Waits for the driver's key, then tells whether the player heard it: the engine went to `state`.
void reportKey(const char *after, FakeMediaEngine &engine, int state)
{
    report(QStringLiteral("%1 closed").arg(QString::fromLatin1(after)));
    const bool heard = QTest::qWaitFor([&] { return engine.MediaState() == state; }, 20000);
    report(QStringLiteral("%1 heard %2").arg(QString::fromLatin1(after)).arg(heard ? 1 : 0));
}

TEST_F(DISABLED_OnX11, GivesTheKeysBack)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto window = start();
    const QString tone = dir.filePath("tone.mp3");
    ASSERT_TRUE(fixtures::makeMp3(tone, 0.2));
    ASSERT_TRUE(window->controller().playlist().AddSong(tone));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 10000));

    // The options dialog, shown and closed: X (Play) then reaches the player.
    child<QAction>(*window, "mnuOptions")->trigger();
    QPointer<frmOptions> options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == options; }, 10000));
    options->close();
    reportKey("options", engine, MediaEngine::Playing);

    // The tag editor, modal, shown and cancelled: V (Stop) then reaches the player.
    child<PlaylistView>(*window, "lstPlayList1")->selectAndShowSong(1);
    QTimer::singleShot(0, [] { reportEditor(1000); });
    child<QAction>(*window, "mnuFileInfo")->trigger();
    reportKey("editor", engine, MediaEngine::Stopped);
}

// The bottom edge on a real X server with no manager to hand the resize to: the window follows the
// pointer itself. Every height the window takes is told; at the end, what moved with it.
TEST_F(DISABLED_OnX11, GrowsByItsBottomEdge)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto window = start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    window->move(200, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == QPoint(200, 100); }, 10000));
    QWidget *edge = child(*window, "BottomEdge");
    ASSERT_TRUE(edge);
    const QPoint grip = edge->mapToGlobal(QPoint(edge->width() / 3, edge->height() / 2));
    report(QStringLiteral("edge %1 %2 height %3").arg(grip.x()).arg(grip.y()).arg(window->height()));

    int last = window->height();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window->height() != last)
            report(QStringLiteral("height %1").arg(window->height()));
        last = window->height();
    });
    watch.start(10);

    bool told = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] { told = true; });
    report(QStringLiteral("ready"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 120000));
    report(QStringLiteral("final %1 %2 %3 %4")
               .arg(window->height())
               .arg(child(*window, "Picture4")->height())
               .arg(child(*window, "lstPlayList1")->height())
               .arg(child(*window, "Command1")->y()));
}

// ---- the driving side ----

QRect rectFrom(const QRegularExpressionMatch &m)
{
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

QRegularExpression rectLine(const char *name)
{
    return QRegularExpression(QString::fromLatin1(name) + QStringLiteral(" (-?\\d+) (-?\\d+) (\\d+) (\\d+)"));
}

// Runs the window of DISABLED_OnX11.`test` on the X server.
void startWindow(Child &window, const child_process::XServer &x, const QString &test = QStringLiteral("ServesThePointer"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    window.process.setProcessEnvironment(env);
    window.process.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=DISABLED_OnX11.") + test});
    ASSERT_TRUE(window.process.waitForStarted(30000));
}

// A left-button drag on the background by (50, 35) in two moves, with the X server's pointer;
// true when the window got there, as the X server shows it, while the button was held.
bool dragBy50And35(const child_process::XServer &x, Child &window, const QRect &from,
                   const QRegularExpressionMatch &background)
{
    const int bx = background.captured(1).toInt();
    const int by = background.captured(2).toInt();
    const QPoint there = from.topLeft() + QPoint(50, 35);
    EXPECT_TRUE(x.moveTo(bx, by));
    EXPECT_TRUE(x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    EXPECT_TRUE(x.moveTo(bx + 30, by + 20));
    EXPECT_TRUE(x.moveTo(bx + 50, by + 35));
    // The window keeps the pressed point under the pointer; it hears of the pointer a moment later.
    std::optional<QPoint> at;
    for (int look = 0; look < 100 && at != there; ++look) {
        window.waitForLine(QRegularExpression(QStringLiteral("at %1 %2").arg(there.x()).arg(there.y())), 50);
        at = x.windowPosition(window.process.processId());
    }
    EXPECT_TRUE(x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_EQ(at, there) << window.out.toStdString();
    return at == there;
}

TEST(NoWindowManager, DialogsOpenCentredAndTheBackgroundDragMovesTheWindow)
{
    if (child_process::programPath("Xvfb").isEmpty() || child_process::programPath("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();

    Child window;
    startWindow(window, x);
    const auto main = window.waitForLine(rectLine("window"));
    const auto options = window.waitForLine(rectLine("options"));
    const auto editor = window.waitForLine(rectLine("editor"));
    const auto background = window.waitForLine(QRegularExpression(QStringLiteral("background (\\d+) (\\d+)")));
    const auto ready = window.waitForLine(QRegularExpression(QStringLiteral("ready")));
    ASSERT_TRUE(ready.hasMatch()) << window.out.toStdString() << window.err.right(3000).toStdString();

    const QRect w = rectFrom(main);
    for (const auto &[name, match] : {std::pair{"options", options}, std::pair{"editor", editor}}) {
        ASSERT_TRUE(match.hasMatch()) << name;
        const QRect d = rectFrom(match);
        EXPECT_NE(d.topLeft(), QPoint(0, 0)) << name;
        // Centred to the pixel (halves of an odd difference round down), and on the 640 x 640 screen.
        const QPoint off = d.center() - w.center();
        EXPECT_LE(std::abs(off.x()), 1) << name << " " << rectText(d).toStdString() << " over " << rectText(w).toStdString();
        EXPECT_LE(std::abs(off.y()), 1) << name << " " << rectText(d).toStdString() << " over " << rectText(w).toStdString();
        EXPECT_TRUE(QRect(0, 0, 640, 640).contains(d)) << name;
    }

    // A left-button drag on the background: with nobody to hand the move to, the window follows
    // the pointer itself.
    dragBy50And35(x, window, w, background);
    window.process.write("done\n");
    window.process.closeWriteChannel();
    const bool finished = window.finish();
    EXPECT_TRUE(window.out.contains("dragging 0")) << window.out.toStdString();
    EXPECT_TRUE(finished) << window.out.toStdString() << window.err.right(3000).toStdString();
}

TEST(NoWindowManager, TheKeysReachThePlayerAfterItsDialogsClose)
{
    if (child_process::programPath("Xvfb").isEmpty() || child_process::programPath("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();
    Child window;
    startWindow(window, x, QStringLiteral("GivesTheKeysBack"));
    // Keys as a user types them, to whichever window the X server gives the keyboard.
    for (const auto &[dialog, key] : {std::pair{"options", "x"}, std::pair{"editor", "v"}}) {
        const auto closed = window.waitForLine(QRegularExpression(QString::fromLatin1(dialog) + QStringLiteral(" closed")));
        ASSERT_TRUE(closed.hasMatch()) << dialog << window.out.toStdString() << window.err.right(3000).toStdString();
        // The window hears of its focus a moment after the dialog has gone; keys are typed until
        // the player hears one (or it plainly never will).
        QRegularExpressionMatch heard;
        for (int tries = 0; tries < 40 && !heard.hasMatch(); ++tries) {
            EXPECT_TRUE(x.xdotool({QStringLiteral("key"), QString::fromLatin1(key)}));
            heard = window.waitForLine(QRegularExpression(QString::fromLatin1(dialog) + QStringLiteral(" heard (\\d)")), 500);
        }
        ASSERT_TRUE(heard.hasMatch()) << dialog << window.out.toStdString();
        EXPECT_EQ(heard.captured(1), QStringLiteral("1")) << dialog << window.out.toStdString();
    }
    EXPECT_TRUE(window.finish()) << window.out.toStdString() << window.err.right(3000).toStdString();
}

TEST(NoWindowManager, DraggingTheBottomEdgeMakesTheWindowTaller)
{
    if (child_process::programPath("Xvfb").isEmpty() || child_process::programPath("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";
    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();
    Child window;
    startWindow(window, x, QStringLiteral("GrowsByItsBottomEdge"));
    const auto edge = window.waitForLine(QRegularExpression(QStringLiteral("edge (\\d+) (\\d+) height (\\d+)")));
    const auto ready = window.waitForLine(QRegularExpression(QStringLiteral("ready")));
    ASSERT_TRUE(ready.hasMatch()) << window.out.toStdString() << window.err.right(3000).toStdString();
    const int ex = edge.captured(1).toInt(), ey = edge.captured(2).toInt(), opened = edge.captured(3).toInt();
    EXPECT_EQ(opened, 410);

    // Down by 60 pixels in two moves with the button held, then up by 20: the window's height
    // follows the pointer, the bottom edge staying under it.
    EXPECT_TRUE(x.moveTo(ex, ey));
    EXPECT_TRUE(x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    EXPECT_TRUE(x.moveTo(ex, ey + 30));
    EXPECT_TRUE(x.moveTo(ex, ey + 60));
    EXPECT_TRUE(window.waitForLine(QRegularExpression(QStringLiteral("height 470")), 20000).hasMatch())
        << window.out.toStdString();
    EXPECT_TRUE(x.moveTo(ex, ey + 40));
    EXPECT_TRUE(window.waitForLine(QRegularExpression(QStringLiteral("height 450")), 20000).hasMatch())
        << window.out.toStdString();
    EXPECT_TRUE(x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    // After the release the pointer's moves resize nothing.
    EXPECT_TRUE(x.moveTo(ex, ey + 90));
    QTest::qWait(200);
    window.process.write("done\n");
    window.process.closeWriteChannel();
    const auto final = window.waitForLine(QRegularExpression(QStringLiteral("final (\\d+) (\\d+) (\\d+) (\\d+)")));
    ASSERT_TRUE(final.hasMatch()) << window.out.toStdString() << window.err.right(3000).toStdString();
    // The window 40 px taller, and with it the playlist panel, its list and the bottom row.
    EXPECT_EQ(final.captured(1).toInt(), 450);
    EXPECT_EQ(final.captured(2).toInt(), 240);
    EXPECT_EQ(final.captured(3).toInt(), 217);
    EXPECT_EQ(final.captured(4).toInt(), 416);
    EXPECT_TRUE(window.finish()) << window.out.toStdString() << window.err.right(3000).toStdString();
}

} // namespace
