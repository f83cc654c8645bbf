// The real window's layout and views: the playlist slide, compact and full views, the pop-up menus,
// dragging by the background, and a picture of the started window.
#include "WindowFixture.h"

#include "player/settings/ColorValue.h"
#include "player/shell/controller/LayoutTable.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <cmath>

namespace {

class Views : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }
    void TearDown() override
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    QAction *item(const char *name) { return child<QAction>(*window, name); }
    int top(const char *name) { return child(*window, name)->y(); }
    // Within a pixel of a place given in twips.
    static void expectNear(int pixels, double twips, const char *what)
    {
        EXPECT_LE(std::abs(pixels * 15.0 - twips), 15.0) << what << ": " << pixels << " px";
    }
    void expectOpeningBottomRow()
    {
        for (const char *name : {"Command1", "cmdSave", "cmdClear", "Command2", "cbRepeat"})
            EXPECT_EQ(top(name), 376) << name;
        EXPECT_EQ(top("cbShuffle"), 392);
    }
    void expectHiddenMarks(bool hidden)
    {
        EXPECT_EQ(item("mnuHidePlaylist")->isChecked(), hidden);
        EXPECT_EQ(item("mnuHidePlaylist2")->isChecked(), hidden);
    }

};

TEST_F(Views, OpensBorderlessWithTheDesignLayoutAndNames)
{
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quenlo"));
    EXPECT_EQ(window->size(), QSize(250, 410));
    for (const LayoutEntry &e : layout::table()) {
        QWidget *w = child(*window, std::string(e.name).c_str());
        ASSERT_TRUE(w);
        const std::string parent = e.parent.empty() ? "frmMain" : std::string(e.parent);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), parent) << e.name;
        EXPECT_EQ(w->pos(), QPoint(int(std::lround(e.left / 15.0)), int(std::lround(e.top / 15.0)))) << e.name;
        EXPECT_EQ(w->size(), QSize(int(std::lround(e.width / 15.0)), int(std::lround(e.height / 15.0)))) << e.name;
    }
    EXPECT_FALSE(child(*window, "cmdShowPlaylist")->isVisibleTo(window.get()));
    // Placed at the centre of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window->frameGeometry().center() - screen.center()).manhattanLength(), 1);
    // The seek bar is the slider library's control, not a stand-in.
    EXPECT_STRNE(child(*window, "KelSlider1")->metaObject()->className(), "QWidget");
}

struct TextCase
{
    const char *name;
    const char *text;    // caption, or tool tip for the image buttons
    bool toolTip;
    bool smallFont;      // "Small Fonts" 6 pt
};

TEST_F(Views, ControlsCarryTheirCaptionsTipsAndFonts)
{
    const TextCase cases[] = {
        {"imgPrev", "Previous Track", true, false}, {"imgPlay", "Play", true, false},
        {"imgPause", "Pause", true, false},         {"imgStop", "Stop", true, false},
        {"imgNext", "Next Track", true, false},     {"cmdShowPlaylist", "Show Playlist", false, false},
        {"Command1", "Open", false, true},          {"cmdSave", "Save", false, true},
        {"cmdClear", "Clear", false, true},         {"Command2", "Refresh", false, true},
        {"cbRepeat", "Repeat", false, false},       {"cbShuffle", "Shuffle", false, false},
    };
    for (const TextCase &c : cases) {
        QWidget *w = child(*window, c.name);
        ASSERT_TRUE(w);
        QString shown;
        if (c.toolTip)
            shown = w->toolTip();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            shown = button->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            shown = label->text();
        EXPECT_EQ(shown, QString::fromLatin1(c.text)) << c.name;
        if (c.smallFont) {
            EXPECT_EQ(w->font().family(), QStringLiteral("Small Fonts")) << c.name;
            EXPECT_EQ(w->font().pointSizeF(), 6.0) << c.name;
        }
    }
    // The song and status labels and the "Show Playlist" label are centred; the two text labels
    // have a single-line border.
    for (const char *name : {"Label1", "Label2", "cmdShowPlaylist"})
        EXPECT_EQ(child<QLabel>(*window, name)->alignment(), Qt::AlignCenter) << name;
    for (const char *name : {"Label1", "Label2"})
        EXPECT_EQ(child<QLabel>(*window, name)->frameShape(), QFrame::Box) << name;
    const QStringList columns{"Number", "SongTitle", "Artist"};
    auto *list = child<QAbstractItemView>(*window, "lstPlayList1");
    ASSERT_EQ(list->model()->columnCount(), 3); // the album and length columns come when asked for
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->model()->headerData(i, Qt::Horizontal).toString(), columns[i]);
}

TEST_F(Views, StackingPutsTheSeekBarOverTheStripOverTheDisplay)
{
    const QObjectList &kids = window->children();
    const auto at = [&](const char *name) { return kids.indexOf(child(*window, name)); };
    EXPECT_LT(at("Picture2"), at("Picture3"));
    EXPECT_LT(at("Picture3"), at("KelSlider1"));
    EXPECT_EQ(window->childAt(5, 97), child(*window, "Picture3"));    // the overlap with the display
    QWidget *seek = child(*window, "KelSlider1"); // the overlap with the strip
    EXPECT_TRUE(window->childAt(5, 153) == seek || seek->isAncestorOf(window->childAt(5, 153)));
}

TEST_F(Views, MenusHaveTheirCaptionsInOrder)
{
    const auto captions = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(captions(child<QMenu>(*window, "mnuForm")),
              (QStringList{"&Hide Playlist", "&Compact View", "&Preferences", "-", "E&xit"}));
    EXPECT_EQ(captions(child<QMenu>(*window, "mnuPref2")),
              (QStringList{"&Font", "Font &Color", "&Back Color", "&Options", "&Equalizer"}));
    EXPECT_EQ(captions(child<QMenu>(*window, "mnuControls")), QStringList{"&Full View"});
    EXPECT_EQ(child<QMenu>(*window, "mnuForm")->title(), QStringLiteral("Form"));
    EXPECT_EQ(child<QMenu>(*window, "mnuControls")->title(), QStringLiteral("Controls"));
    ASSERT_TRUE(child<QMenu>(*window, "mnuSort"));
    EXPECT_TRUE(child<QMenu>(*window, "mnuSort")->actions().contains(item("mnuHidePlaylist")));
    expectHiddenMarks(false);
    EXPECT_FALSE(item("mnuCompact")->isChecked());
}

TEST_F(Views, HidingSlidesTheBottomRowUpAndShowingBringsItBack)
{
    item("mnuHidePlaylist2")->trigger();
    expectNear(top("Command1"), 2862.2, "Command1");
    expectNear(top("cbShuffle"), 3102.2, "cbShuffle");
    expectNear(window->height(), 3372.2, "window");
    expectHiddenMarks(true);
    EXPECT_FALSE(child(*window, "Picture4")->isVisibleTo(window.get()));
    EXPECT_TRUE(child(*window, "cmdShowPlaylist")->isVisibleTo(window.get()));

    QTest::mouseClick(child(*window, "cmdShowPlaylist"), Qt::LeftButton);
    expectOpeningBottomRow();
    EXPECT_EQ(window->height(), 410);
    expectHiddenMarks(false);
    EXPECT_TRUE(child(*window, "Picture4")->isVisibleTo(window.get()));
    EXPECT_FALSE(child(*window, "cmdShowPlaylist")->isVisibleTo(window.get()));
}

TEST_F(Views, EitherMenuHidesAndTheOtherShows)
{
    item("mnuHidePlaylist")->trigger();
    expectHiddenMarks(true);
    expectNear(window->height(), 3372.2, "window");
    item("mnuHidePlaylist2")->trigger();
    expectHiddenMarks(false);
    expectOpeningBottomRow();
    EXPECT_EQ(window->height(), 410);
}

TEST_F(Views, AToggleDuringTheSlideIsIgnored)
{
    int stepsSeen = 0;
    // Arrives while the slide lets pending events run; the marks still say "shown" then.
    QTimer::singleShot(0, window.get(), [&] {
        EXPECT_TRUE(window->controller().sliding());
        stepsSeen = top("Command1");
        item("mnuHidePlaylist2")->trigger();
    });
    item("mnuHidePlaylist2")->trigger();
    EXPECT_GT(stepsSeen, 0);
    expectNear(window->height(), 3372.2, "window");
    expectNear(top("Command1"), 2862.2, "Command1");
    expectHiddenMarks(true);
}

TEST_F(Views, CompactThenFullView)
{
    item("mnuCompact")->trigger();
    EXPECT_TRUE(item("mnuCompact")->isChecked());
    EXPECT_EQ(window->height(), 80); // 900 + 300 twips
    EXPECT_EQ(top("Picture3"), 0);
    item("mnuFullView")->trigger();
    EXPECT_FALSE(item("mnuCompact")->isChecked());
    EXPECT_EQ(top("Picture3"), 100); // the display panel's height
    expectNear(window->height(), 6150, "window as it opened, no empty band below the row");
    expectOpeningBottomRow();
}

TEST_F(Views, HidingInTheCompactViewNeverShrinksBelowTheStrip)
{
    item("mnuCompact")->trigger();
    item("mnuHidePlaylist2")->trigger();
    EXPECT_EQ(window->height(), 80);
    EXPECT_LT(window->controller().windowGeometry().height(), 0.0f);
    item("mnuHidePlaylist2")->trigger();
    EXPECT_EQ(window->height(), 80);
    item("mnuFullView")->trigger();
    expectNear(window->height(), 6150, "window");
}

class Pointer : public Views
{
protected:
    void SetUp() override
    {
        Views::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        handle = window->windowHandle();
    }
    // Hover, press, move by delta, release: what a user's drag does.
    QPoint dragFrom(QPoint at, QPoint delta)
    {
        const QPoint before = window->pos();
        QTest::mouseMove(handle, at);
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QTest::mouseMove(handle, at + delta);
        // The pointer stays where it went; inside a window that moved with it, that is nearer.
        const QPoint moved = window->pos() - before;
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at + delta - moved);
        return moved;
    }
    QWindow *handle = nullptr;
};

TEST_F(Pointer, DragOnTheBackgroundMovesByThePointersMovement)
{
    // Between the playlist panel and the bottom row, and below the bottom row.
    for (const QPoint background : {QPoint(3, 372), QPoint(60, 402)}) {
        ASSERT_EQ(window->childAt(background), nullptr) << background.x() << "," << background.y();
        EXPECT_EQ(dragFrom(background, QPoint(37, -21)), QPoint(37, -21));
        EXPECT_FALSE(window->drag().dragging());
        // Hovering afterwards does not move it.
        const QPoint before = window->pos();
        QTest::mouseMove(handle, background + QPoint(10, 0));
        EXPECT_EQ(window->pos(), before);
    }
}

TEST_F(Pointer, AMoveMeasuredFromTheWindowsOldPlaceStillLandsUnderThePointer)
{
    // An X server carries out a window's move later than the window asks for it: a pointer event
    // can arrive measured from the window's old place while the window already stands at its new
    // one. The window must follow the pointer on the screen, not go the first step twice.
    const QPoint background(3, 372);
    const QPoint start = window->pos();
    const auto send = [&](QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    };
    send(QEvent::MouseMove, background, start + background, Qt::NoButton);
    send(QEvent::MouseButtonPress, background, start + background, Qt::LeftButton);
    send(QEvent::MouseMove, background + QPoint(30, 20), start + background + QPoint(30, 20), Qt::LeftButton);
    ASSERT_EQ(window->pos() - start, QPoint(30, 20));
    // The second step, still measured from where the window stood before the first.
    send(QEvent::MouseMove, background + QPoint(50, 35), start + background + QPoint(50, 35), Qt::LeftButton);
    EXPECT_EQ(window->pos() - start, QPoint(50, 35));
    send(QEvent::MouseButtonRelease, background + QPoint(50, 35), start + background + QPoint(50, 35), Qt::NoButton);
    EXPECT_FALSE(window->drag().dragging());
}

TEST_F(Pointer, ReleasingTheRightButtonDoesNotEndALeftDrag)
{
    const QPoint background(3, 372);
    const QPoint start = window->pos();
    QTest::mouseMove(handle, background);
    QTest::mousePress(handle, Qt::LeftButton, {}, background);
    QTest::mouseRelease(handle, Qt::RightButton, {}, background);
    EXPECT_TRUE(window->drag().dragging());
    QTest::mouseMove(handle, background + QPoint(12, 8));
    EXPECT_EQ(window->pos() - start, QPoint(12, 8));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, background);
    EXPECT_FALSE(window->drag().dragging());
}

TEST_F(Pointer, PressesOnControlsDoNotDrag)
{
    for (const char *name : {"Picture4", "Picture2", "Label1", "Command2", "cbRepeat", "imgStop", "Picture3", "lstPlayList1"}) {
        QWidget *w = child(*window, name);
        const QPoint inside = w->mapTo(window.get(), QPoint(w->width() - 2, w->height() / 2));
        EXPECT_EQ(dragFrom(inside, QPoint(25, 25)), QPoint(0, 0)) << name;
        EXPECT_FALSE(window->drag().dragging()) << name;
    }
}

TEST_F(Pointer, AReleaseThatAPopUpTookDoesNotLeaveTheWindowOnThePointer)
{
    // The right button opens the window menu in the middle of a left drag; the menu takes the left
    // button's release, so the window never sees it.
    const QPoint background(3, 372);
    QTest::mouseMove(handle, background);
    QTest::mousePress(handle, Qt::LeftButton, {}, background);
    QTest::mousePress(handle, Qt::RightButton, Qt::NoModifier, background);
    ASSERT_EQ(QApplication::activePopupWidget(), child<QMenu>(*window, "mnuForm"));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, background);
    QTest::mouseRelease(handle, Qt::RightButton, {}, background);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Moving with no button held is hovering, not dragging.
    const QPoint before = window->pos();
    QTest::mouseMove(handle, background + QPoint(20, 0));
    EXPECT_EQ(window->pos(), before);
    EXPECT_FALSE(window->drag().dragging());
    // And the next drag starts from where the pointer is.
    EXPECT_EQ(dragFrom(background, QPoint(7, 5)), QPoint(7, 5));
}

TEST_F(Pointer, RightButtonOpensTheRightMenuAndDoesNotDrag)
{
    QTest::mouseClick(handle, Qt::RightButton, {}, QPoint(3, 372));
    EXPECT_EQ(QApplication::activePopupWidget(), child<QMenu>(*window, "mnuForm"));
    EXPECT_FALSE(window->drag().dragging());
    QApplication::activePopupWidget()->close();

    QTest::mouseClick(handle, Qt::RightButton, {}, QPoint(3, 110)); // the strip, full view
    ASSERT_EQ(QApplication::activePopupWidget(), child<QMenu>(*window, "mnuForm"));
    EXPECT_FALSE(window->drag().dragging());
    QApplication::activePopupWidget()->close();
    item("mnuCompact")->trigger();
    QTest::mouseClick(handle, Qt::RightButton, {}, QPoint(3, 10)); // the strip, compact view
    EXPECT_EQ(QApplication::activePopupWidget(), child<QMenu>(*window, "mnuControls"));
}

TEST_F(Pointer, ARightClickOnAnyPanelOrTheBottomRowOpensTheWindowMenuAndALeftPressThereDragsNothing)
{
    // Each place as a widget of the window and a point within it.
    const struct
    {
        const char *widget;
        QPoint at;
    } places[] = {
        {"Picture2", {4, 4}},     // the display panel's own picture
        {"Label1", {20, 10}},     // the song text on it
        {"Label2", {20, 5}},      // the state and times
        {"Picture3", {200, 10}},  // the transport strip, between the buttons and the sliders
        {"Slider1", {2, 2}},      // the volume slider on it
        {"Picture4", {2, 100}},   // the playlist panel's frame, beside the list
        {"Command1", {5, 5}},     // the bottom row's buttons and boxes
        {"Command2", {5, 5}},
        {"cbShuffle", {30, 5}},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.widget);
        QWidget *widget = child(*window, place.widget);
        ASSERT_TRUE(widget);
        const QPoint at = widget->mapTo(window.get(), place.at);
        ASSERT_EQ(window->childAt(at), widget);
        QTest::mouseClick(handle, Qt::RightButton, {}, at);
        EXPECT_EQ(QApplication::activePopupWidget(), child<QMenu>(*window, "mnuForm"));
        EXPECT_FALSE(window->drag().dragging());
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    // A left drag on a panel still moves nothing: only the background drags the window.
    for (const char *name : {"Picture2", "Picture4"}) {
        const QPoint at = child(*window, name)->mapTo(window.get(), QPoint(2, 4));
        EXPECT_EQ(dragFrom(at, QPoint(30, 20)), QPoint(0, 0)) << name;
    }
    // The list's rows keep their own menu.
    QWidget *rows = child<QAbstractItemView>(*window, "lstPlayList1")->viewport();
    QTest::mouseClick(handle, Qt::RightButton, {}, rows->mapTo(window.get(), QPoint(20, 40)));
    EXPECT_EQ(QApplication::activePopupWidget(), child<QMenu>(*window, "mnuSort"));
}

TEST_F(Views, PictureShowsTheSkinPanelsWhereTheLayoutPutsThem)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(250, 410));
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/shell_window.png"));

    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);

    // Spots of each panel that no control covers show that panel's bitmap.
    struct Spot
    {
        const char *bitmap;
        QPoint inWindow;
        QPoint inBitmap;
    };
    const Spot spots[] = {{"bkgrnd1.bmp", {3, 3}, {3, 3}},     {"bkgrnd1.bmp", {245, 90}, {245, 90}},
                          {"bkgrnd2.bmp", {3, 100}, {3, 4}},   {"bkgrnd2.bmp", {120, 145}, {120, 49}},
                          {"bkgrnd3.bmp", {3, 175}, {3, 7}},   {"bkgrnd3.bmp", {246, 360}, {246, 192}}};
    for (const Spot &s : spots) {
        const QImage bitmap = QImage(images + QString::fromLatin1(s.bitmap)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(bitmap.isNull()) << s.bitmap;
        EXPECT_EQ(shot.pixel(s.inWindow), bitmap.pixel(s.inBitmap)) << s.bitmap << " at " << s.inWindow.x() << ","
                                                                     << s.inWindow.y();
    }
    // The bottom row sits on the window background, in the colour the skin's settings give it.
    EXPECT_EQ(shot.pixel(3, 372), ColorFromValue(1511952).rgb());
}

} // namespace
