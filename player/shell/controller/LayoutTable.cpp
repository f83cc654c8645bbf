/*
 * Holds the window's opening layout as constant data and answers questions from it: the whole
 * table, one entry by name, the bottom row's names and the margin under the last control.
 */
#include "player/shell/controller/LayoutTable.h"

#include <array>
#include <stdexcept>
#include <string>

namespace layout {
namespace {

// A child's left and top count from its parent's corner. Being constexpr, the table is ready
// before start-up initialisers run, such as the one in PlayerController.cpp that calls entry().
constexpr std::array<LayoutEntry, 21> kTable{{
    {"Picture2", "", 0, 0, 3750, 1500},
    {"Label1", "Picture2", 240, 240, 3135, 615},
    {"Label2", "Picture2", 240, 840, 3135, 375},
    {"Picture3", "", 0, 1440, 3750, 900},
    {"imgPrev", "Picture3", 240, 240, 375, 375},
    {"imgPlay", "Picture3", 720, 240, 375, 375},
    {"imgPause", "Picture3", 1200, 240, 375, 375},
    {"imgStop", "Picture3", 1680, 240, 375, 375},
    {"imgNext", "Picture3", 2160, 240, 375, 375},
    {"Slider2", "Picture3", 2760, 240, 735, 135},
    {"Slider1", "Picture3", 2640, 480, 975, 135},
    {"KelSlider1", "", 0, 2280, 3735, 255},
    {"Picture4", "", 0, 2520, 3750, 3000},
    {"lstPlayList1", "Picture4", 120, 240, 3495, 2655},
    {"cmdShowPlaylist", "", 0, 2520, 3735, 255},
    {"Command1", "", 120, 5640, 495, 255},
    {"cmdSave", "", 720, 5640, 495, 255},
    {"cmdClear", "", 1320, 5640, 495, 255},
    {"Command2", "", 1920, 5640, 615, 255},
    {"cbRepeat", "", 2640, 5640, 1095, 255},
    {"cbShuffle", "", 2640, 5880, 1095, 255},
}};

constexpr std::array<std::string_view, 6> kBottomRow{
    "Command1", "Command2", "cmdClear", "cmdSave", "cbRepeat", "cbShuffle"};

} // namespace

std::span<const LayoutEntry> table()
{
    return kTable;
}

// The reference points into the static table, so it stays valid for the whole run.
const LayoutEntry &entry(std::string_view name)
{
    for (const LayoutEntry &e : table())
        if (e.name == name)
            return e;
    throw std::out_of_range("no control named " + std::string(name) + " in the window layout");
}

std::span<const std::string_view> bottomRow()
{
    return kBottomRow;
}

int fullMargin()
{
    // cbShuffle reaches lowest: 5880 + 255 = 6135, which leaves 15 of the window's 6150 twips.
    const LayoutEntry &last = entry("cbShuffle");
    return kWindowHeight - (last.top + last.height);
}

} // namespace layout
