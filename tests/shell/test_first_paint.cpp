// A step that waits for a window's first paint: it runs once, after the window and its children
// have painted, never inside a paint; without a paint it runs at the latest given; a window that
// goes first takes the step with it.
#include "player/shell/app/FirstPaint.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Painted : QWidget
{
    explicit Painted(QWidget *parent = nullptr) : QWidget(parent) {}
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        inPaint = true;
        QPainter(this).fillRect(rect(), Qt::darkCyan);
        inPaint = false;
    }
    int paints = 0;
    bool inPaint = false;
};

constexpr int kPatience = 30000;  // only a hang runs into it

TEST(FirstPaint, TheStepRunsOnceAfterTheWindowAndItsChildrenHavePainted)
{
    Painted window;
    window.resize(200, 120);
    auto *child = new Painted(&window);
    child->setGeometry(10, 10, 50, 50);
    int runs = 0;
    int windowPaintsThen = -1;
    int childPaintsThen = -1;
    bool duringPaint = true;
    AfterFirstPaint(window, [&] {
        ++runs;
        windowPaintsThen = window.paints;
        childPaintsThen = child->paints;
        duringPaint = window.inPaint || child->inPaint;
    }, kPatience);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "not before the window shows";
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, kPatience));
    EXPECT_GE(windowPaintsThen, 1);
    EXPECT_GE(childPaintsThen, 1);
    EXPECT_FALSE(duringPaint);
    // More paints run nothing more.
    window.repaint();
    window.update();
    QTest::qWait(100);
    EXPECT_EQ(runs, 1);
}

TEST(FirstPaint, AWindowThatNeverPaintsGetsTheStepAtTheLatestAndOnlyOnce)
{
    Painted window;  // never shown
    int runs = 0;
    AfterFirstPaint(window, [&] { ++runs; }, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, kPatience));
    EXPECT_EQ(window.paints, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }, kPatience));
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST(FirstPaint, AWindowThatGoesFirstTakesTheStepWithIt)
{
    int runs = 0;
    {
        auto window = std::make_unique<Painted>();
        AfterFirstPaint(*window, [&] { ++runs; }, 10);
        window->show();
    }
    QTest::qWait(100);
    EXPECT_EQ(runs, 0);
}

} // namespace
