#pragma once
// A host window with one slider made through the player's loader, and a log of the events it raised
// in the order they arrived.
#include "player/shell/window/ControlLoader.h"

#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

struct SliderHost
{
    // The player's seek bar is 249 x 17 pixels.
    explicit SliderHost(int widthPixels = 249, int heightPixels = 17)
    {
        window.resize(400, 100);
        const common::Outcome<KelSlider *> made = CreateControl(QStringLiteral("KelSlider.KelSlider"), &window);
        // Every test of the control needs it: without the library there is nothing to test.
        if (!made)
            throw std::runtime_error(made.message().toStdString());
        slider = *made;
        slider->widget()->setGeometry(0, 0, widthPixels, heightPixels);
        slider->onChange([this](int &percent) { log.push_back("Change " + std::to_string(percent)); });
        slider->onMoved([this] { log.push_back("Moved"); });
        slider->onPercentChanged([this] { log.push_back("PercentChanged"); });
    }

    QWidget *knob() const { return slider->widget()->findChild<QWidget *>(QStringLiteral("Slider")); }
    QLabel *label() const { return slider->widget()->findChild<QLabel *>(QStringLiteral("lblPercent")); }

    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Mouse actions on lblPercent at a horizontal position given in the control's pixels; the label
    // moves with the knob, so the position within it is worked out anew for every event.
    QPoint onLabel(int controlX) const
    {
        return {controlX - knob()->x() - label()->x(), 5};
    }
    void press(int controlX, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(label(), button, {}, onLabel(controlX));
    }
    void moveTo(int controlX) { QTest::mouseMove(label(), onLabel(controlX)); }
    void release(int controlX, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(label(), button, {}, onLabel(controlX));
    }

    std::vector<std::string> takeLog()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    QWidget window;
    KelSlider *slider = nullptr; // owned by window
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;
