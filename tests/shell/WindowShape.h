#pragma once
// The window's shape on a real X server (Xvfb), with a window manager (openbox) and without, at a
// scale of 1 and of 2, across a restart with the saved size and place: after every drag of its
// edges and every view change, the bottom row is drawn where the X server sends its clicks, at the
// window's bottom (no empty band, never cut off), the window never smaller than its layout and
// never past the screen, and the compact view and the hidden playlist come back to the height they
// left.
//
// Shared by the two test programs, one with openbox and one without, each well under half a minute.
//
// The window runs in a second copy of this program (DISABLED_ShapeOnX11, run only when asked for by
// name) under QT_QPA_PLATFORM=xcb, keeping its store and install folder in a folder of the driving
// test, so a second copy starts from what the first saved. xdotool moves and presses the X server's
// pointer; the driving test reads the window's place and size from the X server, and what the screen
// shows from a grab of the X server's screen, never from what the window believes.
#include "ChildProcess.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

namespace {

using child_process::Child;
using child_process::report;

// ---- the side that runs on the X server ----

class DISABLED_ShapeOnX11 : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The store and the install folder outlive this copy of the program.
        const QString shared = qEnvironmentVariable("QUENLO_SHAPE_DIR");
        ASSERT_FALSE(shared.isEmpty());
        app = shared + QStringLiteral("/app/");
        images = app + QStringLiteral("images/");
        store = shared + QStringLiteral("/store");
        answer = shared + QStringLiteral("/app");
        if (!QDir(images).exists()) {
            ASSERT_TRUE(QDir().mkpath(images));
            const QDir source(skinSource());
            for (const QString &name : source.entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(source.filePath(name), images + name)) << name.toStdString();
        }
    }
};

// Tells which widget each mouse press and release reached first (one that a widget leaves is
// offered to its parents too), and where on the screen, in the X server's pixels.
class ButtonReporter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool press = event->type() == QEvent::MouseButtonPress;
        if ((press || event->type() == QEvent::MouseButtonRelease) && watched->isWidgetType()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const auto seen = std::pair{mouse->timestamp(), press};
            if (seen != last_) {
                last_ = seen;
                const QPointF at = mouse->globalPosition() * static_cast<QWidget *>(watched)->devicePixelRatioF();
                report(QStringLiteral("%1 %2 %3 %4")
                           .arg(press ? QStringLiteral("press") : QStringLiteral("release"), watched->objectName())
                           .arg(qRound(at.x()))
                           .arg(qRound(at.y())));
            }
        }
        return false;
    }

private:
    std::pair<quint64, bool> last_{~quint64(0), false};
};

TEST_F(DISABLED_ShapeOnX11, Runs)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    window = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    ButtonReporter buttons;
    qApp->installEventFilter(&buttons);
    report(QStringLiteral("shown"));

    bool quit = false;
    QByteArray pending;
    const auto run = [&](const QByteArray &line) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        const QByteArray &command = words.first();
        if (command == "grab") {
            // The X server's screen as it shows now, the window's own drawing or not.
            const QImage shot = window->screen()->grabWindow(0).toImage();
            report(QStringLiteral("grabbed %1").arg(shot.save(QString::fromUtf8(words.value(1))) ? 1 : 0));
            return;
        }
        if (command == "size") {
            report(QStringLiteral("size %1 %2").arg(window->width()).arg(window->height()));
            return;
        }
        if (command == "quit") {
            window->close();
            quit = true;
            return;
        }
        const char *item = command == "compact" ? "mnuCompact" : command == "full" ? "mnuFullView" : "mnuHidePlaylist2";
        child<QAction>(*window, item)->trigger();
        report(QStringLiteral("did %1").arg(QString::fromUtf8(command)));
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            quit = true;
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (!line.trimmed().isEmpty())
                run(line);
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return quit; }, 240000));
    qApp->removeEventFilter(&buttons);
}

// ---- the driving side ----

// The layout in the window's own pixels: its size as it opens, the Clear button's middle column
// and height, and how far its bottom lies above the window's in the full view.
constexpr int kOpenWidth = 250;
constexpr int kOpenHeight = 410;
constexpr int kCompactHeight = 80;
constexpr int kClearX = 104;
constexpr int kButtonHeight = 17;
constexpr int kRowBelow = 17;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 1400;

class Shape
{
public:
    Shape(child_process::XServer &x, const QString &dir) : x_(x), dir_(dir) {}

    void start(int scale)
    {
        scale_ = scale;
        window_ = std::make_unique<Child>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x_.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        env.insert(QStringLiteral("QUENLO_SHAPE_DIR"), dir_);
        env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        env.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        window_->process.setProcessEnvironment(env);
        window_->process.start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--gtest_also_run_disabled_tests"),
                                QStringLiteral("--gtest_filter=DISABLED_ShapeOnX11.Runs")});
        ASSERT_TRUE(window_->process.waitForStarted(30000));
        ASSERT_TRUE(window_->waitForLine(QRegularExpression(QStringLiteral("shown"))).hasMatch()) << failure();
        lines_ = 0;
    }

    void quit()
    {
        send("quit");
        window_->process.closeWriteChannel();
        EXPECT_TRUE(window_->finish()) << failure();
        window_.reset();
    }

    // The window's geometry on the X server, once it is what the window itself has come to.
    QRect settled()
    {
        for (const QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
            const auto said = ask("size", QStringLiteral("size (\\d+) (\\d+)"));
            const auto there = x_.windowGeometry(window_->process.processId());
            if (said.hasMatch() && there
                && there->size() == QSize(said.captured(1).toInt(), said.captured(2).toInt()) * scale_)
                return *there;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "the window's size and the X server's never agreed" << failure();
        return {};
    }

    void view(const char *command)
    {
        ask(command, QStringLiteral("did %1").arg(QLatin1String(command)));
    }

    // A left-button drag from `from` by `by` (screen pixels), held until the X server has the
    // window at `expected` (a window manager takes the drag over once the window has heard of the
    // press, and follows the pointer as it hears of its moves; the pointer nudges it until then).
    // First a short probe the same way, so the window is known to follow before the long move.
    void drag(QPoint from, QPoint by, QSize expected)
    {
        const QRect before = settled();
        EXPECT_TRUE(x_.moveTo(from.x(), from.y()));
        EXPECT_TRUE(x_.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        EXPECT_TRUE(nextButton("press", from).hasMatch()) << failure();
        const auto towards = [this](int d) { return d > 0 ? 20 * scale_ : d < 0 ? -20 * scale_ : 0; };
        const QPoint probe(towards(by.x()), towards(by.y()));
        holdAt(from + probe, before.size() + QSize(probe.x(), probe.y()));
        holdAt(from + by, expected);
        EXPECT_TRUE(x_.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    }

    void dragBottom(const QRect &g, int dy, int height)
    {
        drag(QPoint(g.x() + g.width() / 3, g.bottom() - scale_), QPoint(0, dy), QSize(g.width(), height));
    }
    void dragRight(const QRect &g, int dx, int width)
    {
        drag(QPoint(g.right() - scale_, g.y() + g.height() / 3), QPoint(dx, 0), QSize(width, g.height()));
    }

    // The bottom row as the screen shows it: drawn at the window's bottom, and the X server's
    // clicks on what is drawn reach what is drawn, and a click just below it does not.
    void expectRowWhereItAnswers(const QRect &g, const std::string &what)
    {
        EXPECT_TRUE(QRect(0, 0, kScreenWidth, kScreenHeight).contains(g)) << what << ": the window runs off the screen";
        // The window paints a moment after it changed: the screen is looked at until the button
        // shows where it belongs (a window that never draws it there fails once the wait is over).
        const int x = g.x() + kClearX * scale_;
        int buttonTop = -1, buttonBottom = -1;
        const auto drawnRight = [&] {
            return std::abs((buttonBottom - buttonTop + 1) - kButtonHeight * scale_) <= scale_
                   && std::abs((g.bottom() - buttonBottom) - kRowBelow * scale_) <= scale_;
        };
        for (const QDeadlineTimer deadline(30000);; QThread::msleep(50)) {
            const QString path = dir_ + QStringLiteral("/shot.bmp");
            ASSERT_TRUE(ask("grab " + path.toUtf8(), QStringLiteral("grabbed 1")).hasMatch()) << what << failure();
            const QImage shot(path);
            ASSERT_EQ(shot.size(), QSize(kScreenWidth, kScreenHeight)) << what;
            const QRect seen = g.intersected(shot.rect());
            // From the window's bottom up, along the Clear button's middle: the background, then
            // the button (the first pixels unlike the background).
            const QRgb background = shot.pixel(seen.x() + scale_, seen.bottom());
            int y = seen.bottom();
            while (y >= seen.y() && shot.pixel(x, y) == background)
                --y;
            buttonBottom = y;
            while (y >= seen.y() && shot.pixel(x, y) != background)
                --y;
            buttonTop = y + 1;
            if (drawnRight() || deadline.hasExpired())
                break;
        }
        ASSERT_TRUE(drawnRight()) << what << ": the button is drawn at " << buttonTop - g.y() << "-"
                                  << buttonBottom - g.y() << " in a window " << g.height() << " high, not "
                                  << kRowBelow * scale_ << " above its bottom";
        expectRelease(QPoint(x, (buttonTop + buttonBottom) / 2), "cmdClear", what + ", on the drawn button");
        expectRelease(QPoint(x, buttonBottom + 3 * scale_), "frmMain", what + ", below the drawn button");
    }

    std::string failure() const
    {
        return window_ ? window_->out.right(3000).toStdString() + window_->err.right(3000).toStdString() : std::string();
    }

    int scale() const { return scale_; }

private:
    void send(const QByteArray &line)
    {
        window_->process.write(line + '\n');
        window_->process.waitForBytesWritten(30000);
    }

    // Sends a command and waits for the answer that comes after every line read so far.
    QRegularExpressionMatch ask(const QByteArray &command, const QString &answer)
    {
        send(command);
        return next(QRegularExpression(answer));
    }

    // The first line after those already taken that matches `pattern`; lines before it are taken.
    QRegularExpressionMatch next(const QRegularExpression &pattern)
    {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            const QStringList lines = QString::fromUtf8(window_->out).split(QLatin1Char('\n'));
            for (; lines_ < lines.size() - 1; ++lines_) {
                const auto m = pattern.match(lines[lines_]);
                if (m.hasMatch()) {
                    ++lines_;
                    return m;
                }
            }
            if (window_->process.state() == QProcess::NotRunning)
                break;
            window_->process.waitForReadyRead(100);
            window_->out += window_->process.readAllStandardOutput();
            window_->err += window_->process.readAllStandardError();
        }
        return {};
    }

    // Moves the held pointer to `at` until the X server has the window at `size`.
    void holdAt(QPoint at, QSize size)
    {
        const QPoint limit(kScreenWidth - 1, kScreenHeight - 1);
        at = QPoint(std::min(at.x(), limit.x()), std::min(at.y(), limit.y()));
        std::optional<QRect> there;
        for (const QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
            EXPECT_TRUE(x_.moveTo(at.x() - 1, at.y() - 1));
            EXPECT_TRUE(x_.moveTo(at.x(), at.y()));
            there = x_.windowGeometry(window_->process.processId());
            if (there && there->size() == size)
                return;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "the window never came to " << size.width() << "x" << size.height() << ", at "
                      << (there ? there->width() : -1) << "x" << (there ? there->height() : -1) << failure();
    }

    // The window's next press or release (`what`) at `at`, as far as the scale lets it tell where;
    // presses and releases elsewhere (the end of a drag) are passed over.
    QRegularExpressionMatch nextButton(const char *what, QPoint at)
    {
        const QRegularExpression line(QStringLiteral("%1 (\\w*) (\\d+) (\\d+)").arg(QLatin1String(what)));
        while (true) {
            const auto got = next(line);
            if (!got.hasMatch() || (std::abs(got.captured(2).toInt() - at.x()) <= scale_
                                    && std::abs(got.captured(3).toInt() - at.y()) <= scale_))
                return got;
        }
    }

    void expectRelease(QPoint at, const char *widget, const std::string &what)
    {
        EXPECT_TRUE(x_.moveTo(at.x(), at.y()));
        EXPECT_TRUE(x_.xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        const auto got = nextButton("release", at);
        ASSERT_TRUE(got.hasMatch()) << what << failure();
        EXPECT_EQ(got.captured(1).toStdString(), widget) << what << " at " << at.x() << "," << at.y();
    }

    child_process::XServer &x_;
    QString dir_;
    int scale_ = 1;
    std::unique_ptr<Child> window_;
    qsizetype lines_ = 0;
};

struct Case
{
    const char *name;
    bool manager;
    int firstScale;  // the run that drags and saves
    int secondScale; // the run that starts from what was saved
};

class WindowShape : public ::testing::TestWithParam<Case>
{
};

TEST_P(WindowShape, DrawnWhereItAnswersAfterEveryDragAndViewAndRestart)
{
    const Case setup = GetParam();
    if (child_process::programPath("Xvfb").isEmpty() || child_process::programPath("xdotool").isEmpty()
        || (setup.manager && child_process::programPath("openbox").isEmpty()))
        GTEST_SKIP() << "Xvfb, xdotool and openbox are needed (scripts/setup installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why, QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight))) << why.toStdString();
    if (setup.manager) {
        ASSERT_TRUE(x.startWindowManager(dir.filePath(QStringLiteral("wm"))));
    }

    Shape shape(x, dir.path());
    // The first run: the opening size, then drags of the bottom and the right edge.
    shape.start(setup.firstScale);
    int s = shape.scale();
    QRect g = shape.settled();
    EXPECT_EQ(g.size(), QSize(kOpenWidth, kOpenHeight) * s);
    shape.expectRowWhereItAnswers(g, "as it opens");

    shape.dragBottom(g, 100 * s, g.height() + 100 * s);
    const QRect taller = shape.settled();
    EXPECT_EQ(taller.height(), g.height() + 100 * s);
    EXPECT_EQ(taller.topLeft(), g.topLeft());
    shape.expectRowWhereItAnswers(taller, "100 taller");

    shape.dragBottom(taller, -400 * s, kOpenHeight * s);
    g = shape.settled();
    EXPECT_EQ(g.height(), kOpenHeight * s) << "never smaller than the layout";
    shape.expectRowWhereItAnswers(g, "dragged past the smallest");

    // To the screen's last line: the window ends there, not a pixel further.
    shape.dragBottom(g, kScreenHeight, kScreenHeight - g.y());
    g = shape.settled();
    EXPECT_EQ(g.bottom(), kScreenHeight - 1) << "the screen holds the window";
    shape.expectRowWhereItAnswers(g, "dragged to the screen's bottom");

    shape.dragBottom(g, -100 * s, g.height() - 100 * s);
    g = shape.settled();
    shape.dragRight(g, 60 * s, g.width() + 60 * s);
    g = shape.settled();
    EXPECT_EQ(g.width(), (kOpenWidth + 60) * s);
    shape.expectRowWhereItAnswers(g, "wider");
    const QRect saved = g;
    shape.quit();

    // The second run starts as the first ended, held within the screen at its scale.
    shape.start(setup.secondScale);
    const int s2 = shape.scale();
    g = shape.settled();
    if (s2 == s) {
        EXPECT_EQ(g, saved) << "the saved size and place";
    } else {
        EXPECT_EQ(g.width(), saved.width() / s * s2);
        EXPECT_EQ(g.height(), std::min(saved.height() / s * s2, kScreenHeight)) << "as saved, held within the screen";
    }
    shape.expectRowWhereItAnswers(g, "restarted");
    const QRect restored = g;

    // Every view change from the restored height, and back.
    const struct
    {
        std::vector<const char *> views;
        bool backToRestored; // the views end where they started
        bool compact;        // the views end in the compact view
    } cases[] = {
        {{"compact"}, false, true},
        {{"full"}, true, false},
        {{"hide"}, false, false},
        {{"show"}, true, false},
        {{"hide", "compact", "show", "full"}, true, false},
        {{"compact", "hide", "full"}, false, false},
        {{"show"}, true, false},
    };
    for (const auto &c : cases) {
        std::string what = "views";
        for (const char *v : c.views) {
            shape.view(v);
            what += std::string(" ") + v;
        }
        g = shape.settled();
        if (c.compact) {
            EXPECT_EQ(g.height(), kCompactHeight * s2) << what;
            continue;
        }
        if (c.backToRestored)
            EXPECT_EQ(g, restored) << what;
        else
            EXPECT_LT(g.height(), restored.height()) << what;
        shape.expectRowWhereItAnswers(g, what);
    }

    // And the edge still drags from there.
    shape.dragBottom(g, -40 * s2, restored.height() - 40 * s2);
    g = shape.settled();
    EXPECT_EQ(g.height(), restored.height() - 40 * s2);
    shape.expectRowWhereItAnswers(g, "dragged after the views");
    // A window manager keeps the end of its resize to itself: the slide that follows is the
    // program's own, and the window comes back to the height the drag left.
    const QRect dragged = g;
    shape.view("hide");
    shape.view("show");
    g = shape.settled();
    EXPECT_EQ(g, dragged) << "hidden and shown after the drag";
    shape.expectRowWhereItAnswers(g, "hidden and shown after the drag");
    shape.quit();
}

} // namespace
