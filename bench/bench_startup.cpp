// Start-up of the player as a user sees it: from the moment the process is started to the end of
// the first paint of its window on a real X server (Xvfb, Qt's xcb platform), and on to the moment
// the process goes quiet. The paint is watched from outside, through the X server's DAMAGE
// extension: the window's first paint is complete once everything drawn into it covers the whole
// window (a window the server merely cleared to one colour does not count). Nothing inside the
// player is asked.
//
// Cases: an empty list; a saved list of 10,000 and of 32,767 ID3v1-tagged MP3s in folders of 100;
// the 10,000 again from a cold page cache (where the machine lets this program drop it); and 10,000
// FLAC files tagged with Vorbis comments ("Play FLAC, Ogg, Opus and M4A files" on). Every
// case runs on an X server of its own, in a fresh home, after one start that is not counted.
//
//   bench_startup [--benchmark_...]          Quenlo alone, as Google Benchmark figures
//   bench_startup --compare [--runs N] [--case NAME] [--before PROGRAM]
//                                            Quenlo, a bare window, Audacious and Qmmp where
//                                            installed, in paired runs, with min/median/max and the
//                                            ratios (one case only with --case, e.g. Saved10000Flac;
//                                            with --before, another build's quenlo program too, as
//                                            "before")
//
// The bare window (bench-bare-window, built beside this program) is the yardstick: a frameless
// QWidget of the player's opening size that fills itself with one colour, started and watched the
// same way; its paint is complete once the whole window shows that colour.
//   (bench/compare_startup runs the second form.)
#include "bench/BenchSupport.h"
#include "player/settings/MoreFormatsSetting.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/RegistryStore.h"
#include "player/shell/controller/LayoutTable.h"
#include "player/shell/window/Twips.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegion>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using bench::XServer;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The players' chatter (audio device warnings) stays out of the figures.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

bool onPath(const char *program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// ---- the watch from outside ----

struct Run
{
    bool ok = false;
    std::string error;
    double paintMs = 0;  // process start to the first complete paint of a window
    double idleMs = 0;   // process start to the start of the first quiet spell after that paint
    double rssMB = 0;    // resident memory once quiet
};

// CPU time the process has used so far, in clock ticks (all its threads, finished ones included).
long cpuTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLong() + fields[12].toLong();  // utime, stime
}

double residentMB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// True when the window's pixels are not all one value: what the server paints by itself (a
// background colour) is one value; a drawn window is not. With `solid`, true when every pixel is
// that colour (0xRRGGBB), which no server clear gives.
bool drawnOn(xcb_connection_t *c, xcb_window_t window, int width, int height, std::optional<uint32_t> solid)
{
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr);
    if (!image)
        return false;
    const int length = xcb_get_image_data_length(image);
    const uint8_t *data = xcb_get_image_data(image);
    bool drawn = false;
    if (solid) {
        // Pixels as the server keeps them at depth 24: blue, green, red, pad.
        const uint8_t bgr[3] = {uint8_t(*solid), uint8_t(*solid >> 8), uint8_t(*solid >> 16)};
        drawn = length >= 4;
        for (int k = 0; k + 3 < length && drawn; k += 4)
            drawn = std::memcmp(bgr, data + k, 3) == 0;
    } else {
        for (int k = 4; k + 3 < length && !drawn; k += 4)
            drawn = std::memcmp(data, data + k, 3) != 0;
    }
    free(image);
    return drawn;
}

class Watch
{
public:
    explicit Watch(const std::string &display)
    {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (!c_ || xcb_connection_has_error(c_))
            return;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c_, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // the mask is in force
        ready_ = true;
    }
    ~Watch()
    {
        if (c_)
            xcb_disconnect(c_);
    }

    Run measure(const std::vector<std::string> &argv, const std::vector<std::string> &env, int timeoutMs,
                std::optional<uint32_t> solid = std::nullopt)
    {
        Run run;
        solid_ = solid;
        if (!ready_) {
            run.error = "no X server with the DAMAGE extension";
            return run;
        }
        const Clock::time_point start = Clock::now();
        const pid_t pid = spawn(argv, env);
        if (pid <= 0) {
            run.error = "cannot start " + argv[0];
            return run;
        }
        const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
        std::optional<Clock::time_point> painted;
        while (!painted && Clock::now() < deadline) {
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, 20);
            while (xcb_generic_event_t *event = xcb_poll_for_event(c_)) {
                if (!painted && handle(event))
                    painted = Clock::now();
                free(event);
            }
            if (xcb_connection_has_error(c_))
                break;
        }
        windows_.clear();
        if (!painted) {
            stop(pid);
            run.error = "no complete paint of a window";
            return run;
        }
        run.paintMs = msSince(start, *painted);

        // Quiet: the process uses at most one clock tick (10 ms of CPU) in 400 ms; the quiet spell
        // starts at the beginning of the first such 400 ms.
        std::vector<std::pair<Clock::time_point, long>> samples;
        Clock::time_point quietFrom = *painted;
        bool quiet = false;
        while (!quiet && Clock::now() < deadline) {
            const long ticks = cpuTicks(pid);
            if (ticks < 0)
                break;
            const Clock::time_point now = Clock::now();
            samples.emplace_back(now, ticks);
            // The latest sample at least 400 ms old: quiet when at most one tick was used since.
            const auto old = std::find_if(samples.rbegin(), samples.rend(), [&](const auto &sample) {
                return now - sample.first >= std::chrono::milliseconds(400);
            });
            if (old != samples.rend() && ticks - old->second <= 1) {
                quietFrom = std::max(old->first, *painted);
                quiet = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        run.rssMB = residentMB(pid);
        stop(pid);
        if (!quiet) {
            run.error = "the process never went quiet";
            return run;
        }
        run.idleMs = msSince(start, quietFrom);
        run.ok = true;
        return run;
    }

private:
    struct Window
    {
        int width = 0;
        int height = 0;
        bool mapped = false;
        bool overrideRedirect = false;
        QRegion painted;
    };

    // True when this event completes the first paint of a real top-level window.
    bool handle(xcb_generic_event_t *event)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent != root_)
                return false;
            Window &w = windows_[e->window];
            w.width = e->width;
            w.height = e->height;
            w.overrideRedirect = e->override_redirect;
            // Watched from its creation, before anything can be drawn into it.
            xcb_damage_create(c_, xcb_generate_id(c_), e->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
            xcb_flush(c_);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (auto it = windows_.find(e->window); it != windows_.end()) {
                it->second.width = e->width;
                it->second.height = e->height;
                return complete(e->window, it->second);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (auto it = windows_.find(e->window); it != windows_.end()) {
                it->second.mapped = true;
                it->second.overrideRedirect = e->override_redirect;
                return complete(e->window, it->second);
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            if (auto it = windows_.find(e->window); it != windows_.end())
                it->second.mapped = false;
        } else if (type == XCB_DESTROY_NOTIFY) {
            windows_.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
        } else if (type == damageEvent_) {
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (auto it = windows_.find(e->drawable); it != windows_.end()) {
                it->second.painted += QRect(e->area.x, e->area.y, e->area.width, e->area.height);
                return complete(e->drawable, it->second);
            }
        }
        return false;
    }

    bool complete(xcb_window_t id, Window &w)
    {
        // Small or unmapped windows (a clipboard owner, a tool tip) are not the player's window.
        if (!w.mapped || w.overrideRedirect || w.width < 64 || w.height < 64)
            return false;
        if (!(QRegion(0, 0, w.width, w.height) - w.painted).isEmpty())
            return false;
        if (drawnOn(c_, id, w.width, w.height, solid_))
            return true;
        w.painted = QRegion();  // only cleared by the server: the real paint is still to come
        return false;
    }

    xcb_connection_t *c_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    bool ready_ = false;
    std::optional<uint32_t> solid_;
    std::map<xcb_window_t, Window> windows_;
};

// ---- the songs ----

// count ID3v1-tagged MP3s (one short tone, each with its own title) in folders of 100, made once;
// or as many FLAC files, each with its own Vorbis comment (written by mutagen in one process).
class Library
{
public:
    explicit Library(int count, bool flac = false)
    {
        if (flac) {
            makeFlac(count);
            return;
        }
        const QString seed = dir_.filePath("seed.mp3");
        if (!fixtures::makeMp3(seed, 0.05, 440, {"-b", "32"}))
            qFatal("lame failed");
        const QByteArray audio = fixtures::readAll(seed);
        QFile::remove(seed);
        for (int k = 0; k < count; ++k) {
            const QString path = pathFor(k, "mp3");
            const QByteArray tag = "TAG" + QString("Song %1").arg(k).toLatin1().leftJustified(30, '\0')
                                   + QString("Artist %1").arg(k % 37).toLatin1().leftJustified(30, '\0')
                                   + QByteArray("Album").leftJustified(30, '\0') + "2001" + QByteArray(30, '\0')
                                   + char(17);
            fixtures::writeAll(path, audio + tag);
            files_ << path;
        }
    }
    const QStringList &files() const { return files_; }

private:
    QString pathFor(int k, const char *type)
    {
        const QString folder = dir_.filePath(QString("music/Folder %1").arg(k / 100, 3, 10, QChar('0')));
        if (k % 100 == 0)
            QDir().mkpath(folder);
        return folder + QString("/Artist %1 - Song %2.%3").arg(k % 37).arg(k, 5, 10, QChar('0')).arg(QLatin1String(type));
    }

    void makeFlac(int count)
    {
        const QString seed = dir_.filePath("seed.flac");
        if (!fixtures::makeTaggedSong(seed, 0.05))
            qFatal("flac failed");
        const QByteArray audio = fixtures::readAll(seed);
        QFile::remove(seed);
        for (int k = 0; k < count; ++k) {
            const QString path = pathFor(k, "flac");
            fixtures::writeAll(path, audio);
            files_ << path;
        }
        const char script[] = "import sys, mutagen\n"
                              "for k, path in enumerate(open(sys.argv[1], encoding='utf-8').read().split('\\n')):\n"
                              "    f = mutagen.File(path)\n"
                              "    f['title'] = 'Song %d' % k\n"
                              "    f['artist'] = 'Artist %d' % (k % 37)\n"
                              "    f['album'] = 'Album'\n"
                              "    f.save()\n";
        const QString list = dir_.filePath("files.txt");
        fixtures::writeAll(list, files_.join('\n').toUtf8());
        if (!fixtures::run("/usr/bin/python3", {"-c", QString::fromLatin1(script), list}))
            qFatal("mutagen failed");
    }

    QTemporaryDir dir_;
    QStringList files_;
};

const Library &library()
{
    static const Library songs(32767);
    return songs;
}

const Library &flacLibrary()
{
    static const Library songs(10000, true);
    return songs;
}

const QStringList &songFiles(bool flac)
{
    return flac ? flacLibrary().files() : library().files();
}

// ---- the players, each in a fresh home with the same songs as its saved list ----

struct Player
{
    std::string name;
    std::vector<std::string> argv;
    std::optional<uint32_t> solid;  // a window of one colour (the bare window)
    QTemporaryDir home;
    std::vector<std::string> env(const std::string &display) const
    {
        const std::string h = home.path().toStdString();
        QDir().mkpath(home.path() + "/run");
        QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        std::vector<std::string> e{"DISPLAY=" + display, "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config",
                                   "XDG_CACHE_HOME=" + h + "/.cache", "XDG_DATA_HOME=" + h + "/.local/share",
                                   "XDG_RUNTIME_DIR=" + h + "/run", "QT_QPA_PLATFORM=xcb", "NO_AT_BRIDGE=1",
                                   "LANG=C.UTF-8"};
        if (const char *path = std::getenv("PATH"))
            e.push_back(std::string("PATH=") + path);
        return e;
    }
};

QString skinFolder()
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../skin/images");
}

std::unique_ptr<Player> quenloProgram(const std::string &name, const std::string &program, int songs, bool flac)
{
    auto p = std::make_unique<Player>();
    p->name = name;
    p->argv = {program};
    const QString app = p->home.path() + "/app";
    QDir().mkpath(app + "/images");
    const QDir skin(skinFolder());
    for (const QString &name : skin.entryList(QDir::Files))
        QFile::copy(skin.filePath(name), app + "/images/" + name);
    QByteArray list;
    for (int k = 0; k < songs; ++k)
        list += QFile::encodeName(songFiles(flac)[k]) + "\r\n";
    if (songs > 0)
        fixtures::writeAll(app + "/playlist.mpl", list);
    const RegistryStore store(p->home.path() + "/.config/Quenlo");
    WriteRegistryValue(store, kRegistryKeyPath, QStringLiteral("Path"), app, REG_SZ);
    // FLAC rows are loaded only with "Play FLAC, Ogg, Opus and M4A files" on.
    if (flac)
        WriteMoreFormats(store, true);
    return p;
}

std::unique_ptr<Player> quenlo(int songs, bool flac)
{
    return quenloProgram("Quenlo", (QCoreApplication::applicationDirPath() + "/quenlo").toStdString(), songs, flac);
}

// Another build's program (--before), in paired runs with this one.
std::string beforeProgram;
std::unique_ptr<Player> quenloBefore(int songs, bool flac)
{
    return quenloProgram("before", beforeProgram, songs, flac);
}

// The yardstick, of the size the player's window opens at; the songs are not its business.
std::unique_ptr<Player> bareWindow(int, bool)
{
    auto p = std::make_unique<Player>();
    p->name = "bare";
    constexpr uint32_t kColour = 0x2b5f8a;
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", kColour);
    p->argv = {(QCoreApplication::applicationDirPath() + "/bench-bare-window").toStdString(),
               std::to_string(twips::toPixels(layout::kWindowWidth)),
               std::to_string(twips::toPixels(layout::kWindowHeight)), colour};
    p->solid = kColour;
    return p;
}

// Audacious keeps its list with what it knew of each song, as it saves it itself.
std::unique_ptr<Player> audacious(int songs, bool flac)
{
    auto p = std::make_unique<Player>();
    p->name = "Audacious";
    p->argv = {"audacious"};
    const QString folder = p->home.path() + "/.config/audacious/playlists";
    QDir().mkpath(folder);
    fixtures::writeAll(folder + "/order", "1000");
    QByteArray list = "title=Now%20Playing\n";
    for (int k = 0; k < songs; ++k) {
        list += "uri=" + QUrl::fromLocalFile(songFiles(flac)[k]).toEncoded() + "\n";
        list += QString("title=Song%20%1\nartist=Artist%20%2\nalbum=Album\nyear=2001\nlength=%3\n"
                        "bitrate=32\ncodec=%4\nchannels=2\n")
                    .arg(k).arg(k % 37).arg(flac ? 50 : 1080).arg(flac ? "FLAC" : "MPEG-1%20layer%203").toUtf8();
    }
    fixtures::writeAll(folder + "/1000.audpl", list);
    return p;
}

// Qmmp too.
std::unique_ptr<Player> qmmp(int songs, bool flac)
{
    auto p = std::make_unique<Player>();
    p->name = "Qmmp";
    p->argv = {"qmmp"};
    const QString folder = p->home.path() + "/.qmmp";
    QDir().mkpath(folder);
    QByteArray list = "current_playlist=0\nplaylist=Playlist\ncurrent=0\n";
    for (int k = 0; k < songs; ++k)
        list += "file=" + songFiles(flac)[k].toUtf8() + QString("\ntitle=Song %1\nartist=Artist %2\nduration=1080\n")
                                                                .arg(k).arg(k % 37).toUtf8();
    fixtures::writeAll(folder + "/playlist.txt", list);
    return p;
}

// Empties the page cache (root, and a kernel that lets this process do it).
bool dropPageCache()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return ok;
}

constexpr int kTimeoutMs = 60000;

struct Case
{
    const char *name;
    int songs;
    bool cold;
    bool flac = false;  // FLAC files tagged with Vorbis comments, not MP3s
};
const Case kCases[] = {{"Empty", 0, false}, {"Saved10000", 10000, false}, {"Saved32767", 32767, false},
                       {"Saved10000Cold", 10000, true}, {"Saved10000Flac", 10000, false, true}};

void StartupToFirstPaint(benchmark::State &state, const Case &c)
{
    const XServer x;
    Watch watch(x.display());
    const auto player = quenlo(c.songs, c.flac);
    const auto env = player->env(x.display());
    std::vector<double> idle, rss;
    if (!watch.measure(player->argv, env, kTimeoutMs).ok) {  // the start that is not counted
        state.SkipWithError("the player did not paint its window");
        return;
    }
    for (auto _ : state) {
        if (c.cold && !dropPageCache()) {
            state.SkipWithError("the page cache cannot be dropped on this machine");
            break;
        }
        const Run run = watch.measure(player->argv, env, kTimeoutMs);
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.paintMs / 1000.0);
        idle.push_back(run.idleMs);
        rss.push_back(run.rssMB);
    }
    if (!idle.empty()) {
        std::sort(idle.begin(), idle.end());
        std::sort(rss.begin(), rss.end());
        state.counters["idle_ms"] = idle[idle.size() / 2];
        state.counters["rss_MB"] = rss[rss.size() / 2];
    }
}

// ---- the comparison ----

struct Figures
{
    std::vector<double> paint, idle, rss;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string spread(const std::vector<double> &v, const char *format = "%.0f")
{
    if (v.empty())
        return "-";
    char min[32], med[32], max[32];
    std::snprintf(min, sizeof min, format, *std::min_element(v.begin(), v.end()));
    std::snprintf(med, sizeof med, format, median(v));
    std::snprintf(max, sizeof max, format, *std::max_element(v.begin(), v.end()));
    return std::string(min) + " / " + med + " / " + max;
}

int compare(int runs, const std::string &only)
{
    using Maker = std::unique_ptr<Player> (*)(int, bool);
    std::vector<std::pair<const char *, Maker>> makers{{"quenlo", quenlo}};
    if (!beforeProgram.empty())
        makers.emplace_back("before", quenloBefore);
    makers.emplace_back("bare", bareWindow);
    for (const auto &[program, maker] : {std::pair<const char *, Maker>{"audacious", audacious}, {"qmmp", qmmp}}) {
        if (onPath(program))
            makers.emplace_back(program, maker);
        else
            std::printf("%s is not installed: left out\n", program);
    }
    const bool canDrop = dropPageCache();
    for (const Case &c : kCases) {
        if (!only.empty() && only != c.name)
            continue;
        if (c.cold && !canDrop) {
            std::printf("\n%s: left out, the page cache cannot be dropped on this machine\n", c.name);
            continue;
        }
        // Every player on its own X server, in its own fresh home; runs take turns.
        std::vector<std::unique_ptr<Player>> players;
        std::vector<std::unique_ptr<XServer>> servers;
        std::vector<std::unique_ptr<Watch>> watches;
        std::vector<Figures> figures(makers.size());
        for (const auto &[program, maker] : makers) {
            players.push_back(maker(c.songs, c.flac));
            servers.push_back(std::make_unique<XServer>());
            watches.push_back(std::make_unique<Watch>(servers.back()->display()));
            // The start that is not counted (it also lets the others write their caches).
            watches.back()->measure(players.back()->argv, players.back()->env(servers.back()->display()), kTimeoutMs,
                                    players.back()->solid);
        }
        for (int r = 0; r < runs; ++r)
            for (size_t p = 0; p < players.size(); ++p) {
                if (c.cold)
                    dropPageCache();
                const Run run = watches[p]->measure(players[p]->argv, players[p]->env(servers[p]->display()),
                                                    kTimeoutMs, players[p]->solid);
                if (!run.ok) {
                    std::printf("%s, %s: %s\n", c.name, players[p]->name.c_str(), run.error.c_str());
                    continue;
                }
                figures[p].paint.push_back(run.paintMs);
                figures[p].idle.push_back(run.idleMs);
                figures[p].rss.push_back(run.rssMB);
            }
        std::printf("\n%s (%d songs%s), %d runs each; min / median / max\n", c.name, c.songs,
                    c.cold ? ", cold page cache" : "", runs);
        std::printf("  %-10s %-26s %-26s %-22s\n", "player", "first paint (ms)", "painted and quiet (ms)", "RSS (MB)");
        for (size_t p = 0; p < players.size(); ++p)
            std::printf("  %-10s %-26s %-26s %-22s\n", players[p]->name.c_str(), spread(figures[p].paint).c_str(),
                        spread(figures[p].idle).c_str(), spread(figures[p].rss, "%.1f").c_str());
        for (size_t p = 1; p < players.size(); ++p) {
            const auto ratio = [&](const std::vector<double> &a, const std::vector<double> &b) {
                return median(b) > 0 ? median(a) / median(b) : 0.0;
            };
            std::printf("  Quenlo / %s: first paint %.2fx, painted and quiet %.2fx, RSS %.2fx\n",
                        players[p]->name.c_str(), ratio(figures[0].paint, figures[p].paint),
                        ratio(figures[0].idle, figures[p].idle), ratio(figures[0].rss, figures[p].rss));
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!onPath("Xvfb")) {
        std::fprintf(stderr, "bench_startup needs Xvfb (the xvfb package)\n");
        return 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--compare") == 0) {
        int runs = 7;
        std::string only;
        for (int i = 2; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--runs") == 0)
                runs = std::max(1, std::atoi(argv[i + 1]));
            else if (std::strcmp(argv[i], "--case") == 0)
                only = argv[i + 1];
            else if (std::strcmp(argv[i], "--before") == 0)
                beforeProgram = argv[i + 1];
        }
        return compare(runs, only);
    }
    for (const Case &c : kCases)
        benchmark::RegisterBenchmark((std::string("StartupToFirstPaint/") + c.name).c_str(),
                                     [&c](benchmark::State &state) { StartupToFirstPaint(state, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(c.cold ? 3 : 7);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
