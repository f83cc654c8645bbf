// Steps never nest: every click, seek, tick and notice of the transport and the status display
// asks the engine's queue for its turn once, and nothing a step does asks for another turn; and the
// proxy's one queue keeps a step asked for while another runs behind the steps already waiting.
#include "player/playback/EngineProxy.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"
#include "tests/support/FakeMediaEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The scripted engine, counting the turns asked for and those asked for inside a step.
class CountingEngine : public FakeMediaEngine
{
public:
    int asked = 0;
    int askedInside = 0;

    void whenSettled(const QObject &context, std::function<void()> step) override
    {
        ++asked;
        if (inside_)
            ++askedInside;
        const bool was = inside_;
        inside_ = true;
        FakeMediaEngine::whenSettled(context, std::move(step));
        inside_ = was;
    }

private:
    bool inside_ = false;
};

struct EntryCase
{
    const char *what;
    std::function<void(CountingEngine &, FakeTransportHost &)> before; // the scene, not counted
    std::function<void(Transport &, StatusDisplay &, CountingEngine &)> entry;
    QStringList calls;  // what the engine was asked to do, as before: the step still acts
};

TEST(Steps, EachEntryPointAsksForOneTurnAndItsStepForNone)
{
    const QString one = FakeTransportHost::pathOf(1);
    const QString two = FakeTransportHost::pathOf(2);
    const QString three = FakeTransportHost::pathOf(3);
    const auto nothing = [](CountingEngine &, FakeTransportHost &) {};
    const auto ended = [](CountingEngine &engine, FakeTransportHost &host) {
        host.stoppedByUser = false;
        engine.scriptEnd();
    };
    const EntryCase cases[] = {
        {"Play", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.imgPlay_Click(); },
         {"MediaFile " + one, "MediaPlay"}},
        {"Pause", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.imgPause_Click(); }, {"MediaPause"}},
        {"Stop", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.imgStop_Click(); },
         {"MediaStop", "MediaPosition 0"}},
        {"Next", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.imgNext_Click(); },
         {"MediaFile " + two, "MediaPlay"}},
        {"Previous", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.imgPrev_Click(); },
         {"MediaFile " + three, "MediaPlay"}},
        {"a double click", [](CountingEngine &, FakeTransportHost &host) { host.selected = 3; },
         [](Transport &t, StatusDisplay &, CountingEngine &) { t.lstPlayList1_DblClick(); },
         {"MediaFile " + three, "MediaPlay"}},
        {"PlaySong", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.PlaySong(2); },
         {"MediaFile " + two, "MediaPlay"}},
        {"a seek", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.SeekTo(12); }, {"MediaPosition 12"}},
        {"a seek by", nothing, [](Transport &t, StatusDisplay &, CountingEngine &) { t.SeekBy(5); }, {"MediaPosition 5"}},
        {"the knob", [](CountingEngine &, FakeTransportHost &host) { host.percent = 50; },
         [](Transport &t, StatusDisplay &, CountingEngine &) { t.KelSlider1_Moved(); }, {"MediaPosition 100"}},
        {"a tick", nothing, [](Transport &, StatusDisplay &s, CountingEngine &) { s.Timer1_Timer(); }, {}},
        {"a tick at the song's end", ended, [](Transport &, StatusDisplay &s, CountingEngine &) { s.Timer1_Timer(); },
         {"MediaFile " + two, "MediaPlay"}},
        {"a tick after a song that would not open", [](CountingEngine &engine, FakeTransportHost &host) {
             host.stoppedByUser = false;
             engine.scriptFailure(QStringLiteral("Broken."));
         },
         [](Transport &, StatusDisplay &s, CountingEngine &) { s.Timer1_Timer(); }, {"MediaFile " + two, "MediaPlay"}},
        {"the start of a song the window had dropped", nothing,
         [](Transport &, StatusDisplay &, CountingEngine &engine) {
             // The engine took song 3 a moment before the window's choice moved on to song 2.
             engine.scriptNextStarts(NextSong::Choice{FakeTransportHost::pathOf(1), FakeTransportHost::pathOf(3), 0});
         },
         {"MediaFile " + two, "MediaPlay"}},
    };
    for (const EntryCase &c : cases) {
        CountingEngine engine;
        engine.setDefaultDuration(200.0);
        FakeTransportHost host;
        host.addSongs(3);
        Transport transport(engine, host, host.order);
        StatusDisplay status(engine, host, transport);
        transport.setGapless(false);
        transport.PlaySong(1);
        c.before(engine, host);
        engine.clearCalls();
        engine.asked = 0;
        engine.askedInside = 0;

        c.entry(transport, status, engine);

        EXPECT_EQ(engine.asked, 1) << c.what;
        EXPECT_EQ(engine.askedInside, 0) << c.what;
        EXPECT_EQ(engine.calls(), c.calls) << c.what;
    }
}

// An engine that answers only when the test says so: the proxy's engine, with the factory's
// engine held on its thread by nothing but the queue of commands.
TEST(Steps, AStepAskedForWhileAnotherRunsWaitsBehindTheStepsAlreadyWaiting)
{
    EngineProxy engine([] { return std::make_unique<FakeMediaEngine>(); });
    QElapsedTimer waited;
    waited.start();
    while (!engine.isSettled() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(engine.isSettled());

    QObject context;
    std::vector<QString> order;
    engine.setMediaFile(FakeTransportHost::pathOf(1)); // unanswered: the steps wait
    engine.whenSettled(context, [&] {
        order.push_back(QStringLiteral("first"));
        engine.whenSettled(context, [&] { order.push_back(QStringLiteral("asked inside first")); });
        order.push_back(QStringLiteral("first, to its end"));
    });
    engine.whenSettled(context, [&] { order.push_back(QStringLiteral("second")); });
    ASSERT_TRUE(order.empty());

    waited.restart();
    while (order.size() < 4 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(order, (std::vector<QString>{"first", "first, to its end", "second", "asked inside first"}));
}

} // namespace
