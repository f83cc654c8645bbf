// The image button as the window uses it: real widgets driven by QTest, with the default skin; and
// as a screen reader finds it, through Qt's accessibility interfaces.
#include "SkinTestSupport.h"
#include "player/skin/widgets/SkinButton.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A parent that counts the presses that reach it, as the window's drag handler would see them.
class Background : public QWidget
{
public:
    // Qt passes a mouse press that a child widget ignores on to its parent, so this counts the
    // presses a button let through.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A host whose five buttons are SkinButtons, wired to the skin as the main window wires them.
class ButtonHost : public SkinHost
{
public:
    // The lambdas capture this, so a host must stay where it was built. The skin member already
    // exists when the body runs, as members are initialised first.
    ButtonHost()
    {
        for (SkinControl control : {SkinControl::imgPrev, SkinControl::imgPlay, SkinControl::imgPause,
                                    SkinControl::imgStop, SkinControl::imgNext}) {
            // The window owns the button as its child; the map only points to it.
            auto *button = new SkinButton(&window);
            button->setObjectName(skinControlName(control));
            // Connected before a test can add its own slots. Qt runs slots in the order of
            // connection, so the skin has changed the picture by the time a test's slot looks at
            // it.
            QObject::connect(button, &SkinButton::pressed, [this, control] { skin.MouseDown(control); });
            QObject::connect(button, &SkinButton::released, [this, control] { skin.MouseUp(control); });
            buttons[control] = button;
        }
    }

    void setPicture(SkinControl control, const QPixmap &picture) override
    {
        // SetPictures also puts up pictures for the three panels, which have no button here; those
        // are dropped.
        if (auto found = buttons.find(control); found != buttons.end())
            found->second->setPicture(picture);
    }
    common::Outcome<> setKnobBitmap(const QString &) override { return common::Done; }
    QColor playlistTextColor() const override { return Qt::white; }
    QColor songLabelTextColor() const override { return Qt::white; }
    void setShowPlaylistTextColor(const QColor &) override {}

    // Declared first, so it is destroyed last: the skin goes before the buttons, which are deleted
    // with the window.
    Background window;
    std::map<SkinControl, SkinButton *> buttons;
    Skin skin{*this};
};

// QImage comparison also looks at the pixel format, so this and skinFile both convert to RGB32 to
// leave only the pixels to differ.
QImage shownOn(const SkinButton *button)
{
    return button->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// A file that cannot be read gives a null image, which equals no loaded picture, so a wrong name
// shows up as a failed comparison.
QImage skinFile(const char *name)
{
    return QImage(defaultSkinFolder() + QString::fromLatin1(name)).convertToFormat(QImage::Format_RGB32);
}

class SkinButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const common::Outcome<> loaded = host.skin.LoadImages(defaultSkinFolder());
        ASSERT_TRUE(loaded) << loaded.message().toStdString();
        // The pictures have to be loaded before they can be put up, and each step is asserted so
        // that a broken skin folder is reported here with its message.
        const common::Outcome<> set = host.skin.SetPictures();
        ASSERT_TRUE(set) << set.message().toStdString();
        host.window.resize(300, 100);
        host.window.show();
    }
    ButtonHost host;
};

TEST_F(SkinButtonTest, HoldingNextShowsItsPressedPictureUntilRelease)
{
    SkinButton *next = host.buttons[SkinControl::imgNext];
    EXPECT_EQ(shownOn(next), skinFile("NextTrack.bmp"));
    // Nothing here sets a size; the button took it from its picture.
    EXPECT_EQ(next->size(), QSize(25, 25));

    QTest::mousePress(next, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(shownOn(next), skinFile("NextTrackDown.bmp"));
    QTest::mouseRelease(next, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(shownOn(next), skinFile("NextTrack.bmp"));
    EXPECT_EQ(host.window.presses, 0) << "a press on a button never reaches the window";
}

TEST_F(SkinButtonTest, PlayKeepsItsPressedPictureAfterRelease)
{
    SkinButton *play = host.buttons[SkinControl::imgPlay];
    // The right button is used on purpose: the press visuals follow any mouse button, while a
    // click needs the left one.
    QTest::mousePress(play, Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseRelease(play, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(shownOn(play), skinFile("PlayDown.bmp"));
}

// The spies count from their creation and are never reset, so the numbers add up over the three
// cases: pressed and released go 1, 2, 3 while clicked stays at 1.
TEST(SkinButton, ClicksOnlyOnALeftReleaseOverIt)
{
    Background window;
    auto *button = new SkinButton(&window);
    QImage picture(25, 25, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    button->setPicture(QPixmap::fromImage(picture));
    EXPECT_EQ(button->size(), QSize(25, 25));
    window.resize(100, 100);
    window.show();

    QSignalSpy pressed(button, &SkinButton::pressed);
    QSignalSpy released(button, &SkinButton::released);
    QSignalSpy clicked(button, &SkinButton::clicked);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(clicked.count(), 1);

    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(released.count(), 2);
    EXPECT_EQ(clicked.count(), 1) << "a right click is no click";

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // The point (60, 60) lies outside the 25 by 25 button but inside the window. QTest still sends
    // the release to the button, so released is emitted and clicked is not.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(released.count(), 3);
    EXPECT_EQ(clicked.count(), 1) << "released outside the button";
    EXPECT_EQ(window.presses, 0);
}

// ---- Screen readers ---------------------------------------------------------------------------

struct ReadCase
{
    // Part of the test's name, which may not contain spaces; hence "Previous" beside the tool tip
    // "Previous Track".
    const char *name;
    SkinControl control;
    const char *toolTip; // as the window gives it
    const char *up;      // its picture, and the one shown while pressed
    const char *down;
};

class SkinButtonRead : public SkinButtonTest, public ::testing::WithParamInterface<ReadCase>
{
};

// Logs the signals of a real mouse click, then those of the accessibility action, and asks for the
// same log, so the expected order is taken from the mouse and not written down here.
TEST_P(SkinButtonRead, IsAPushButtonNamedByItsToolTipWhosePressIsAClick)
{
    const ReadCase &c = GetParam();
    SkinButton *button = host.buttons[c.control];
    button->setToolTip(QString::fromLatin1(c.toolTip));
    // Qt keeps and owns the interface, so it is not deleted here.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(c.toolTip));
    QAccessibleActionInterface *actions = read->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    // Each signal with the picture shown as it arrives (the skin's slots, connected first, have run).
    std::vector<std::string> log;
    // For Next the skin has put the resting picture back before this runs, giving "released up";
    // Play keeps its pressed picture, giving "released down".
    const auto record = [&](const char *what) {
        const QImage shown = shownOn(button);
        log.push_back(std::string(what) + (shown == skinFile(c.down) ? " down" : shown == skinFile(c.up) ? " up" : " other"));
    };
    QObject::connect(button, &SkinButton::pressed, button, [&] { record("pressed"); });
    QObject::connect(button, &SkinButton::released, button, [&] { record("released"); });
    QObject::connect(button, &SkinButton::clicked, button, [&] { record("clicked"); });

    // The press does what a left click of the mouse does, from the same look.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    const std::vector<std::string> byMouse = log;
    ASSERT_EQ(byMouse.size(), 3u);
    EXPECT_EQ(byMouse[0], "pressed down");
    log.clear();
    ASSERT_TRUE(host.skin.SetPictures());
    actions->doAction(QAccessibleActionInterface::pressAction());
    // No event loop runs between the action and this check, so the signals must have been emitted
    // before doAction returned.
    EXPECT_EQ(log, byMouse);

    log.clear();
    button->setEnabled(false);
    // The action is called directly on the interface fetched earlier, without first asking whether
    // it is still on offer.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(log.empty()) << "a disabled button does not press";
}

INSTANTIATE_TEST_SUITE_P(
    SkinButton, SkinButtonRead,
    ::testing::Values(ReadCase{"Previous", SkinControl::imgPrev, "Previous Track", "PrevTrack.bmp", "PrevTrackDown.bmp"},
                      ReadCase{"Play", SkinControl::imgPlay, "Play", "Play.bmp", "PlayDown.bmp"},
                      ReadCase{"Pause", SkinControl::imgPause, "Pause", "Pause.bmp", "PauseDown.bmp"},
                      ReadCase{"Stop", SkinControl::imgStop, "Stop", "Stop.bmp", "StopDown.bmp"},
                      ReadCase{"Next", SkinControl::imgNext, "Next Track", "NextTrack.bmp", "NextTrackDown.bmp"}),
    [](const auto &info) { return std::string(info.param.name); });

// The tool tip is only the fallback for the name, so both are set to see which one is read.
TEST(SkinButton, AnAccessibleNameSetOnItWinsOverTheToolTip)
{
    SkinButton button;
    button.setToolTip(QStringLiteral("Play"));
    button.setAccessibleName(QStringLiteral("Play the selected song"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name),
              QStringLiteral("Play the selected song"));
}

// A size that is neither square nor the skin's 25 by 25 would expose a fixed size or a swapped
// width and height.
TEST(SkinButton, TakesTheSizeOfEachNewPicture)
{
    SkinButton button;
    QImage large(40, 31, QImage::Format_RGB32);
    large.fill(Qt::red);
    button.setPicture(QPixmap::fromImage(large));
    EXPECT_EQ(button.size(), QSize(40, 31));
    EXPECT_EQ(button.pixmap().size(), QSize(40, 31)) << "shown unscaled";
}

} // namespace
