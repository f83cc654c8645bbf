/*
 * Measures the free screen area around a window and fits the window's corner into it. Both
 * functions take the window's own screen, or the primary one if it has none, but a requested
 * corner first picks the screen it lies on.
 */
#include "player/shell/window/ScreenRoom.h"

#include "player/shell/window/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QSizeF ScreenRoom(const QWidget &window)
{
    const QScreen *shown = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return {1e9, 1e9};
    const QRect area = shown->availableGeometry();
    QSize room = area.size();
    if (window.isVisible()) {
        const QPoint at = window.pos();
        // QRect::right() is the last column inside, hence the + 1. On an area from 0 to 1919, a
        // window at 300 has 1620 pixels of room, and one at -50 has 1920.
        room = QSize(area.right() + 1 - std::max(at.x(), area.left()), area.bottom() + 1 - std::max(at.y(), area.top()));
        // A window hanging over the edge still gets at least its present size.
        room = room.expandedTo(window.size());
    }
    return {twips::fromPixels(room.width()), twips::fromPixels(room.height())};
}

std::optional<QPoint> PlaceOnScreen(const QWidget &window, std::optional<QPoint> topLeft)
{
    const QScreen *shown = topLeft ? QGuiApplication::screenAt(*topLeft) : nullptr;
    if (!shown)
        shown = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return std::nullopt;
    const QRect area = shown->availableGeometry();
    QRect frame(topLeft.value_or(QPoint()), window.size());
    if (!topLeft)
        frame.moveCenter(area.center());
    // Within the area; a window larger than it keeps its top-left corner on it.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires: height 1200 in an area of 1040 from 0 gives 0, not -160.
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    return frame.topLeft();
}
