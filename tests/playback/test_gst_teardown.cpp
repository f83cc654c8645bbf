// A pipeline whose streaming thread never returns (as GStreamer's MIDI parser does on some broken
// files) cannot hold the window's thread: the engine gives the file up, abandons that pipeline, plays
// the next file on a new one, and nothing of the abandoned pipeline reaches the engine later, even
// after the engine is gone.
#include "player/playback/BoundedTeardown.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/GstSupport.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Watchdog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <sys/mman.h>
#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using gsttest::waitUntil;

namespace {

// Holds every streaming thread that reaches it until it is opened.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int held = 0;

    void pass()
    {
        std::unique_lock lock(mutex);
        ++held;
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    int waiting()
    {
        std::lock_guard lock(mutex);
        return held;
    }
};

// A sink whose streaming thread stops for good on the first buffer it is to preroll with.
GstElement *makeStuckSink(Gate *gate)
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(sink, "preroll-handoff",
                     G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer data) {
                         static_cast<Gate *>(data)->pass();
                     }),
                     gate);
    return sink;
}

TEST(GstTeardown, AFileWhoseStreamNeverStopsIsGivenUpAndTheNextFilePlays)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(fixtures::makeToneWav(good, 1.0));
    auto gate = std::make_shared<Gate>();
    AudioCapture capture;
    int sinksMade = 0;
    const int abandonedBefore = gstsupport::abandonedStateChanges();
    {
        auto engine = std::make_unique<GstMediaEngine>([&]() -> GstElement * {
            return sinksMade++ == 0 ? makeStuckSink(gate.get()) : capture.makeSink(false);
        });
        {
            fixtures::Watchdog watchdog(120s, "opening a file whose stream never stops");
            engine->setMediaFile(good);
        }
        EXPECT_EQ(gate->waiting(), 1); // the stream really was stuck
        EXPECT_EQ(engine->MediaState(), MediaEngine::NoFile);
        EXPECT_EQ(engine->MediaDuration(), 0.0);
        EXPECT_EQ(gstsupport::abandonedStateChanges(), abandonedBefore + 1);

        {
            fixtures::Watchdog watchdog(120s, "opening and playing the next file");
            engine->setMediaFile(good);
            ASSERT_EQ(engine->MediaState(), MediaEngine::Stopped);
            EXPECT_NEAR(engine->MediaDuration(), 1.0, 0.05);
            engine->MediaPlay();
            ASSERT_TRUE(waitUntil([&] { return engine->MediaState() == MediaEngine::Stopped; }, 20000));
        }
        EXPECT_NEAR(capture.seconds(), 1.0, 0.05);
        EXPECT_EQ(sinksMade, 2);

        fixtures::Watchdog watchdog(120s, "destroying the engine");
        engine.reset();
    }
    // Let the stuck thread go: the abandoned pipeline now stops and is freed, with its engine long
    // gone, and nothing crashes.
    gate->release();
    EXPECT_TRUE(waitUntil([&] { return gstsupport::abandonedStateChanges() == abandonedBefore; }, 120000));
    gsttest::spin(200);
}

// A sink whose streaming thread spins for good on the first buffer it is to preroll with, as a
// parser caught in a loop does: it never waits, it only counts.
struct Spinner
{
    std::atomic<long> turns{0};
    std::atomic<pid_t> thread{0};
};

GstElement *makeSpinningSink(Spinner *spinner)
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(sink, "preroll-handoff",
                     G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer data) {
                         auto *spinner = static_cast<Spinner *>(data);
                         spinner->thread = pid_t(syscall(SYS_gettid));
                         for (;;)
                             spinner->turns.fetch_add(1, std::memory_order_relaxed);
                     }),
                     spinner);
    return sink;
}

// The processor time one thread of this process has used so far, in clock ticks, and whether it is
// running; from /proc.
struct ThreadUse
{
    long long ticks = -1;
    char state = '?';
};

ThreadUse threadUse(pid_t thread)
{
    QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {};
    // After the name: state, then (from the third) ppid ... utime is the 12th, stime the 13th.
    return {fields[11].toLongLong() + fields[12].toLongLong(), fields[0].at(0)};
}

TEST(GstTeardown, AnAbandonedPipelineStopsUsingTheProcessor)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(fixtures::makeToneWav(good, 1.0));
    static Spinner spinner; // the stopped thread keeps using it for good
    AudioCapture capture;
    int sinksMade = 0;
    const int abandonedBefore = gstsupport::abandonedStateChanges();
    GstMediaEngine engine([&]() -> GstElement * {
        return sinksMade++ == 0 ? makeSpinningSink(&spinner) : capture.makeSink(false);
    });
    {
        fixtures::Watchdog watchdog(120s, "opening a file whose stream spins");
        engine.setMediaFile(good);
    }
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    ASSERT_EQ(gstsupport::abandonedStateChanges(), abandonedBefore + 1);
    ASSERT_NE(spinner.thread.load(), 0);
    EXPECT_GT(spinner.turns.load(), 0);

    // The spinning thread comes to a stop: it counts no more, it waits, and over a second it uses
    // next to no processor time (spinning, it would use the whole second).
    const auto stillCounting = [] {
        const long before = spinner.turns.load();
        QThread::msleep(100);
        return spinner.turns.load() != before;
    };
    EXPECT_TRUE(waitUntil([&] { return !stillCounting(); }, 20000));
    const ThreadUse first = threadUse(spinner.thread);
    QThread::sleep(1);
    const ThreadUse second = threadUse(spinner.thread);
    ASSERT_GE(first.ticks, 0);
    EXPECT_NE(second.state, 'R');
    EXPECT_LT(second.ticks - first.ticks, sysconf(_SC_CLK_TCK) / 4);

    // And the engine goes on with a new pipeline.
    engine.setMediaFile(good);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    engine.MediaPlay();
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 20000));
    EXPECT_NEAR(capture.seconds(), 1.0, 0.05);
}

TEST(GstTeardown, SongChangesShareTheTeardownWorkersInsteadOfStartingOneEach)
{
    QTemporaryDir dir;
    const QString song = dir.filePath("song.wav");
    ASSERT_TRUE(fixtures::makeToneWav(song, 0.3));
    AudioCapture capture;
    const int before = gstsupport::teardownWorkers();
    {
        GstMediaEngine engine(capture.sinkFactory(false));
        for (int k = 0; k < 20; ++k) {
            engine.setMediaFile(song);  // each open takes the previous stream down first
            ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped) << k;
        }
    }
    // One worker serves changes that come one after another; any there were before serve as well.
    EXPECT_EQ(gstsupport::teardownWorkers(), std::max(before, 1));
    EXPECT_LE(gstsupport::teardownWorkers(), gstsupport::kMaxTeardownWorkers);
}

TEST(GstTeardown, ABoundedChangeThatFinishesInTimeReportsSo)
{
    gstsupport::ensureInitialised();
    GstElement *pipeline = gst_parse_launch("audiotestsrc num-buffers=10 ! fakesink", nullptr);
    ASSERT_TRUE(pipeline);
    gst_object_ref_sink(pipeline);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND);
    EXPECT_TRUE(gstsupport::setStateBounded(pipeline, GST_STATE_NULL, 60s));
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline, &state, nullptr, 0);
    EXPECT_EQ(state, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// Where the stopper refuses to put a thread to sleep, tried on real code of this process: nowhere
// unknown, nowhere in the libraries the whole program shares (among them one loaded only after the
// stopper first looked); an element's own code, and code in no library, it takes.
TEST(GstTeardown, AThreadIsStoppedOnlyWhereItHoldsNothingTheProgramShares)
{
    gstsupport::ensureInitialised();
    ASSERT_FALSE(gstsupport::mayStopThreadAt(0)); // the first look at the libraries loaded
    // The synthesizer MIDI songs load, after that look.
    void *synth = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(synth) << dlerror();
    GstElement *identity = gst_element_factory_make("identity", nullptr);
    ASSERT_TRUE(identity);
    gst_object_ref_sink(identity);
    const long page = sysconf(_SC_PAGESIZE);
    void *generated = mmap(nullptr, std::size_t(page), PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(generated, MAP_FAILED);

    const auto code = [](void *library, const char *symbol) {
        void *address = dlsym(library, symbol);
        EXPECT_TRUE(address) << symbol;
        return reinterpret_cast<std::uintptr_t>(address);
    };
    const struct
    {
        const char *where;
        std::uintptr_t address;
        bool stops;
    } cases[] = {
        {"the C library", code(RTLD_DEFAULT, "getpid"), false},
        {"GLib", code(RTLD_DEFAULT, "g_main_context_iteration"), false},
        {"GObject", code(RTLD_DEFAULT, "g_object_ref"), false},
        {"GStreamer's core", code(RTLD_DEFAULT, "gst_pad_push"), false},
        {"Qt", code(RTLD_DEFAULT, "qVersion"), false},
        {"a library loaded later", code(synth, "new_fluid_settings"), false},
        {"an element's own code", reinterpret_cast<std::uintptr_t>(G_OBJECT_GET_CLASS(identity)->set_property), true},
        {"code in no library", reinterpret_cast<std::uintptr_t>(generated) + 16, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gstsupport::mayStopThreadAt(c.address), c.stops) << c.where;
    munmap(generated, std::size_t(page));
    gst_object_unref(identity);
    // The library stays loaded: its code may be on the list a handler reads.
}

} // namespace
