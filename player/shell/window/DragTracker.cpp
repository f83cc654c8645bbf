#include "player/shell/window/DragTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Halves go to the even neighbour (the default rounding mode); out-of-range values saturate rather
// than wrap, so a pointer far outside a huge window cannot flip the anchor's sign.
std::int16_t toAnchor(double value)
{
    const double rounded = std::nearbyint(value);
    const double lo = std::numeric_limits<std::int16_t>::min();
    const double hi = std::numeric_limits<std::int16_t>::max();
    if (!(rounded >= lo)) // also catches NaN
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(std::min(rounded, hi));
}

} // namespace

void DragTracker::press(bool leftButton, double x, double y)
{
    if (!leftButton)
        return;
    // The press point is where the pointer was last seen before the drag; taking it here as well
    // keeps the window from jumping when no hover move reached the background first (a touch pad
    // tap, or a pointer that arrived over a control).
    remember(x, y);
    dragging_ = true;
    moved_ = false;
}

void DragTracker::release(bool leftButton)
{
    if (leftButton)
        dragging_ = false;
}

std::optional<DragTracker::Offset> DragTracker::move(double x, double y)
{
    if (dragging_) {
        Offset offset{x - dragX_, y - dragY_};
        if (!moved_ && (offset.dx != 0 || offset.dy != 0)) {
            moved_ = true;
            offset.first = true;
        }
        return offset;
    }
    remember(x, y);
    return std::nullopt;
}

void DragTracker::remember(double x, double y)
{
    dragX_ = toAnchor(x);
    dragY_ = toAnchor(y);
}
