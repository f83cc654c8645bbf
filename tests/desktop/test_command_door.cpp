// The one door in from outside: commands run in the order they came, only after start-up and never
// while the window is busy (they run once it is free), an end signal ends the player after what
// came before it but never waits for the user, and nothing runs once the shut-down has begun.
#include "player/desktop/CommandDoor.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktop::CommandDoor;

// A window as the door sees it, and a log of what ran.
struct Window
{
    bool dialog = false;   // awaits the user: a dialog, a menu, a walk's progress box
    bool walking = false;  // busy by itself: a walk before its box, the slide
    QStringList log;
    CommandDoor door{[this] { return dialog || walking; }, [this] { return dialog; }};

    CommandDoor::Command command(const QString &name, std::function<void()> during = {})
    {
        return [this, name, during] {
            log << name;
            if (during)
                during();
        };
    }
    void end() { door.End([this] { log << "exit"; }); }
    bool settle() { return QTest::qWaitFor([&] { return !door.pending(); }, 20000); }
};

// ---- a table of the rules ----

struct Step
{
    const char *what;  // "enter NAME", "end", "open", "dialog", "walk", "free", "close", "wait"
    QString name;
};

struct DoorCase
{
    const char *rule;
    std::vector<Step> steps;
    QStringList ran;  // once the event loop has had its turn
};

TEST(CommandDoor, RunsByTheRules)
{
    const DoorCase cases[] = {
        {"nothing runs before start-up; then in order",
         {{"enter", "a"}, {"enter", "b"}, {"open", {}}, {"enter", "c"}},
         {"a", "b", "c"}},
        {"a busy window gets the command when it is free, in order",
         {{"open", {}}, {"wait", {}}, {"dialog", {}}, {"enter", "a"}, {"enter", "b"}, {"wait", {}}, {"free", {}}},
         {"a", "b"}},
        {"a walk holds commands as a dialog does",
         {{"open", {}}, {"wait", {}}, {"walk", {}}, {"enter", "a"}, {"wait", {}}, {"free", {}}, {"enter", "b"}},
         {"a", "b"}},
        {"an early end runs once start-up is done, after what came before it",
         {{"enter", "a"}, {"end", {}}, {"open", {}}, {"wait", {}}, {"enter", "too late"}},
         {"a", "exit"}},
        {"an end does not wait for a dialog",
         {{"open", {}}, {"wait", {}}, {"dialog", {}}, {"enter", "a"}, {"end", {}}},
         {"exit"}},
        {"an end waits for a walk of what came before it, then runs after the rest",
         {{"open", {}}, {"wait", {}}, {"walk", {}}, {"enter", "a"}, {"end", {}}, {"wait", {}}, {"free", {}}},
         {"a", "exit"}},
        {"nothing runs once the shut-down has begun",
         {{"open", {}}, {"wait", {}}, {"dialog", {}}, {"enter", "a"}, {"close", {}}, {"free", {}}, {"enter", "b"}},
         {}},
    };
    for (const DoorCase &c : cases) {
        Window window;
        for (const Step &step : c.steps) {
            const std::string what = step.what;
            if (what == "enter")
                window.door.Enter(window.command(step.name));
            else if (what == "end")
                window.end();
            else if (what == "open")
                window.door.Open();
            else if (what == "dialog")
                window.dialog = true;
            else if (what == "walk")
                window.walking = true;
            else if (what == "free") {
                window.dialog = window.walking = false;
                window.door.Knock();
            } else if (what == "close")
                window.door.Close();
            else if (what == "wait")
                QTest::qWait(3 * CommandDoor::kRetryMs);
        }
        ASSERT_TRUE(window.settle()) << c.rule;
        QTest::qWait(2 * CommandDoor::kRetryMs);  // and nothing more comes after
        EXPECT_EQ(window.log, c.ran) << c.rule;
    }
}

TEST(CommandDoor, WaitsForStartUpThenKeepsTheOrder)
{
    Window window;
    window.door.Enter(window.command("open play /own.mp3"));
    window.door.Enter(window.command("open add /later.mp3,/b.wav"));
    window.door.Enter(window.command("raise"));
    EXPECT_TRUE(window.log.isEmpty());
    window.door.Open();
    EXPECT_TRUE(window.log.isEmpty());  // from the event loop
    ASSERT_TRUE(window.settle());
    window.door.Enter(window.command("raise"));  // a free window takes it at once
    EXPECT_EQ(window.log, (QStringList{"open play /own.mp3", "open add /later.mp3,/b.wav", "raise", "raise"}));
}

TEST(CommandDoor, ACommandArrivingDuringAnotherWaitsForItsEnd)
{
    Window window;
    window.door.Open();
    QTest::qWait(10);
    // As if a message box ran the event loop and another command came in.
    window.door.Enter(window.command("first", [&] {
        window.door.Enter(window.command("second"));
        window.log << "first done";
    }));
    EXPECT_EQ(window.log, (QStringList{"first", "first done", "second"}));
}

TEST(CommandDoor, AnEndDuringACommandEndsWithoutWaitingForIt)
{
    Window window;
    window.door.Open();
    QTest::qWait(10);
    window.door.Enter(window.command("a", [&] { window.end(); }));
    window.door.Enter(window.command("b"));
    EXPECT_EQ(window.log, (QStringList{"a", "exit"}));
    QTest::qWait(2 * CommandDoor::kRetryMs);
    EXPECT_EQ(window.log, (QStringList{"a", "exit"}));
}

TEST(CommandDoor, AnEndWhileAWalkShowsItsBoxDoesNotWait)
{
    // The walk's box is up: it waits for the user now, and the end goes at once.
    Window window;
    window.door.Open();
    QTest::qWait(10);
    window.walking = true;
    window.door.Enter(window.command("open /folder"));
    window.end();
    QTest::qWait(2 * CommandDoor::kRetryMs);
    EXPECT_TRUE(window.log.isEmpty());
    window.dialog = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.log.contains("exit"); }, 20000));
    EXPECT_EQ(window.log, QStringList{"exit"});
}

} // namespace
