// The window's geometry without a window: the slide, the two views, the drag anchor, the install
// folder's final separator and the layout table itself.
#include "player/shell/window/DragTracker.h"
#include "player/shell/controller/InstallFolder.h"
#include "player/shell/controller/LayoutTable.h"
#include "player/shell/window/Twips.h"
#include "player/shell/controller/WindowGeometry.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float kDesignPanel = 3000.0f;

// Runs a whole slide as the window's animation would, without its timer. The default suits a
// playlist that has not grown; a grown one needs its own height passed in, the same for both
// directions, or Show does not undo Hide.
void slide(WindowGeometry &g, WindowGeometry::Slide direction, float panelHeight = kDesignPanel)
{
    // The 50 steps of a 54th each stop short of the full panel height: for 3000 the row moves
    // 2777.8 twips, not 3000.
    for (int i = 0; i < WindowGeometry::kSlideSteps; ++i)
        g.slideStep(direction, panelHeight);
}

TEST(WindowGeometry, OpensWithTheDesignLayout)
{
    const WindowGeometry g;
    EXPECT_EQ(g.height(), 6150.0f);
    EXPECT_EQ(g.stripTop(), 1440.0f);
    // Five items share one top and the sixth sits 240 lower. Exact comparison is fine here because
    // whole numbers of this size have no rounding error in a float.
    const std::array<float, 6> tops{5640, 5640, 5640, 5640, 5640, 5880};
    EXPECT_EQ(g.rowTops(), tops);
}

TEST(WindowGeometry, AGrownPlaylistMovesTheBottomRowAndNeverGoesBelowTheLayout)
{
    // Growth is a total measured from the design layout, not an increment: 1500 followed by 600
    // leaves 600, not 2100. A negative value counts as 0, even after a real growth, as in the last
    // case.
    const struct
    {
        std::vector<float> growths;
        float growth;
    } cases[] = {
        {{1500}, 1500},
        {{1500, 600}, 600},
        {{-300}, 0},
        {{900, -1}, 0},
    };
    for (const auto &c : cases) {
        WindowGeometry g;
        for (const float growth : c.growths)
            g.growPlaylist(growth);
        EXPECT_EQ(g.playlistGrowth(), c.growth);
        EXPECT_EQ(g.height(), 6150.0f + c.growth);
        // The row shifts as a block, so the 240 between the sixth top and the others survives any
        // growth.
        const std::array<float, 6> tops{5640 + c.growth, 5640 + c.growth, 5640 + c.growth,
                                        5640 + c.growth, 5640 + c.growth, 5880 + c.growth};
        EXPECT_EQ(g.rowTops(), tops);
        // The full view comes back to the grown height, ending as far below the row as it opened.
        g.toCompact(900.0f);
        g.toFull(1500.0f);
        EXPECT_EQ(g.height(), 6150.0f + c.growth);
    }
    // Hidden and shown with the grown panel's height, the window lands where it started.
    WindowGeometry g;
    g.growPlaylist(1500);
    slide(g, WindowGeometry::Slide::Hide, kDesignPanel + 1500);
    // The step follows the grown panel: 4500 / 54 = 83.33, times 50 is 4166.67, which takes the
    // row from 7140 to 2973.33.
    EXPECT_NEAR(g.rowTop(0), 5640 + 1500 - 50 * 4500.0 / 54.0, 0.05);
    slide(g, WindowGeometry::Slide::Show, kDesignPanel + 1500);
    EXPECT_NEAR(g.rowTop(0), 5640 + 1500, 0.05);
    EXPECT_NEAR(g.height(), 6150 + 1500, 0.05);
}

TEST(WindowGeometry, HidingFromTheOpeningLayoutMovesByFiftyOfFiftyFourSteps)
{
    WindowGeometry g;
    slide(g, WindowGeometry::Slide::Hide);
    EXPECT_NEAR(g.rowTop(0), 2862.2f, 0.05f);
    EXPECT_NEAR(g.rowTop(5), 3102.2f, 0.05f);
    EXPECT_NEAR(g.height(), 3372.2f, 0.05f);
    // Within a pixel once placed.
    EXPECT_LE(std::abs(twips::toPixels(g.rowTop(0)) * 15.0 - 2862.2), 15.0);
    // The slide leaves fractions of a pixel: 3372.2 / 15 is 224.8, and a whole pixel on either
    // side of that is less than 15 twips away.
    EXPECT_LE(std::abs(twips::toPixels(g.height()) * 15.0 - 3372.2), 15.0);
}

TEST(WindowGeometry, ShowingReversesTheSameMoves)
{
    WindowGeometry g;
    const auto tops = g.rowTops();
    slide(g, WindowGeometry::Slide::Hide);
    // The comparison below is approximate because 55.56 has no exact float value, so 50
    // subtractions and 50 additions may leave a tiny remainder.
    slide(g, WindowGeometry::Slide::Show);
    for (int i = 0; i < WindowGeometry::kRowSize; ++i)
        EXPECT_NEAR(g.rowTop(i), tops[static_cast<std::size_t>(i)], 0.01f);
    EXPECT_NEAR(g.height(), 6150.0f, 0.01f);
}

TEST(WindowGeometry, StepFollowsThePanelHeightReadAtEachStep)
{
    WindowGeometry g;
    g.slideStep(WindowGeometry::Slide::Hide, 5400.0f); // a taller skin panel: 100 per step
    g.slideStep(WindowGeometry::Slide::Hide, 2700.0f); // then a shorter one: 50
    EXPECT_FLOAT_EQ(g.rowTop(0), 5490.0f);
    EXPECT_FLOAT_EQ(g.height(), 6000.0f);
}

TEST(WindowGeometry, CompactThenFullViews)
{
    WindowGeometry g;
    // The strip moves to the top and the height follows the panel passed in: 900 gives 1200,
    // whatever the full height was.
    g.toCompact(900.0f);
    EXPECT_EQ(g.stripTop(), 0.0f);
    EXPECT_EQ(g.height(), 1200.0f);
    g.toFull(1500.0f);
    EXPECT_EQ(g.stripTop(), 1500.0f); // the display panel's height, not the design top of 1440
    EXPECT_EQ(g.height(), 6150.0f);   // the height it opened with: no empty band below the row
}

TEST(WindowGeometry, FullViewWithThePlaylistHidden)
{
    WindowGeometry g;
    // Hiding comes before the switch to compact, so the height to restore is the shortened one,
    // 6150 - 2777.8, and not the opening 6150.
    slide(g, WindowGeometry::Slide::Hide);
    g.toCompact(900.0f);
    g.toFull(1500.0f);
    EXPECT_NEAR(g.height(), 3372.2f, 0.05f); // as the slide left it in the full view
}

TEST(WindowGeometry, HeightNeverShownBelowTheFloorOrZero)
{
    WindowGeometry g;
    g.toCompact(900.0f);
    slide(g, WindowGeometry::Slide::Hide); // 1200 - 2777.8 would be negative
    // The raw height must be allowed to go negative, here to -1577.8. If it were cut off at 0,
    // showing the panel again would end at 2777.8 instead of 1200.
    EXPECT_LT(g.height(), 0.0f);
    EXPECT_EQ(g.shownHeight(1200.0f), 1200.0f);
    // A negative floor does not let a negative height through: zero is the second lower bound.
    EXPECT_EQ(g.shownHeight(-50.0f), 0.0f);
    slide(g, WindowGeometry::Slide::Show); // and the way back lands where it started
    EXPECT_NEAR(g.shownHeight(1200.0f), 1200.0f, 0.01f);
}

struct DragCase
{
    // The press point, the point moved to, and the expected offset between them, taken from the
    // press point after rounding to whole numbers.
    double pressX, pressY, moveX, moveY, dx, dy;
};

class DragMoves : public ::testing::TestWithParam<DragCase>
{
};

TEST_P(DragMoves, KeepTheAnchorUnderThePointer)
{
    const DragCase c = GetParam();
    DragTracker t;
    EXPECT_FALSE(t.move(c.pressX, c.pressY)); // hovering only remembers
    t.press(true, c.pressX, c.pressY);
    ASSERT_TRUE(t.dragging());
    const auto offset = t.move(c.moveX, c.moveY);
    // Outside a drag move() returns an empty result, so this has to stop the test before the
    // offset is read.
    ASSERT_TRUE(offset);
    EXPECT_DOUBLE_EQ(offset->dx, c.dx);
    EXPECT_DOUBLE_EQ(offset->dy, c.dy);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragMoves,
                         ::testing::Values(DragCase{150, 300, 450, 600, 300, 300},
                                           DragCase{150, 300, 0, 0, -150, -300},
                                           // halves go to the even neighbour: 10.5 -> 10, 11.5 -> 12
                                           DragCase{10.5, 11.5, 20, 20, 10, 8},
                                           DragCase{-0.5, 2.5, 0, 0, 0, -2}));

TEST(DragTracker, AnchorIsTheLastPositionSeenBeforeThePress)
{
    DragTracker t;
    t.move(100, 200);
    // The later hover replaces the earlier one, and both coordinates are rounded to the nearest
    // whole number, 301.4 down and 402.6 up.
    t.move(301.4, 402.6);
    EXPECT_EQ(t.dragX(), 301);
    EXPECT_EQ(t.dragY(), 403);
    t.press(false, 5, 5); // right button: no drag, anchor untouched
    EXPECT_FALSE(t.dragging());
    EXPECT_EQ(t.dragX(), 301);
}

TEST(DragTracker, RightReleaseDoesNotEndALeftDrag)
{
    DragTracker t;
    t.press(true, 0, 0);
    t.release(false);
    EXPECT_TRUE(t.dragging());
    t.release(true);
    EXPECT_FALSE(t.dragging());
    EXPECT_FALSE(t.move(10, 10)); // moves remember again
    EXPECT_EQ(t.dragX(), 10);
}

TEST(DragTracker, OnlyTheFirstMoveThatGoesSomewhereIsFirst)
{
    DragTracker t;
    // There is no hover before this press, so whether a move goes anywhere is judged against the
    // point handed to press().
    t.press(true, 100, 100);
    const auto still = t.move(100, 100); // a press with no movement yet: a click so far
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->first);
    const auto first = t.move(115, 100);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->first);
    EXPECT_FALSE(t.move(130, 115)->first);
    t.release(true);
    // The next drag has a first move of its own.
    t.press(true, 10, 10);
    // The release must rearm the flag; otherwise a second drag would never report a first move.
    EXPECT_TRUE(t.move(10, 40)->first);
    EXPECT_FALSE(t.move(10, 55)->first);
}

TEST(DragTracker, FarPositionsSaturateInsteadOfWrapping)
{
    DragTracker t;
    t.move(1e9, -1e9);
    // The anchor is held to the signed 16-bit range. Keeping just the low 16 bits of 1e9 would
    // give -13824, a position on the opposite side.
    EXPECT_EQ(t.dragX(), 32767);
    EXPECT_EQ(t.dragY(), -32768);
}

struct FolderCase
{
    const char *entered;
    const char *used;
};

class FinalSeparator : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(FinalSeparator, OnlyASlashCounts)
{
    // Both strings go through UTF-8 because one case holds a non-ASCII letter. An empty folder
    // turns into the root, and a trailing backslash still gets a slash after it.
    EXPECT_EQ(install::withFinalSeparator(QString::fromUtf8(GetParam().entered)),
              QString::fromUtf8(GetParam().used));
}

INSTANTIATE_TEST_SUITE_P(Cases, FinalSeparator,
                         ::testing::Values(FolderCase{"/Music", "/Music/"}, FolderCase{"/Music/", "/Music/"},
                                           FolderCase{"/Music\\", "/Music\\/"}, FolderCase{"", "/"},
                                           FolderCase{"/", "/"}, FolderCase{"/Müsik dir", "/Müsik dir/"}));

TEST(InstallFolder, FilesLiveWhereTheFolderSays)
{
    EXPECT_EQ(install::imageFolder(QStringLiteral("/opt/q/")), QStringLiteral("/opt/q/images/"));
    EXPECT_EQ(install::startupPlaylist(QStringLiteral("/opt/q/")), QStringLiteral("/opt/q/playlist.mpl"));
    // Unlike the two calls above, this one takes the image folder rather than the install folder.
    // All three inputs already end in a slash.
    EXPECT_EQ(install::settingsFile(QStringLiteral("/opt/q/images/")), QStringLiteral("/opt/q/images/skin.ini"));
}

TEST(LayoutTable, NamesAreUniqueAndParentsComeFirst)
{
    std::set<std::string> seen;
    for (const LayoutEntry &e : layout::table()) {
        // insert() reports false for a name already in the set, which is how a duplicate shows up.
        EXPECT_TRUE(seen.insert(std::string(e.name)).second) << e.name;
        if (!e.parent.empty()) {
            // The set holds just the entries read so far, so a parent listed after its child fails
            // here. This order lets one pass over the table find each parent already made.
            EXPECT_TRUE(seen.count(std::string(e.parent))) << e.name;
        }
    }
    // Counts the table's entries, given that the names proved unique above; adding or removing a
    // control means changing this number.
    EXPECT_EQ(seen.size(), 21u);
    EXPECT_THROW(layout::entry("NoSuchControl"), std::out_of_range);
}

TEST(LayoutTable, PanelsOverlapAsTheStackingNeeds)
{
    const auto &display = layout::entry("Picture2");
    const auto &strip = layout::entry("Picture3");
    const auto &seek = layout::entry("KelSlider1");
    // Bottom edge minus the next top edge: a positive result is an overlap, 0 would be edges that
    // just touch. 60 twips are 4 pixels.
    EXPECT_EQ(display.top + display.height - strip.top, 60);
    EXPECT_EQ(strip.top + strip.height - seek.top, 60);
}

} // namespace
