/*
 * Keeps the moving parts' places as plain twip numbers. Slide and playlist growth shift row tops
 * and height together; the compact view replaces the height but leaves the row tops, from which
 * the full height is rebuilt.
 */
#include "player/shell/controller/WindowGeometry.h"

#include "player/shell/controller/LayoutTable.h"

#include <algorithm>

WindowGeometry::WindowGeometry()
    : height_(static_cast<float>(layout::kWindowHeight)),
      stripTop_(static_cast<float>(layout::entry("Picture3").top)),
      shuffleHeight_(static_cast<float>(layout::entry("cbShuffle").height))
{
    const auto row = layout::bottomRow();
    for (std::size_t i = 0; i < rowTops_.size(); ++i)
        rowTops_[i] = static_cast<float>(layout::entry(row[i]).top);
}

void WindowGeometry::slideStep(Slide direction, float playlistPanelHeight)
{
    // With a panel of 5400 twips a step is 100, so fifty steps move the row 5000, short of the
    // panel's whole height.
    const float step = playlistPanelHeight / kStepDivisor;
    for (float &top : rowTops_)
        top = direction == Slide::Hide ? top - step : step + top;
    height_ = direction == Slide::Hide ? height_ - step : height_ + step;
}

void WindowGeometry::toCompact(float stripHeight)
{
    stripTop_ = 0.0f;
    height_ = stripHeight + static_cast<float>(layout::kCompactMargin);
}

void WindowGeometry::toFull(float displayPanelHeight)
{
    stripTop_ = displayPanelHeight;
    height_ = rowTops_[kRowSize - 1] + shuffleHeight_ + static_cast<float>(layout::fullMargin());
}

float WindowGeometry::width() const
{
    return static_cast<float>(layout::kWindowWidth) + widthGrowth_;
}

void WindowGeometry::growPlaylist(float growth)
{
    // Only the difference from the growth already applied is added: 300 after 200 moves things by
    // 100, and a negative growth takes back all of it.
    const float change = std::max(0.0f, growth) - growth_;
    for (float &top : rowTops_)
        top += change;
    height_ += change;
    growth_ += change;
}

float WindowGeometry::shownHeight(float floor) const
{
    return std::max({height_, floor, 0.0f});
}
