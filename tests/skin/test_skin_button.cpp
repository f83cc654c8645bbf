// The image button as the window uses it: real widgets driven by QTest, with the default skin.
#include "SkinTestSupport.h"
#include "player/skin/SkinButton.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// A parent that counts the presses that reach it, as the window's drag handler would see them.
class Background : public QWidget
{
public:
    int presses = 0;

protected:
    // Does not call ignore(), so the press ends here. Qt passes a mouse press on to the parent
    // when the child ignores it, so a count above 0 means that a button let one through.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A host whose five buttons are SkinButtons, wired to the skin as the main window wires them.
class ButtonHost : public SkinHost
{
public:
    ButtonHost()
    {
        for (SkinControl control : {SkinControl::imgPrev, SkinControl::imgPlay, SkinControl::imgPause,
                                    SkinControl::imgStop, SkinControl::imgNext}) {
            // The window is the parent and deletes the button; the map below holds plain pointers
            // that own nothing.
            auto *button = new SkinButton(&window);
            button->setObjectName(skinControlName(control));
            // The lambdas use skin through this, so the host has to stay at one address for as
            // long as its buttons can send signals.
            QObject::connect(button, &SkinButton::pressed, [this, control] { skin.MouseDown(control); });
            QObject::connect(button, &SkinButton::released, [this, control] { skin.MouseUp(control); });
            buttons[control] = button;
        }
    }

    // SetPictures also sends the three panels, which have no widget here; they are dropped without
    // a message.
    void setPicture(SkinControl control, const QPixmap &picture) override
    {
        if (auto found = buttons.find(control); found != buttons.end())
            found->second->setPicture(picture);
    }
    void setKnobBitmap(const QString &) override {}
    void showMessage(const QString &text) override { messages << text; }
    QColor playlistTextColor() const override { return Qt::white; }
    QColor songLabelTextColor() const override { return Qt::white; }
    void setShowPlaylistTextColor(const QColor &) override {}

    Background window;
    std::map<SkinControl, SkinButton *> buttons;
    QStringList messages;
    // Declared last, so the window, the map and the message list that its callbacks use exist
    // before it and outlive it.
    Skin skin{*this};
};

// RGB32 on this side and in skinFile, as images of different formats would not compare equal.
QImage shownOn(const SkinButton *button)
{
    return button->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// Reads the file directly and not through Skin, so a wrong index in the skin cannot also spoil the
// expected picture.
QImage skinFile(const char *name)
{
    return QImage(defaultSkinFolder() + QString::fromLatin1(name)).convertToFormat(QImage::Format_RGB32);
}

class SkinButtonTest : public ::testing::Test
{
protected:
    // LoadImages has to come first, as SetPictures takes its pictures from the store. SetPictures
    // also gives the buttons their sizes, through setPicture.
    void SetUp() override
    {
        host.skin.LoadImages(defaultSkinFolder());
        host.skin.SetPictures();
        ASSERT_TRUE(host.messages.isEmpty()) << host.messages.join(QLatin1Char('\n')).toStdString();
        host.window.resize(300, 100);
        host.window.show();
    }
    ButtonHost host;
};

TEST_F(SkinButtonTest, HoldingNextShowsItsPressedPictureUntilRelease)
{
    SkinButton *next = host.buttons[SkinControl::imgNext];
    EXPECT_EQ(shownOn(next), skinFile("NextTrack.bmp"));
    EXPECT_EQ(next->size(), QSize(25, 25));

    // The middle of the 25 by 25 button, so both press and release fall inside it.
    QTest::mousePress(next, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(shownOn(next), skinFile("NextTrackDown.bmp"));
    QTest::mouseRelease(next, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(shownOn(next), skinFile("NextTrack.bmp"));
    EXPECT_EQ(host.window.presses, 0) << "a press on a button never reaches the window";
}

TEST_F(SkinButtonTest, PlayKeepsItsPressedPictureAfterRelease)
{
    SkinButton *play = host.buttons[SkinControl::imgPlay];
    // The right button on purpose: the press visuals do not depend on which mouse button is used.
    QTest::mousePress(play, Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseRelease(play, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(shownOn(play), skinFile("PlayDown.bmp"));
}

TEST(SkinButton, ClicksOnlyOnALeftReleaseOverIt)
{
    Background window;
    auto *button = new SkinButton(&window);
    QImage picture(25, 25, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Sets the size to 25 by 25, the area in which a release counts as a click, so it must precede
    // the mouse events.
    button->setPicture(QPixmap::fromImage(picture));
    EXPECT_EQ(button->size(), QSize(25, 25));
    window.resize(100, 100);
    window.show();

    // A spy counts only from its construction on, and its count adds up over the three steps
    // below.
    QSignalSpy pressed(button, &SkinButton::pressed);
    QSignalSpy released(button, &SkinButton::released);
    QSignalSpy clicked(button, &SkinButton::clicked);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(clicked.count(), 1);

    // Raises pressed and released to 2 but leaves clicked at 1.
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(released.count(), 2);
    EXPECT_EQ(clicked.count(), 1) << "a right click is no click";

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // QTest sends the release to the button itself, though (60, 60) lies outside its 25 by 25
    // pixels. So released still goes to 3, while clicked stays at 1.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(released.count(), 3);
    EXPECT_EQ(clicked.count(), 1) << "released outside the button";
    EXPECT_EQ(window.presses, 0);
}

TEST(SkinButton, TakesTheSizeOfEachNewPicture)
{
    SkinButton button;
    // Width and height differ, so a swap of the two would be noticed.
    QImage large(40, 31, QImage::Format_RGB32);
    large.fill(Qt::red);
    button.setPicture(QPixmap::fromImage(large));
    EXPECT_EQ(button.size(), QSize(40, 31));
    EXPECT_EQ(button.pixmap().size(), QSize(40, 31)) << "shown unscaled";
}

} // namespace
