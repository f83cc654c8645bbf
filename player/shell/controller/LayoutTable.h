#pragma once
// The main window as it opens: every control with its parent, place and size in twips. The window
// builds its widgets from this table and the geometry classes read their starting values from it, so
// no layout number lives anywhere else.
#include <span>
#include <string_view>

struct LayoutEntry
{
    std::string_view name;
    std::string_view parent; // empty: the window itself
    int left;
    int top;
    int width;
    int height;
};

namespace layout {

inline constexpr int kWindowWidth = 3750;
inline constexpr int kWindowHeight = 6150;

// Height added below the transport strip in the compact view.
inline constexpr int kCompactMargin = 300;

// All controls, in the order they are listed for the window (parents before their children).
std::span<const LayoutEntry> table();

// The entry of one control; throws std::out_of_range for a name the table does not have.
const LayoutEntry &entry(std::string_view name);

// The six controls that the playlist slide moves, in the order it moves them.
std::span<const std::string_view> bottomRow();

// The window's height below its last check box as it opens: the full view keeps it, so coming back
// from the compact view leaves no empty band below the bottom row.
int fullMargin();

} // namespace layout
