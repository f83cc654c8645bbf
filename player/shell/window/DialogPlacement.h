#pragma once
// Where the window's own dialogs open: centred over the main window, as a window manager would put
// a transient dialog. Without a window manager nobody else places them, and a new top-level window
// would open at the screen's corner, far from the player and (being borderless there) with no
// title bar to move it by.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace dialog_placement {

// The top left corner for a dialog of `dialog` size centred over `owner` (both in screen
// coordinates), moved as little as needed to lie on `screen`, the available part of the owner's
// screen. A dialog larger than the screen keeps its top left corner on it.
QPoint CentredOver(const QRect &owner, const QSize &dialog, const QRect &screen);

// Moves `dialog`, not yet shown, over the window of `owner`.
void PlaceOver(QWidget &dialog, const QWidget &owner);

} // namespace dialog_placement
