// An end signal reaches the event loop as one report; a second one ends the program at once.
#include "player/desktop/SignalBridge.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using desktop::SignalBridge;

class SignalBridgeTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(SignalBridgeTest, TheFirstSignalIsReportedThroughTheEventLoop)
{
    // In a child, so the handlers and the pipe are fresh and the test program keeps its own.
    EXPECT_EXIT(
        {
            if (!SignalBridge::Install())
                std::_Exit(3);
            std::raise(GetParam());  // caught: the process goes on
            SignalBridge bridge;
            QSignalSpy received(&bridge, &SignalBridge::received);
            if (!QTest::qWaitFor([&] { return received.size() == 1; }, 20000))
                std::_Exit(4);
            std::_Exit(received[0][0].toInt() == GetParam() ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_P(SignalBridgeTest, ASecondSignalEndsAtOnce)
{
    EXPECT_EXIT(
        {
            SignalBridge::Install();
            std::raise(GetParam());
            // No event loop runs: a stuck shut-down must not keep the program alive.
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalBridgeTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT" : "SIGHUP");
                         });

} // namespace
