// SetPictures and the press visuals, each seen through a recording host. The play-state pictures
// are the transport's (tests/playback/test_transport.cpp) and are seen on the window in
// tests/shell/test_skin_window.cpp.
#include "SkinTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {

using Shown = std::pair<SkinControl, int>; // control and the index its picture was drawn for

// Turns the recorded pictures back into the indices drawn on them, in the order they were shown,
// so tests compare plain pairs instead of pixmaps.
std::vector<Shown> shownIndices(const FakeSkinHost &host)
{
    std::vector<Shown> result;
    for (const auto &shown : host.shown)
        result.emplace_back(shown.control, indexOfMark(shown.picture));
    return result;
}

class SkinWithPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes googletest skip the test body, so the tests may take a
        // fully loaded skin for granted.
        ASSERT_TRUE(dir.isValid());
        writeMarkedSkin(dir.path());
        ASSERT_TRUE(skin.LoadImages(dir.path() + QLatin1Char('/')));
        ASSERT_EQ(skin.ImageList1().count(), 20);
        host.knobPaths.clear();
    }

    QTemporaryDir dir;
    FakeSkinHost host;
    // The skin is given a reference to the host, so it must be declared after it: it is then built
    // later and destroyed earlier.
    Skin skin{host};
};

TEST_F(SkinWithPictures, SetPicturesPutsTheRestingPicturesUpInOrder)
{
    const common::Outcome<> set = skin.SetPictures();
    EXPECT_TRUE(set) << set.message().toStdString();
    // Comparing whole vectors checks order and count too: a ninth picture, or two that trade
    // places, fails the test.
    const std::vector<Shown> expected{
        {SkinControl::imgPlay, 10}, {SkinControl::imgPause, 7},  {SkinControl::imgStop, 16},
        {SkinControl::imgPrev, 13}, {SkinControl::imgNext, 5},   {SkinControl::Picture2, 1},
        {SkinControl::Picture3, 2}, {SkinControl::Picture4, 20},
    };
    EXPECT_EQ(shownIndices(host), expected);
}

TEST_F(SkinWithPictures, SetPicturesAfterAPressRestoresTheRestingPictures)
{
    skin.MouseDown(SkinControl::imgPlay);
    // Forgets the picture the press put up; otherwise shown[0] would be that one and not the first
    // from SetPictures.
    host.shown.clear();
    ASSERT_TRUE(skin.SetPictures());
    const auto shown = shownIndices(host);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], Shown(SkinControl::imgPlay, 10)) << "Play.bmp, not PlayDown.bmp";
}

// One button's expected pictures. The name becomes part of the test's name, so it must be unique
// among the rows and hold no spaces.
struct Press
{
    const char *name;
    SkinControl control;
    int down;
    int up; // 0: the release leaves the pressed picture
};

class PressVisuals : public SkinWithPictures, public ::testing::WithParamInterface<Press>
{};

TEST_P(PressVisuals, DownAndUpShowTheirPictures)
{
    const Press &press = GetParam();
    skin.MouseDown(press.control);
    // The expected list has exactly one entry, so a press that also touched another control would
    // fail.
    EXPECT_EQ(shownIndices(host), (std::vector<Shown>{{press.control, press.down}}));
    host.shown.clear();
    skin.MouseUp(press.control);
    if (press.up == 0)
        EXPECT_TRUE(host.shown.empty());
    else
        EXPECT_EQ(shownIndices(host), (std::vector<Shown>{{press.control, press.up}}));
    EXPECT_TRUE(host.showPlaylistColors.empty());
}

// Next goes to 6 and back to 5, and Prev to 14 and back to 13; 5 and 13 are the indices
// SetPictures gives them at rest. The other three stay down after the release.
INSTANTIATE_TEST_SUITE_P(Buttons, PressVisuals,
                         ::testing::Values(Press{"Next", SkinControl::imgNext, 6, 5},
                                           Press{"Prev", SkinControl::imgPrev, 14, 13},
                                           Press{"Play", SkinControl::imgPlay, 12, 0},
                                           Press{"Pause", SkinControl::imgPause, 9, 0},
                                           Press{"Stop", SkinControl::imgStop, 18, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SkinWithPictures, PanelsHaveNoPressPictures)
{
    // Nothing is cleared between the panels, so the one check at the end covers all six calls.
    for (SkinControl panel : {SkinControl::Picture2, SkinControl::Picture3, SkinControl::Picture4}) {
        skin.MouseDown(panel);
        skin.MouseUp(panel);
    }
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(SkinWithPictures, ShowPlaylistLabelSwapsBetweenTheTwoTextColours)
{
    // The two colours differ, so the comparison below also proves their order over the press and
    // the release.
    host.playlistColor = QColor(10, 200, 30);
    host.songLabelColor = QColor(250, 240, 5);
    skin.MouseDown(SkinControl::cmdShowPlaylist);
    skin.MouseUp(SkinControl::cmdShowPlaylist);
    EXPECT_EQ(host.showPlaylistColors, (std::vector<QColor>{QColor(10, 200, 30), QColor(250, 240, 5)}));
    EXPECT_TRUE(host.shown.empty());
}

// Loading stops at the first picture that is missing. Without index 8 the list ends at 7, so a
// press that needs 6 still works while 9, 14 and 18 have nothing to show.
TEST(BrokenSkin, PressesSkipPicturesThatDidNotLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeMarkedSkin(dir.path());
    // The file has to go after the skin is written and before LoadImages reads the folder.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("PauseActive.bmp")))); // index 8
    FakeSkinHost host;
    Skin skin(host);
    ASSERT_FALSE(skin.LoadImages(dir.path() + QLatin1Char('/')));
    ASSERT_EQ(skin.ImageList1().count(), 7);

    skin.MouseDown(SkinControl::imgNext);  // 6: loaded
    skin.MouseDown(SkinControl::imgPrev);  // 14: not loaded, Prev keeps what it shows
    skin.MouseDown(SkinControl::imgStop);  // 18: not loaded
    skin.MouseDown(SkinControl::imgPause); // 9: not loaded
    EXPECT_EQ(shownIndices(host), (std::vector<Shown>{{SkinControl::imgNext, 6}}));
}

// The strings are written out here because the names serve as widget object names, so renaming one
// must fail a test.
TEST(SkinControlNames, AreTheWindowsObjectNames)
{
    const std::pair<SkinControl, const char *> names[] = {
        {SkinControl::imgPrev, "imgPrev"},   {SkinControl::imgPlay, "imgPlay"},
        {SkinControl::imgPause, "imgPause"}, {SkinControl::imgStop, "imgStop"},
        {SkinControl::imgNext, "imgNext"},   {SkinControl::Picture2, "Picture2"},
        {SkinControl::Picture3, "Picture3"}, {SkinControl::Picture4, "Picture4"},
        {SkinControl::cmdShowPlaylist, "cmdShowPlaylist"}};
    for (const auto &[control, name] : names)
        EXPECT_EQ(skinControlName(control), QString::fromLatin1(name));
}

} // namespace
