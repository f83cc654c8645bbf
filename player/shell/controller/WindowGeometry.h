#pragma once
// The parts of the main window's geometry that change while the player runs: the bottom row and the
// window height during the playlist slide, the transport strip's top in the compact and full views,
// and the window's width and height as the user drags its right and bottom edges.
// Values are single-precision twips, as the slide accumulates them; the window converts them to
// pixels only when it places its widgets, so fifty fractional steps add up exactly.
#include <array>

class WindowGeometry
{
public:
    static constexpr int kSlideSteps = 50;
    static constexpr float kStepDivisor = 54.0f;
    static constexpr int kRowSize = 6;

    enum class Slide { Hide, Show };

    WindowGeometry(); // the opening layout

    // One step of the slide; the panel height is read afresh by the caller before every step.
    void slideStep(Slide direction, float playlistPanelHeight);

    void toCompact(float stripHeight);
    // Back to the height the full view has with the row where it stands now, so the compact view
    // and back returns the window as it was, from any height and with the playlist shown or hidden.
    void toFull(float displayPanelHeight);

    // The playlist panel made `growth` taller than the layout's (never shorter): the bottom row and
    // the window's height move by the change. The slide and the views then work from the new
    // place, since they read the panel's height afresh.
    void growPlaylist(float growth);
    float playlistGrowth() const { return growth_; }
    // The smallest the full view with the playlist shown may be: the layout's, whatever the growth.
    float smallestFullHeight() const { return height_ - growth_; }

    // The window made `growth` wider than the layout's (never narrower).
    void widen(float growth) { widthGrowth_ = growth > 0.0f ? growth : 0.0f; }
    float widthGrowth() const { return widthGrowth_; }
    float width() const;

    // The bottom row's tops, in the order the slide moves them (Command1, Command2, cmdClear,
    // cmdSave, cbRepeat, cbShuffle).
    const std::array<float, kRowSize> &rowTops() const { return rowTops_; }
    float rowTop(int index) const { return rowTops_.at(static_cast<std::size_t>(index)); }

    // The height the slide and the views compute. It may go below zero when the playlist is hidden
    // while the compact view is on; shownHeight() is what the window actually takes.
    float height() const { return height_; }
    float stripTop() const { return stripTop_; }

    // The window never gets shorter than the floor (the compact strip, at least zero), so hiding the
    // playlist in the compact view keeps the strip usable, and showing it again restores the exact
    // height the slide started from.
    float shownHeight(float floor) const;

private:
    std::array<float, kRowSize> rowTops_{};
    float height_;
    float stripTop_;
    float shuffleHeight_;
    float growth_ = 0.0f;
    float widthGrowth_ = 0.0f;
};
