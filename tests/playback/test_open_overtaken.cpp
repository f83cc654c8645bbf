// A click that comes while a song is still opening does not wait behind the open: Stop, Next and
// the end of the player give it up (a MIDI song's open, which loads a soundfont, may otherwise take
// seconds). The real engine on its own thread behind its proxy, with the transport as the window
// runs it; the first song's preroll is held at a gate, as a slow soundfont load would hold it, so
// what is checked is decided by the order of events, not by a clock.
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QTemporaryDir>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using gsttest::waitUntil;

namespace {

constexpr int kLongWaitMs = 40000;

// Holds the streaming thread of the first sink's preroll until it is opened.
struct PrerollGate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> held{0};

    void pass()
    {
        std::unique_lock lock(mutex);
        ++held;
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    bool isOpen()
    {
        const std::lock_guard lock(mutex);
        return open;
    }
};

// A sink whose preroll waits at the gate.
GstElement *makeGatedSink(PrerollGate &gate)
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(sink, "preroll-handoff",
                     G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer data) {
                         static_cast<PrerollGate *>(data)->pass();
                     }),
                     &gate);
    return sink;
}

class OpenOvertaken : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(fixtures::makeMidi(dir.filePath("slow.mid"), 1.0));
        ASSERT_TRUE(fixtures::makeToneWav(dir.filePath("next.wav"), 1.0));
        host.rows.push_back({"Slow", "Soundfont", dir.filePath("slow.mid")});
        host.rows.push_back({"Next", "Tone", dir.filePath("next.wav")});
        engine = std::make_unique<EngineProxy>([this] {
            return std::make_unique<GstMediaEngine>([this]() -> GstElement * {
                if (sinks++ > 0)
                    return capture.makeSink(true);
                return makeGatedSink(gate);
            });
        });
        transport = std::make_unique<Transport>(*engine, host, host.order);
        ASSERT_TRUE(waitUntil([&] { return engine->isSettled(); }, kLongWaitMs));
        // The slow song is asked for, and its open hangs in the preroll.
        transport->PlaySong(1);
        ASSERT_TRUE(waitUntil([&] { return gate.held == 1; }, kLongWaitMs));
        ASSERT_FALSE(engine->isSettled());
    }
    void TearDown() override
    {
        gate.release(); // the pipeline given up stops once its preroll ends
        transport.reset();
        engine.reset();
    }

    QTemporaryDir dir;
    PrerollGate gate;
    AudioCapture capture; // outlives the engine
    std::atomic<int> sinks{0};
    FakeTransportHost host;
    std::unique_ptr<EngineProxy> engine;
    std::unique_ptr<Transport> transport;
};

TEST_F(OpenOvertaken, StopIsCarriedOutWhileTheOpenStillHangs)
{
    transport->imgStop_Click();
    ASSERT_TRUE(waitUntil([&] { return engine->isSettled(); }, kLongWaitMs));
    EXPECT_FALSE(gate.isOpen());
    EXPECT_TRUE(host.stoppedByUser);
    EXPECT_EQ(host.currentSong(), 1);
    EXPECT_NE(engine->MediaState(), MediaEngine::Playing);
    // The song was not tried and found wanting: its row is not marked.
    EXPECT_TRUE(host.rows[0].unplayable.isEmpty()) << host.rows[0].unplayable.toStdString();
}

TEST_F(OpenOvertaken, NextPlaysTheNextSongWhileTheOpenStillHangs)
{
    transport->imgNext_Click();
    ASSERT_TRUE(waitUntil([&] { return capture.seconds() >= 0.5; }, kLongWaitMs));
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(host.currentSong(), 2);
    EXPECT_EQ(engine->MediaState(), MediaEngine::Playing);
    EXPECT_FALSE(host.stoppedByUser);
    EXPECT_TRUE(host.rows[0].unplayable.isEmpty()) << host.rows[0].unplayable.toStdString();
}

TEST_F(OpenOvertaken, TheEngineEndsWhileTheOpenStillHangs)
{
    // Should the engine wait for the open, the gate opens by itself after a while, and the test
    // tells that it did.
    std::atomic<bool> openedByTheTest{false};
    std::thread safety([&] {
        for (int i = 0; i < 300 && !gate.isOpen(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!gate.isOpen()) {
            openedByTheTest = true;
            gate.release();
        }
    });
    transport.reset();
    engine.reset();
    const bool stillShut = !gate.isOpen();
    gate.release();
    safety.join();
    EXPECT_TRUE(stillShut);
    EXPECT_FALSE(openedByTheTest);
}

TEST(OpenOvertakenBeforeItStarts, AClickGivenWhileTheOpenWaitsItsTurnGivesItUpToo)
{
    // The open is asked for while the engine's thread is still busy with what came before, and a
    // click overtakes it before it has begun: it never begins (its preroll would hang at the gate).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString slow = dir.filePath("slow.mid");
    ASSERT_TRUE(fixtures::makeMidi(slow, 1.0));
    PrerollGate preroll;
    PrerollGate busy;
    EngineProxy engine([&] { return std::make_unique<GstMediaEngine>([&] { return makeGatedSink(preroll); }); });
    ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }, kLongWaitMs));
    engine.onEngine([&](MediaEngine &) { busy.pass(); });
    ASSERT_TRUE(waitUntil([&] { return busy.held == 1; }, kLongWaitMs));

    engine.setMediaFile(slow);
    EXPECT_TRUE(engine.overtakeOpen());
    busy.release();
    const bool settled = waitUntil([&] { return engine.isSettled(); }, kLongWaitMs);
    preroll.release(); // whatever happened, nothing is left hanging
    ASSERT_TRUE(settled);
    EXPECT_EQ(preroll.held, 0);
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    // Not tried, so nothing is wrong with it.
    EXPECT_TRUE(engine.MediaError().isEmpty()) << engine.MediaError().toStdString();

    // The next open asked for opens and plays.
    const QString next = dir.filePath("next.wav");
    ASSERT_TRUE(fixtures::makeToneWav(next, 1.0));
    engine.setMediaFile(next);
    ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }, kLongWaitMs));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped) << engine.MediaError().toStdString();
}

} // namespace
