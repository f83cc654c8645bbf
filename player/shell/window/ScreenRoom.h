#pragma once
// Where the main window may stand and how large it may grow on the screen it is on. This stands
// alone because it asks only the window system, never the player: the window's own code turns the
// answers into its size limits and its place.
#include <QPoint>
#include <QSizeF>

#include <optional>

class QWidget;

// The room from the window's top-left corner to the edges of its screen's free area, in twips (the
// whole area while the window is hidden); no screen gives room without end.
QSizeF ScreenRoom(const QWidget &window);

// Where the window's top-left corner goes: at `topLeft` (centred on the screen without one), kept
// within the free area of the screen it lands on. None without any screen.
std::optional<QPoint> PlaceOnScreen(const QWidget &window, std::optional<QPoint> topLeft);
