// What comes from outside reaches the window in order, only after start-up, never while a dialog
// is open, and an end signal runs the shut-down once.
#include "player/desktop/DesktopSession.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using desktop::DesktopSession;
using desktop::OpenRequest;

// Writes calls of different kinds into one list, so a test can check their order as well as their
// number. The two flags set up two sorts of waiting: busy makes both Busy() and AwaitsUser() true,
// walking only Busy().
class RecordingHost : public DesktopHost
{
public:
    void OpenPaths(const QStringList &paths, bool play) override
    {
        // Logged before the hook runs, so whatever the hook causes stands after this entry.
        calls << QStringLiteral("open %1 %2").arg(play ? "play" : "add", paths.join(','));
        if (duringOpen)
            duringOpen();
    }
    void RaiseWindow() override { calls << "raise"; }
    void ExitPlayer() override { calls << "exit"; }
    bool Busy() const override { return busy || walking; }
    bool AwaitsUser() const override { return busy; }

    QStringList calls;
    bool busy = false;     // a dialog
    bool walking = false;  // a walk of what was opened, before its box shows
    // Runs inside OpenPaths, which lets a test call back into the session while a request is still
    // being delivered.
    std::function<void()> duringOpen;
};

TEST(DesktopSession, WaitsForStartUpThenKeepsTheOrder)
{
    RecordingHost host;
    DesktopSession session(host);
    // The last argument decides whether a raise follows: false here gives no "raise" after
    // /own.mp3, true below gives one.
    session.Enqueue(OpenRequest{{"/own.mp3"}, true}, false);
    session.Enqueue(OpenRequest{{"/later.mp3", "/b.wav"}, false}, true);
    EXPECT_TRUE(host.calls.isEmpty());
    session.Started();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.pending(); }, 20000));
    // A request without paths logs no "open", only the raise, and does so before Enqueue returns.
    session.Enqueue(OpenRequest{{}, true}, true);
    EXPECT_EQ(host.calls, (QStringList{"open play /own.mp3", "open add /later.mp3,/b.wav", "raise", "raise"}));
}

TEST(DesktopSession, ABusyWindowGetsTheRequestWhenItIsFree)
{
    RecordingHost host;
    DesktopSession session(host);
    session.Started();
    host.busy = true;
    session.Enqueue(OpenRequest{{"/a.mp3"}, true}, true);
    // Spans several retry intervals, so an empty list means the request was held, not that no
    // retry had come round yet.
    QTest::qWait(3 * DesktopSession::kRetryMs);
    EXPECT_TRUE(host.calls.isEmpty());
    host.busy = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.calls.isEmpty(); }, 20000));
    EXPECT_EQ(host.calls, (QStringList{"open play /a.mp3", "raise"}));
}

TEST(DesktopSession, ARequestArrivingDuringAnotherWaitsForItsEnd)
{
    RecordingHost host;
    DesktopSession session(host);
    session.Started();
    // Lets the event loop run after Started(), because the check at the end follows Enqueue
    // without any wait.
    QTest::qWait(10);
    host.duringOpen = [&] {
        host.duringOpen = nullptr;
        // As if a message box ran the event loop and another start's request came in.
        session.Enqueue(OpenRequest{{"/second.mp3"}, true}, true);
        host.calls << "first done";
    };
    session.Enqueue(OpenRequest{{"/first.mp3"}, true}, true);
    // "first done" and the first "raise" both precede the second open, so the nested request was
    // queued and not delivered inside the first.
    EXPECT_EQ(host.calls, (QStringList{"open play /first.mp3", "first done", "raise", "open play /second.mp3", "raise"}));
}

TEST(DesktopSession, AnEarlySignalEndsThePlayerOnceStartUpIsDone)
{
    RecordingHost host;
    DesktopSession session(host);
    session.Enqueue(OpenRequest{{"/own.mp3"}, true}, false);
    session.ExitRequested();
    EXPECT_TRUE(host.calls.isEmpty());
    session.Started();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.calls.contains("exit"); }, 20000));
    // What was taken before the signal is in the playlist the shut-down saves.
    EXPECT_EQ(host.calls, (QStringList{"open play /own.mp3", "exit"}));
    // After the exit a request is dropped, and the unchanged list also shows that no second exit
    // follows.
    session.Enqueue(OpenRequest{{"/too-late.mp3"}, true}, true);
    QTest::qWait(3 * DesktopSession::kRetryMs);
    EXPECT_EQ(host.calls, (QStringList{"open play /own.mp3", "exit"}));
}

TEST(DesktopSession, ASignalDoesNotWaitForABusyWindow)
{
    RecordingHost host;
    DesktopSession session(host);
    session.Started();
    host.busy = true;
    session.Enqueue(OpenRequest{{"/a.mp3"}, true}, true);
    session.ExitRequested();
    // No event loop runs after ExitRequested(), so the exit is made within that call, and the held
    // /a.mp3 is never opened.
    EXPECT_EQ(host.calls, QStringList{"exit"});
}

TEST(DesktopSession, ASignalWaitsForTheWalkOfWhatWasAccepted)
{
    RecordingHost host;
    DesktopSession session(host);
    session.Started();
    QTest::qWait(10);
    // The walk begins during the first open, so /b.mp3 is held while the raise for /folder still
    // goes out.
    host.duringOpen = [&] { host.walking = true; };
    session.Enqueue(OpenRequest{{"/folder"}, true}, true);
    session.Enqueue(OpenRequest{{"/b.mp3"}, true}, true);
    session.ExitRequested();
    QTest::qWait(3 * DesktopSession::kRetryMs);
    EXPECT_EQ(host.calls, (QStringList{"open play /folder", "raise"}));
    // Cleared first, or opening /b.mp3 would set walking again and hold back the exit.
    host.duringOpen = nullptr;
    host.walking = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.calls.contains("exit"); }, 20000));
    EXPECT_EQ(host.calls, (QStringList{"open play /folder", "raise", "open play /b.mp3", "raise", "exit"}));
}

TEST(DesktopSession, ASignalDuringARequestEndsWithoutWaitingForIt)
{
    RecordingHost host;
    DesktopSession session(host);
    session.Started();
    QTest::qWait(10);
    host.duringOpen = [&] { session.ExitRequested(); };
    session.Enqueue(OpenRequest{{"/a.mp3"}, true}, true);
    session.Enqueue(OpenRequest{{"/b.mp3"}, true}, true);
    // The raise due after /a.mp3 is left out, and /b.mp3, enqueued after the signal, is not
    // opened.
    EXPECT_EQ(host.calls, (QStringList{"open play /a.mp3", "exit"}));
}

} // namespace
