// The real window on a real Wayland compositor, weston. On Wayland a window cannot place itself, so
// dragging the borderless window by its background must ask the compositor to move it.
//
// Each test starts weston in a private runtime folder and runs the window in a second copy of this
// program (the DISABLED_OnCompositor tests, which run only when asked for by name) under
// QT_QPA_PLATFORM=wayland with the Wayland library's protocol trace (WAYLAND_DEBUG=1), so the
// requests the window sends to the compositor are read as the compositor receives them.
//
// Weston's headless backend has no seat, so nothing there can press a mouse button: it shows that
// the window starts and is shown. For the drag, weston runs on an X server (Xvfb) with its X11
// backend, whose seat is the X server's pointer; xdotool moves and presses that pointer, so the
// window gets real pointer events from the compositor, with the serials a move request needs.
#include "ChildProcess.h"
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"
#include "player/skin/widgets/SkinButton.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

using child_process::Child;
using child_process::programPath;
using child_process::report;

// ---- the side that runs on the compositor ----

class DISABLED_OnCompositor : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    }

};

TEST_F(DISABLED_OnCompositor, Shows)
{
    report(QStringLiteral("exposed %1x%2").arg(window->width()).arg(window->height()));
}

// Shows the window, tells where its Play button and a point of its background are, and reports
// what the pointer did until the driving test writes a line to standard input.
TEST_F(DISABLED_OnCompositor, ServesThePointer)
{
    engine.setDefaultDuration(600);
    ASSERT_TRUE(window->controller().playlist().AddSong(QStringLiteral("/m/song.wav")));
    QObject::connect(&engine, &MediaEngine::MediaStateChanged, window.get(),
                     [](int, int state) { report(QStringLiteral("state %1").arg(state)); });

    auto *play = child<SkinButton>(*window, "imgPlay");
    ASSERT_TRUE(play);
    const QPoint button = play->mapTo(window.get(), play->rect().center());
    // Between the playlist panel and the bottom row: no control lies there.
    const QPoint background(window->width() / 2, 372);
    ASSERT_EQ(window->childAt(background), nullptr);
    report(QStringLiteral("play %1 %2").arg(button.x()).arg(button.y()));
    report(QStringLiteral("background %1 %2").arg(background.x()).arg(background.y()));

    bool told = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] { told = true; });
    report(QStringLiteral("ready"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 120000));
    report(QStringLiteral("dragging %1").arg(window->drag().dragging() ? 1 : 0));
}

// ---- the driving side ----

class Compositor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        weston = programPath("weston");
        if (weston.isEmpty())
            GTEST_SKIP() << "weston is not installed (scripts/setup installs it)";
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        socket = QStringLiteral("quenlo-test-%1").arg(QCoreApplication::applicationPid());
    }

    // Starts weston with the given backend options; skips the test when it cannot start at all.
    void startWeston(const QStringList &backend, const QProcessEnvironment &base)
    {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        compositor.process.setProcessEnvironment(env);
        const QString log = runtime.filePath(QStringLiteral("weston.log"));
        // The kiosk shell needs no helper client of its own and shows the window at once.
        compositor.process.start(weston, QStringList{QStringLiteral("--socket=") + socket, QStringLiteral("--no-config"),
                                                     QStringLiteral("--shell=kiosk-shell.so"),
                                                     QStringLiteral("--log=") + log}
                                             + backend);
        const QString path = runtime.filePath(socket);
        const QDeadlineTimer deadline(30000);
        while (!QFile::exists(path) && compositor.process.state() != QProcess::NotRunning && !deadline.hasExpired())
            compositor.process.waitForFinished(50);
        if (!QFile::exists(path)) {
            const QByteArray why = fixtures::readAll(log).right(2000);
            GTEST_SKIP() << "weston could not start here: " << why.toStdString();
        }
    }

    // Runs the window of DISABLED_OnCompositor.<test> on the compositor.
    void startWindow(Child &window, const char *test, const QProcessEnvironment &base)
    {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        env.remove(QStringLiteral("DISPLAY"));
        // In the sanitizer build: the Wayland client library and Qt's shell plugin (unloaded before
        // the report, so it has no name to suppress by) keep a few allocations until exit. The
        // window's own code is leak-checked by the tests on the offscreen platform; every other
        // check of the sanitizers stays on here.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        window.process.setProcessEnvironment(env);
        window.process.start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=DISABLED_OnCompositor.") + QString::fromLatin1(test)});
        ASSERT_TRUE(window.process.waitForStarted(30000));
    }

    QString weston;
    QTemporaryDir runtime;
    QString socket;
    Child compositor;
};

// The protocol trace names each request the window sends as "-> interface@id.request(arguments)".
bool sent(const QByteArray &trace, const char *pattern)
{
    return QRegularExpression(QStringLiteral("-> ") + QString::fromLatin1(pattern)).match(QString::fromUtf8(trace)).hasMatch();
}

TEST_F(Compositor, HeadlessWestonShowsTheWindow)
{
    startWeston({QStringLiteral("--backend=headless-backend.so")}, QProcessEnvironment::systemEnvironment());
    if (IsSkipped())
        return;
    Child window;
    startWindow(window, "Shows", QProcessEnvironment::systemEnvironment());
    const auto shown = window.waitForLine(QRegularExpression(QStringLiteral("exposed (\\d+)x(\\d+)")));
    const bool finished = window.finish();
    ASSERT_TRUE(shown.hasMatch()) << window.out.toStdString() << window.err.right(3000).toStdString();
    EXPECT_TRUE(finished) << window.out.toStdString();
    // A toplevel of the xdg shell, captioned, with a picture committed to its surface.
    const std::string tail = window.err.right(3000).toStdString();
    EXPECT_TRUE(sent(window.err, R"(xdg_surface@\d+\.get_toplevel\(new id xdg_toplevel@\d+\))")) << tail;
    EXPECT_TRUE(sent(window.err, R"(xdg_toplevel@\d+\.set_title\("Quenlo"\))")) << tail;
    EXPECT_TRUE(sent(window.err, R"(wl_surface@\d+\.attach\(wl_buffer@)")) << tail;
    EXPECT_TRUE(sent(window.err, R"(wl_surface@\d+\.commit\(\))")) << tail;
}

TEST_F(Compositor, DragOnTheBackgroundAsksTheCompositorToMoveTheWindow)
{
    const QString xvfb = programPath("Xvfb");
    const QString xdotool = programPath("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup installs them)";

    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display);

    startWeston({QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                 QStringLiteral("--width=600"), QStringLiteral("--height=600")},
                env);
    if (IsSkipped())
        return;

    Child window;
    startWindow(window, "ServesThePointer", env);
    const auto play = window.waitForLine(QRegularExpression(QStringLiteral("play (\\d+) (\\d+)")));
    const auto background = window.waitForLine(QRegularExpression(QStringLiteral("background (\\d+) (\\d+)")));
    const auto ready = window.waitForLine(QRegularExpression(QStringLiteral("ready")));
    ASSERT_TRUE(ready.hasMatch()) << window.out.toStdString() << window.err.right(3000).toStdString();

    // Weston's output is its X window at the X screen's corner; the kiosk shell puts the window at
    // the output's corner.
    const auto xdo = [&](const QStringList &args) { return x.xdotool(args); };
    const auto moveTo = [&](const QRegularExpressionMatch &at, int dx = 0, int dy = 0) {
        return x.moveTo(at.captured(1).toInt() + dx, at.captured(2).toInt() + dy);
    };

    // A plain click on the Play button still plays, and asks for no move. Weston now and then
    // passes on no button at all for a click that comes right after the pointer entered the
    // window (the trace then shows the enter and no wl_pointer.button): the user clicks again.
    ASSERT_TRUE(moveTo(play));
    bool played = false;
    for (int click = 0; click < 10 && !played; ++click) {
        ASSERT_TRUE(xdo({QStringLiteral("click"), QStringLiteral("1")}));
        played = window.waitForLine(QRegularExpression(QStringLiteral("state 2")), 3000).hasMatch();
    }
    EXPECT_TRUE(played) << window.out.toStdString() << window.err.right(4000).toStdString();
    EXPECT_FALSE(sent(window.err, R"(xdg_toplevel@\d+\.move\()"));

    // A left-button drag on the background hands the move to the compositor.
    ASSERT_TRUE(moveTo(background));
    ASSERT_TRUE(xdo({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(moveTo(background, -20, -15));
    ASSERT_TRUE(moveTo(background, -40, -30));
    const bool asked =
        window.waitForError(QRegularExpression(QStringLiteral(R"(-> xdg_toplevel@\d+\.move\(wl_seat@\d+, \d+\))")));
    ASSERT_TRUE(xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
    window.process.write("done\n");
    window.process.closeWriteChannel();
    const bool finished = window.finish();
    EXPECT_TRUE(asked) << window.err.right(3000).toStdString();
    EXPECT_TRUE(finished) << window.out.toStdString();
    // The window's own drag ended when the compositor took it over.
    EXPECT_TRUE(window.out.contains("dragging 0")) << window.out.toStdString();
}

} // namespace
