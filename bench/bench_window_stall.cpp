// How long the window's thread is held while the real GStreamer engine works: the longest gap
// between two turns of the window's event loop, seen by a 1 ms timer in the real window on an X
// server of its own (Xvfb, Qt's xcb platform).
//
// Three parts, each with min/median/max:
//   start-up   the window built, shown and run with a playlist whose song 1 is a MIDI file (the
//              soundfont is loaded as it prerolls), from the first turn of the loop until the
//              engine has answered and half a second more; a fresh engine and window each run
//   opens      200 songs opened and played in turn with the window's Next key: MP3 with and
//              without a Xing header, wave and MIDI, 30 s each, made by lame and sox as the tests
//              make them; the figure is the longest gap from the key until the engine has answered
//   seeks      200 drags of the seek bar's knob, as a user drags it, while a wave file plays
//   slow disk  tagged MP3 songs on a disk whose every open and read waits (quenlo-slowfs, FUSE;
//              --slow-ms each, 25 by default): 40 opens with Next, the figure from the key until
//              the engine plays and the desktop's album and cover lookups have had their time;
//              and 20 Cancels of a walk of a folder of 300 such songs, from the Cancel until the
//              walk has ended. Under dbus-run-session the desktop's controls are on the bus, and
//              each song shown is told to it with its metadata, as on a desktop.
// Goal: no gap over 16 ms (one frame at 60 Hz). Run pinned and paired, e.g.
//   taskset -c 2,3 dbus-run-session bench_window_stall [--startups N] [--opens N] [--seeks N]
//       [--slow-opens N] [--slow-cancels N] [--slow-ms N]
#include "bench/BenchSupport.h"
#include "player/playback/GstMediaEngine.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SlowDisk.h"

#include "player/playback/EngineProxy.h"
#include "player/shell/controller/PlayerController.h"
#include "player/shell/window/frmMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QProgressDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QShortcut>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::XServer;

// ---- the watch inside the window ----

// What the window's thread did during a gap: ran (its own CPU time), waited on a run queue for a
// CPU (ready to run while other threads had the cores), or neither: waited for something.
struct ThreadUse
{
    double cpuMs = 0;
    double queuedMs = 0;

    // The kernel's scheduler figures for the calling thread: time on a CPU, time waiting on a run
    // queue (nanoseconds).
    static ThreadUse now()
    {
        ThreadUse use;
        if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long running = 0, queued = 0;
            if (std::fscanf(f, "%llu %llu", &running, &queued) == 2) {
                use.cpuMs = double(running) / 1e6;
                use.queuedMs = double(queued) / 1e6;
            }
            std::fclose(f);
        }
        return use;
    }
    ThreadUse since(const ThreadUse &before) const { return {cpuMs - before.cpuMs, queuedMs - before.queuedMs}; }
};

// A 1 ms timer in the window: the gap between two of its turns is how long the window's thread
// was kept from its event loop.
class StallWatch
{
public:
    explicit StallWatch(QWidget &window) : timer_(&window)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const ThreadUse use = ThreadUse::now();
            if (last_ >= 0 && double(now - last_) / 1e6 > longest_) {
                longest_ = double(now - last_) / 1e6;
                longestUse_ = use.since(lastUse_);
            }
            last_ = now;
            lastUse_ = use;
            ++turns_;
        });
        clock_.start();
        timer_.start();
    }
    // Starts a new span: the longest gap is counted from the next turn on.
    void reset()
    {
        longest_ = 0;
        longestUse_ = {};
        last_ = clock_.nsecsElapsed();
        lastUse_ = ThreadUse::now();
    }
    double longest() const { return longest_; }
    // What the window's thread did during the longest gap.
    const ThreadUse &longestUse() const { return longestUse_; }
    long turns() const { return turns_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    ThreadUse lastUse_;
    double longest_ = 0;
    ThreadUse longestUse_;
    long turns_ = 0;
};

// Of the gaps over 16 ms: how many the window's thread spent mostly running, how many mostly
// ready to run but waiting for a CPU that other threads had, and how many waiting for something.
struct StallKinds
{
    int running = 0;
    int queued = 0;
    int waiting = 0;
    void add(double gapMs, const ThreadUse &use)
    {
        if (gapMs <= 16.0)
            return;
        if (use.cpuMs >= gapMs / 2)
            ++running;
        else if (use.queuedMs >= gapMs / 2)
            ++queued;
        else
            ++waiting;
    }
    void print(const char *what) const
    {
        std::printf("  %-32s of those over 16 ms: %d running, %d waiting for a CPU, %d waiting for something "
                    "else\n",
                    what, running, queued, waiting);
    }
};

// Runs the event loop until condition holds (or the bound passes), then for two more turns of the
// watch, so the gap that ends with the engine's answer is counted.
bool spinUntil(const StallWatch &watch, const std::function<bool()> &condition, int boundMs = 30000)
{
    QElapsedTimer bound;
    bound.start();
    while (!condition()) {
        if (bound.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const long turns = watch.turns();
    while (watch.turns() < turns + 2 && bound.elapsed() <= boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return true;
}

void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char *what) const
    {
        if (values.empty()) {
            std::printf("%-34s no runs\n", what);
            return;
        }
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        const long over = std::count_if(v.begin(), v.end(), [](double x) { return x > 16.0; });
        std::printf("%-34s n=%-4zu min %8.2f  median %8.2f  max %8.2f ms   over 16 ms: %ld\n", what, v.size(),
                    v.front(), median, v.back(), over);
    }
};

// ---- the player ----

struct Install
{
    QTemporaryDir dir;
    QString app;

    Install()
    {
        app = dir.path() + QStringLiteral("/app/");
        fixtures::copyDefaultSkin(app + QStringLiteral("images/"));
    }
    void setPlaylist(const QStringList &songs) const
    {
        QByteArray lines;
        for (const QString &path : songs)
            lines += path.toUtf8() + "\r\n";
        fixtures::writeAll(app + QStringLiteral("playlist.mpl"), lines);
    }
};

struct Player
{
    EngineProxy engine{[] { return std::make_unique<GstMediaEngine>(); }};
    std::unique_ptr<frmMain> window;

    explicit Player(const Install &install)
    {
        window = std::make_unique<frmMain>(PlayerServices{
            engine, install.dir.path() + QStringLiteral("/store"),
            [](const QString &text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); },
            [&install](const QString &, const QString &) { return install.dir.path() + QStringLiteral("/app"); }});
    }
    ~Player() { window.reset(); }

    // The window's own shortcut for a key, as pressing it runs it.
    void press(Qt::Key key) const
    {
        for (QShortcut *shortcut : window->findChildren<QShortcut *>())
            if (shortcut->key() == QKeySequence(key)) {
                Q_EMIT shortcut->activated();
                return;
            }
        std::fprintf(stderr, "no shortcut for key %d\n", int(key));
    }

    // Drags the seek bar's knob to share of its track, as a user does it (on the knob's label).
    void dragKnobTo(double share) const
    {
        QWidget *bar = window->findChild<QWidget *>(QStringLiteral("KelSlider1"));
        QWidget *knob = bar ? bar->findChild<QWidget *>(QStringLiteral("Slider")) : nullptr;
        QLabel *label = bar ? bar->findChild<QLabel *>(QStringLiteral("lblPercent")) : nullptr;
        if (!knob || !label) {
            std::fprintf(stderr, "no seek bar\n");
            return;
        }
        const auto onLabel = [&](int barX) { return QPoint(barX - knob->x() - label->x(), knob->height() / 2); };
        const int grab = knob->x() + 4;
        const int target = int(std::lround(share * (bar->width() - knob->width()))) + 4;
        QTest::mousePress(label, Qt::LeftButton, {}, onLabel(grab));
        QTest::mouseMove(label, onLabel(target));
        QTest::mouseRelease(label, Qt::LeftButton, {}, onLabel(target));
    }
};

int option(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    const int startups = option(argc, argv, "--startups", 10);
    const int opens = option(argc, argv, "--opens", 200);
    const int seeks = option(argc, argv, "--seeks", 200);

    XServer x;
    if (x.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);

    // The songs: two of each kind, 30 s long.
    QTemporaryDir songs;
    const double seconds = 30;
    struct Kind
    {
        const char *name;
        QStringList files;
    };
    std::vector<Kind> kinds = {{"MP3 with a Xing header", {}}, {"MP3 without a Xing header", {}}, {"wave", {}}, {"MIDI", {}}};
    for (int k = 0; k < 2; ++k) {
        const QString n = QString::number(k);
        kinds[0].files << songs.filePath("xing" + n + ".mp3");
        kinds[1].files << songs.filePath("plain" + n + ".mp3");
        kinds[2].files << songs.filePath("tone" + n + ".wav");
        kinds[3].files << songs.filePath("tune" + n + ".mid");
        const double hz = 440 + 110 * k;
        if (!fixtures::makeMp3(kinds[0].files.back(), seconds, hz) || !fixtures::makeMp3(kinds[1].files.back(), seconds, hz, {"-t"})
            || !fixtures::makeToneWav(kinds[2].files.back(), seconds, hz) || !fixtures::makeMidi(kinds[3].files.back(), seconds)) {
            std::fprintf(stderr, "the songs could not be made (lame, sox)\n");
            return 1;
        }
    }
    // Song 1 is MIDI; then the kinds in turn. Never fewer than four rows, so a wave row is there
    // for the seeks whatever --opens asks (the seeks step to it with Next).
    QStringList list;
    std::vector<int> kindOf;
    for (int row = 0; row < std::max(opens + 1, 4); ++row) {
        const int kind = (row + 3) % 4;
        list << kinds[kind].files[(row / 4) % 2];
        kindOf.push_back(kind);
    }
    Install install;
    install.setPlaylist(list);

    // ---- start-up with a MIDI song 1 ----
    Figures startup;
    Figures startupBuild;
    for (int run = 0; run < startups; ++run) {
        QElapsedTimer built;
        built.start();
        Player player(install);
        if (const QString failed = player.window->controller().Form_Load().message(); !failed.isEmpty()) {
            std::fprintf(stderr, "start-up failed: %s\n", qPrintable(failed));
            return 1;
        }
        player.window->show();
        startupBuild.add(double(built.nsecsElapsed()) / 1e6);
        StallWatch watch(*player.window);
        watch.reset();
        if (!spinUntil(watch, [&] { return player.engine.isSettled() && player.engine.MediaState() == MediaEngine::Stopped; })) {
            std::fprintf(stderr, "start-up %d: song 1 did not open\n", run);
            return 1;
        }
        spinFor(500);
        startup.add(watch.longest());
    }

    // ---- opens, then seeks, on one player ----
    Figures perOpen;
    std::map<int, Figures> perKind;
    Figures perSeek;
    StallKinds openKinds;
    StallKinds seekKinds;
    int seeksLanded = 0;  // seeks that the engine then read back near the place dragged to
    double longestOverall = 0;
    {
        Player player(install);
        if (const QString failed = player.window->controller().Form_Load().message(); !failed.isEmpty()) {
            std::fprintf(stderr, "start-up failed: %s\n", qPrintable(failed));
            return 1;
        }
        player.window->show();
        StallWatch watch(*player.window);
        spinUntil(watch, [&] { return player.engine.isSettled(); });
        spinFor(300);
        for (int k = 0; k < opens; ++k) {
            const QString next = list[k + 1];
            watch.reset();
            player.press(Qt::Key_B);  // Next: opens and plays the next row
            if (!spinUntil(watch, [&] {
                    return player.engine.isSettled() && player.engine.MediaFile() == next
                        && player.engine.MediaState() == MediaEngine::Playing;
                })) {
                std::fprintf(stderr, "open %d (%s) did not play\n", k + 1, qPrintable(next));
                return 1;
            }
            perOpen.add(watch.longest());
            openKinds.add(watch.longest(), watch.longestUse());
            perKind[kindOf[k + 1]].add(watch.longest());
            longestOverall = std::max(longestOverall, watch.longest());
        }

        // A wave file plays; its knob is dragged back and forth.
        int row = 0;
        while (row < int(kindOf.size()) && kindOf[row] != 2)
            ++row;
        player.press(Qt::Key_V);  // Stop
        spinUntil(watch, [&] { return player.engine.isSettled(); });
        // Next steps one row on; more presses than rows means it never gets there.
        for (size_t presses = 0; player.window->controller().playOrder().Current() != row + 1; ++presses) {
            if (presses > kindOf.size()) {
                std::fprintf(stderr, "Next did not reach the wave row %d\n", row + 1);
                return 1;
            }
            player.press(Qt::Key_B);
            spinUntil(watch, [&] { return player.engine.isSettled(); });
        }
        spinUntil(watch, [&] { return player.engine.isSettled() && player.engine.MediaState() == MediaEngine::Playing; });
        for (int k = 0; k < seeks; ++k) {
            const double share = 0.1 + 0.8 * ((k * 37) % 100) / 100.0;
            watch.reset();
            player.dragKnobTo(share);
            if (!spinUntil(watch, [&] { return player.engine.isSettled(); })) {
                std::fprintf(stderr, "seek %d was not answered\n", k + 1);
                return 1;
            }
            perSeek.add(watch.longest());
            seekKinds.add(watch.longest(), watch.longestUse());
            longestOverall = std::max(longestOverall, watch.longest());
            const double duration = player.engine.MediaDuration();
            if (duration > 0 && std::abs(player.engine.MediaPosition() - share * duration) < 0.1 * duration)
                ++seeksLanded;
        }
    }

    // ---- a slow disk: opens of tagged songs, and Cancels of walks ----
    const int slowOpens = option(argc, argv, "--slow-opens", 40);
    const int slowCancels = option(argc, argv, "--slow-cancels", 20);
    const int slowMs = option(argc, argv, "--slow-ms", 25);
    Figures perSlowOpen;
    Figures perCancel;
    StallKinds slowOpenKinds;
    StallKinds cancelKinds;
    QString slowProblem;
    const bool onBus = QDBusConnection::sessionBus().isConnected();
    if (slowOpens > 0 || slowCancels > 0) {
        QTemporaryDir slowRoot;
        const QString source = slowRoot.filePath(QStringLiteral("source"));
        const QString mount = slowRoot.filePath(QStringLiteral("slow"));
        QDir().mkpath(source + QStringLiteral("/walk"));
        QDir().mkpath(mount);
        QStringList slowSongs;
        for (int k = 0; k < 4; ++k) {
            const QString name = QStringLiteral("/tagged%1.mp3").arg(k);
            if (!fixtures::makeMp3(source + name, seconds, 440 + 110 * k,
                                   {"--tt", QStringLiteral("Song %1").arg(k), "--ta", "Band", "--tl", "Album"})) {
                std::fprintf(stderr, "the songs could not be made (lame)\n");
                return 1;
            }
            slowSongs << mount + name;
        }
        for (int k = 0; k < 300; ++k)
            ::link(QFile::encodeName(source + QStringLiteral("/tagged0.mp3")).constData(),
                   QFile::encodeName(source + QStringLiteral("/walk/w%1.mp3").arg(k, 3, 10, QLatin1Char('0'))).constData());
        fixtures::SlowDisk disk(source, mount, slowMs);
        if (!disk.mounted()) {
            slowProblem = disk.problem();
        } else {
            Install slowInstall;
            slowInstall.setPlaylist({});
            Player player(slowInstall);
            if (const QString failed = player.window->controller().Form_Load().message(); !failed.isEmpty()) {
                std::fprintf(stderr, "start-up failed: %s\n", qPrintable(failed));
                return 1;
            }
            player.window->show();
            StallWatch watch(*player.window);
            bool added = false;
            player.window->controller().OpenPaths(slowSongs, false, [&](int) { added = true; });
            spinUntil(watch, [&] { return added && player.engine.isSettled(); }, 120000);
            // Repeat on: Next after the last song plays the first.
            player.window->controller().setCheck(PlayerCheck::cbRepeat, 1);
            player.press(Qt::Key_X);  // Play: song 1 opens and plays; Next goes on from there
            spinUntil(watch, [&] { return player.engine.isSettled() && player.engine.MediaState() == MediaEngine::Playing; },
                      120000);
            for (int k = 0; k < slowOpens; ++k) {
                const QString next = slowSongs[std::size_t(k + 1) % std::size_t(slowSongs.size())];
                watch.reset();
                player.press(Qt::Key_B);
                if (!spinUntil(watch, [&] {
                        return player.engine.isSettled() && player.engine.MediaFile() == next
                            && player.engine.MediaState() == MediaEngine::Playing;
                    }, 120000)) {
                    std::fprintf(stderr, "slow open %d (%s) did not play (open: %s, state %d)\n", k + 1, qPrintable(next),
                                 qPrintable(player.engine.MediaFile()), int(player.engine.MediaState()));
                    return 1;
                }
                // The album and cover lookups read the song too: their time is in the span.
                spinFor(4 * slowMs + 100);
                perSlowOpen.add(watch.longest());
                slowOpenKinds.add(watch.longest(), watch.longestUse());
            }
            player.press(Qt::Key_V);
            spinUntil(watch, [&] { return player.engine.isSettled(); });
            const Playlist &playlist = player.window->controller().playlist();
            for (int k = 0; k < slowCancels; ++k) {
                player.window->controller().OpenPaths({mount + QStringLiteral("/walk")}, false);
                QProgressDialog *box = nullptr;
                spinUntil(watch, [&] {
                    box = player.window->findChild<QProgressDialog *>();
                    return box != nullptr && box->isVisible();
                }, 120000);
                if (!box) {
                    std::fprintf(stderr, "cancel %d: no progress box\n", k + 1);
                    return 1;
                }
                watch.reset();
                box->cancel();
                if (!spinUntil(watch, [&] { return !playlist.Walking(); }, 120000)) {
                    std::fprintf(stderr, "cancel %d: the walk did not end\n", k + 1);
                    return 1;
                }
                perCancel.add(watch.longest());
                cancelKinds.add(watch.longest(), watch.longestUse());
                player.window->controller().playlist().Clear();
            }
        }
    }

    std::printf("The window thread's longest stall (gap between two turns of its event loop), Xvfb %s\n",
                x.display().c_str());
    startupBuild.print("start-up: build, load, show");
    startup.print("start-up (MIDI song 1): longest");
    perOpen.print("per open (all kinds)");
    for (const auto &[kind, figures] : perKind)
        figures.print(("  per open: " + std::string(kinds[std::size_t(kind)].name)).c_str());
    openKinds.print("opens:");
    perSeek.print("per seek");
    seekKinds.print("seeks:");
    std::printf("%-34s %d of %zu\n", "  seeks read back where dragged", seeksLanded, perSeek.values.size());
    std::printf("%-34s %.2f ms\n", "longest over opens and seeks", longestOverall);
    if (!slowProblem.isEmpty()) {
        std::printf("slow disk: not measured (%s)\n", qPrintable(slowProblem));
    } else if (slowOpens > 0 || slowCancels > 0) {
        std::printf("slow disk: every open and read waits %d ms; the desktop's controls %s\n", slowMs,
                    onBus ? "on a session bus" : "off (no session bus: run under dbus-run-session)");
        perSlowOpen.print("per open of a tagged MP3");
        slowOpenKinds.print("slow opens:");
        perCancel.print("per Cancel of a 300-song walk");
        cancelKinds.print("cancels:");
    }
    return 0;
}
