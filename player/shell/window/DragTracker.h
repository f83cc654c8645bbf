#pragma once
// Dragging the borderless window by its background. Positions are twips inside the window. While no
// drag runs, the tracker remembers the pointer (rounded to whole twips, halves to even); during a
// drag every move tells how far the window must go to keep that point under the pointer.
#include <cstdint>
#include <optional>

class DragTracker
{
public:
    struct Offset
    {
        double dx;
        double dy;
        // The first move of this drag that goes anywhere: where the window system moves windows
        // itself, the drag is handed to it here.
        bool first = false;
    };

    // Only the left button drags; the right button neither starts nor ends a drag.
    void press(bool leftButton, double x, double y);
    void release(bool leftButton);
    // The window's move for this pointer position, or nothing when no drag is running.
    std::optional<Offset> move(double x, double y);

    bool dragging() const { return dragging_; }
    std::int16_t dragX() const { return dragX_; }
    std::int16_t dragY() const { return dragY_; }

private:
    void remember(double x, double y);

    bool dragging_ = false;
    bool moved_ = false; // a move of the running drag went somewhere
    std::int16_t dragX_ = 0;
    std::int16_t dragY_ = 0;
};
