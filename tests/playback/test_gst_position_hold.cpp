// The place while the output holds its first buffers: a sound server that starts slowly keeps the
// pipeline's position at one value for up to a second while the sound runs on. The engine reports
// where the listener is from the first moment, never a stale value and never a step back.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/Fixtures.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using gsttest::waitUntil;

namespace {

// How long the sink holds the first buffer it renders after a start or a flush, as a slow sound
// server does.
constexpr auto kHold = std::chrono::milliseconds(800);

// An appsink that plays in real time and blocks in its render for kHold on the first buffer after
// each start and each flush: meanwhile the pipeline's position stands still.
struct HoldingSink
{
    std::atomic<bool> holdNext{true};
    std::atomic<int> holds{0};

    GstElement *make()
    {
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        g_object_set(sink, "sync", TRUE, "wait-on-eos", FALSE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink *appsink, gpointer data) {
            auto *self = static_cast<HoldingSink *>(data);
            GstSample *sample = gst_app_sink_pull_sample(appsink);
            if (!sample)
                return GST_FLOW_EOS;
            gst_sample_unref(sample);
            if (self->holdNext.exchange(false)) {
                ++self->holds;
                std::this_thread::sleep_for(kHold);
            }
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        GstPad *pad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_EVENT_FLUSH,
            [](GstPad *, GstPadProbeInfo *info, gpointer data) {
                if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP)
                    static_cast<HoldingSink *>(data)->holdNext = true;
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(pad);
        return sink;
    }
};

struct Read
{
    qint64 ms;
    double position;
};

// Reads the place every 20 ms for the given time, the event loop running between reads.
std::vector<Read> readFor(GstMediaEngine &engine, int ms)
{
    std::vector<Read> reads;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        reads.push_back({clock.elapsed(), engine.MediaPosition()});
        gsttest::spin(20);
    }
    return reads;
}

// Never a step back, never past the length, and every read a tenth of a second after another
// stands further on: the place runs on through the hold. The first fault of each kind is told.
void expectRunsOn(const std::vector<Read> &reads, double length)
{
    ASSERT_GT(reads.size(), 20u);
    const Read *back = nullptr;
    const Read *stood = nullptr;
    const Read *stoodUntil = nullptr;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_LE(reads[i].position, length);
        if (!back && i > 0 && reads[i].position < reads[i - 1].position)
            back = &reads[i];
        for (std::size_t j = i + 1; !stood && j < reads.size(); ++j)
            if (reads[j].ms - reads[i].ms >= 100) {
                if (reads[j].position <= reads[i].position) {
                    stood = &reads[i];
                    stoodUntil = &reads[j];
                }
                break;
            }
    }
    EXPECT_EQ(back, nullptr) << "a step back to " << back->position << " s at " << back->ms << " ms";
    EXPECT_EQ(stood, nullptr) << "stood at " << stood->position << " s from " << stood->ms << " ms to "
                              << stoodUntil->ms << " ms";
}

struct HoldCase
{
    const char *name;
    double seekTo; // < 0: the hold at the start of the song
};

void PrintTo(const HoldCase &c, std::ostream *os)
{
    *os << c.name;
}

class GstPositionHold : public ::testing::TestWithParam<HoldCase>
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(fixtures::makeToneWav(dir->filePath("tone.wav"), 3.0));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static QTemporaryDir *dir;
    HoldingSink sink;
    GstMediaEngine engine{[this] { return sink.make(); }};
};

QTemporaryDir *GstPositionHold::dir = nullptr;

TEST_P(GstPositionHold, PlaceRunsOnWhileTheOutputHoldsItsFirstBuffer)
{
    const HoldCase c = GetParam();
    engine.setMediaFile(dir->filePath("tone.wav"));
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    const double length = engine.MediaDuration();
    engine.MediaPlay();
    double from = 0.0;
    if (c.seekTo >= 0.0) {
        // Past the first hold, then a seek while playing holds the output again.
        ASSERT_TRUE(waitUntil([&] { return sink.holds == 1 && engine.MediaPosition() > 0.9; }, 5000));
        engine.setMediaPosition(c.seekTo);
        from = c.seekTo;
    }
    const std::vector<Read> reads = readFor(engine, 1200);
    ASSERT_EQ(sink.holds, c.seekTo >= 0.0 ? 2 : 1); // the output did hold
    EXPECT_NEAR(reads.front().position, from, 0.1);
    expectRunsOn(reads, length);
    // Once the output moves the place follows it, and the song still plays to its very end.
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 6000));
    EXPECT_DOUBLE_EQ(engine.MediaPosition(), length);
}

INSTANTIATE_TEST_SUITE_P(Holds, GstPositionHold,
                         ::testing::Values(HoldCase{"AtTheStart", -1.0}, HoldCase{"AfterASeekWhilePlaying", 1.0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
