// The window made taller by dragging its bottom edge, in the real window: the playlist panel and its
// list grow, the bottom row moves down with them, never above the layout's places; the slide, the
// compact and the full view work from the new height; the height is kept in the user's store and
// comes back at the next start.
#include "WindowFixture.h"

#include "player/settings/PlaylistHeightSetting.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <map>
#include <optional>
#include <vector>

namespace {

// The layout in pixels: the window, the playlist panel, its list, the bottom row.
constexpr int kWindow = 410;
constexpr int kPanel = 200;
constexpr int kList = 177;
constexpr int kRowTop = 376;
constexpr int kShuffleTop = 392;

class WindowHeight : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        open();
        // At the screen's top, so the screen has room for every drag below.
        window->move(window->screen()->availableGeometry().topLeft());
    }

    void open()
    {
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QAction *item(const char *name) { return child<QAction>(*window, name); }
    int top(const char *name) { return child(*window, name)->y(); }
    int heightOf(const char *name) { return child(*window, name)->height(); }

    // A press on the bottom edge, a move by `dy` pixels in two steps, the release. Every event is
    // placed on the screen, so the band's own move under the pointer changes nothing.
    void dragEdge(int dy, const char *name = "BottomEdge", int dx = 0)
    {
        QWidget *edge = child(*window, name);
        const QPoint start = edge->mapToGlobal(QPoint(edge->width() / 2, edge->height() / 3));
        const auto local = [edge](const QPoint &global) { return edge->mapFromGlobal(global); };
        QTest::mousePress(edge, Qt::LeftButton, {}, local(start));
        QTest::mouseMove(edge, local(start + QPoint(dx / 2, dy / 2)));
        QTest::mouseMove(edge, local(start + QPoint(dx, dy)));
        QTest::mouseRelease(edge, Qt::LeftButton, {}, local(start + QPoint(dx, dy)));
    }
    void dragRightEdge(int dx) { dragEdge(0, "RightEdge", dx); }

    // Everything the bottom edge moves, `growth` pixels past the layout.
    void expectGrownBy(int growth, const std::string &what)
    {
        EXPECT_EQ(window->height(), kWindow + growth) << what;
        EXPECT_EQ(heightOf("Picture4"), kPanel + growth) << what;
        EXPECT_EQ(heightOf("lstPlayList1"), kList + growth) << what;
        for (const char *name : {"Command1", "cmdSave", "cmdClear", "Command2", "cbRepeat"})
            EXPECT_EQ(top(name), kRowTop + growth) << what << ": " << name;
        EXPECT_EQ(top("cbShuffle"), kShuffleTop + growth) << what;
        QWidget *edge = child(*window, "BottomEdge");
        EXPECT_EQ(edge->y() + edge->height(), window->height()) << what << ": the band stays at the edge";
        EXPECT_EQ(edge->width(), window->width()) << what;
    }

    // Within a pixel of a place given in twips.
    static void expectNear(int pixels, double twips, const char *what)
    {
        EXPECT_LE(std::abs(pixels * 15.0 - twips), 15.0) << what << ": " << pixels << " px";
    }
};

TEST_F(WindowHeight, DraggingTheBottomEdgeGrowsThePlaylistAndNeverShrinksBelowTheLayout)
{
    EXPECT_EQ(child(*window, "BottomEdge")->cursor().shape(), Qt::SizeVerCursor);
    expectGrownBy(0, "as it opens");
    const struct
    {
        std::vector<int> drags;
        int growth;
    } cases[] = {
        {{100}, 100},
        {{100, -40}, 60},
        {{37, 37}, 74},
        {{-50}, 0},        // the layout is the smallest size
        {{100, -300}, 0},
        {{150, 5, -5}, 150},
    };
    for (const auto &c : cases) {
        std::string what = "drags";
        for (const int dy : c.drags) {
            dragEdge(dy);
            what += " " + std::to_string(dy);
        }
        expectGrownBy(c.growth, what);
        // Back to the layout for the next case.
        dragEdge(-1000);
        expectGrownBy(0, what + ", then back");
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowHeight, TheSlideAndTheViewsWorkFromTheNewHeight)
{
    dragEdge(100);
    expectGrownBy(100, "grown");
    // The panel is now 3000 + 1500 twips: each of the fifty steps moves 4500 / 54.
    item("mnuHidePlaylist2")->trigger();
    const double slid = 50 * 4500.0 / 54.0;
    expectNear(top("Command1"), 5640 + 1500 - slid, "Command1 hidden");
    expectNear(top("cbShuffle"), 5880 + 1500 - slid, "cbShuffle hidden");
    expectNear(window->height(), 6150 + 1500 - slid, "window hidden");
    // With the playlist away the bottom edge is no longer the playlist's: a drag changes nothing.
    const int hiddenHeight = window->height();
    dragEdge(80);
    EXPECT_EQ(window->height(), hiddenHeight);
    QTest::mouseClick(child(*window, "cmdShowPlaylist"), Qt::LeftButton);
    expectGrownBy(100, "shown again");

    item("mnuCompact")->trigger();
    EXPECT_EQ(window->height(), 80); // 900 + 300 twips, as without the drag
    dragEdge(60);
    EXPECT_EQ(window->height(), 80) << "no drag in the compact view";
    item("mnuFullView")->trigger();
    expectNear(window->height(), 6150 + 1500, "full view, as before the compact view");
    EXPECT_EQ(top("Command1"), kRowTop + 100);
    EXPECT_EQ(heightOf("Picture4"), kPanel + 100);
    // And the full view grows and shrinks from there, down to its own layout height.
    dragEdge(-1000);
    expectNear(window->height(), 6150, "full view at its smallest");
    EXPECT_EQ(top("Command1"), kRowTop);
}

TEST_F(WindowHeight, TheHeightIsKeptAndRestoredAtTheNextStart)
{
    dragEdge(120);
    expectGrownBy(120, "grown");
    window->close();
    window.reset();
    EXPECT_EQ(ReadPlaylistHeight(RegistryStore(store), 3000, 60000), 3000 + 120 * 15);
    open();
    expectGrownBy(120, "at the next start");

    // A value that is no height of the panel, from an older version or another hand, opens the layout.
    for (const QVariant &kept : {QVariant(QStringLiteral("tall")), QVariant(qint32(100)), QVariant(qint32(1 << 30))}) {
        window->close();
        window.reset();
        WriteRegistryValue(RegistryStore(store), kRegistryKeyPath, kPlaylistHeightValue, kept,
                           kept.typeId() == QMetaType::QString ? REG_SZ : REG_DWORD);
        open();
        expectGrownBy(0, kept.toString().toStdString());
    }
}

TEST_F(WindowHeight, TheRightEdgeWidensThePanelsAndTheList)
{
    EXPECT_EQ(child(*window, "RightEdge")->cursor().shape(), Qt::SizeHorCursor);
    // The right button on an edge is the window's: it opens the window menu and resizes nothing.
    for (const char *name : {"BottomEdge", "RightEdge"}) {
        QWidget *edge = child(*window, name);
        QTest::mousePress(edge, Qt::RightButton, {}, edge->rect().center());
        EXPECT_EQ(QApplication::activePopupWidget(), child<QMenu>(*window, "mnuForm")) << name;
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(window->size(), QSize(250, kWindow)) << name;
    }
    const char *widening[] = {"Picture2", "Picture3", "Picture4", "lstPlayList1", "Label1", "Label2", "cmdShowPlaylist"};
    const char *moving[] = {"Slider1", "Slider2", "cbRepeat", "cbShuffle"};
    std::map<std::string, QRect> opened;
    for (const char *name : widening)
        opened[name] = child(*window, name)->geometry();
    for (const char *name : moving)
        opened[name] = child(*window, name)->geometry();
    const struct
    {
        std::vector<int> drags;
        int growth;
    } cases[] = {{{60}, 60}, {{60, -20}, 40}, {{-30}, 0}, {{80, -500}, 0}};
    for (const auto &c : cases) {
        std::string what = "drags";
        for (const int dx : c.drags) {
            dragRightEdge(dx);
            what += " " + std::to_string(dx);
        }
        EXPECT_EQ(window->width(), 250 + c.growth) << what;
        EXPECT_EQ(window->height(), kWindow) << what;
        for (const char *name : widening)
            EXPECT_EQ(child(*window, name)->geometry(), opened[name].adjusted(0, 0, c.growth, 0)) << what << ": " << name;
        for (const char *name : moving)
            EXPECT_EQ(child(*window, name)->geometry(), opened[name].translated(c.growth, 0)) << what << ": " << name;
        QWidget *edge = child(*window, "RightEdge");
        EXPECT_EQ(edge->x() + edge->width(), window->width()) << what << ": the band stays at the edge";
        dragRightEdge(-1000);
        EXPECT_EQ(window->width(), 250) << what << ", then back";
    }
    // In the compact view too; the strip's panels widen with it.
    item("mnuCompact")->trigger();
    dragRightEdge(50);
    EXPECT_EQ(window->width(), 300);
    EXPECT_EQ(window->height(), 80);
    EXPECT_EQ(heightOf("Picture3"), opened["Picture3"].height());
    EXPECT_EQ(child(*window, "Picture3")->width(), 300);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowHeight, TheWidthAndThePlaceAreKeptAndHeldWithinTheScreen)
{
    const QRect area = window->screen()->availableGeometry();
    dragRightEdge(70);
    dragEdge(90);
    window->move(area.topLeft() + QPoint(30, 20));
    window->close();
    window.reset();
    open();
    EXPECT_EQ(window->size(), QSize(320, kWindow + 90)) << "the size kept";
    EXPECT_EQ(window->pos(), area.topLeft() + QPoint(30, 20)) << "the place kept";

    // A place from elsewhere (another screen, an older version) opens on the screen; none opens
    // the window in the middle.
    const QSize size = window->size();
    const struct
    {
        std::optional<QPoint> kept;
        QPoint opens;
    } cases[] = {
        {QPoint(-500, -400), area.topLeft()},
        {QPoint(area.right() + 400, area.bottom() + 300), area.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1)},
        {QPoint(area.left() + 10, area.bottom() - 20), QPoint(area.left() + 10, area.bottom() + 1 - size.height())},
        {std::nullopt, QPoint()}, // the middle, as QRect::moveCenter puts it
    };
    for (const auto &c : cases) {
        window->close();
        window.reset();
        const RegistryStore kept(store);
        for (const auto &[name, value] : {std::pair{QStringLiteral("WindowLeft"), c.kept ? c.kept->x() : 0},
                                          std::pair{QStringLiteral("WindowTop"), c.kept ? c.kept->y() : 0}}) {
            if (c.kept)
                WriteRegistryValue(kept, kRegistryKeyPath, name, QVariant(qint32(value)), REG_DWORD);
            else
                WriteRegistryValue(kept, kRegistryKeyPath, name, QVariant(QStringLiteral("left")), REG_SZ);
        }
        window = start();
        const std::string what = c.kept ? QStringLiteral("%1,%2").arg(c.kept->x()).arg(c.kept->y()).toStdString() : "none";
        EXPECT_EQ(window->size(), size) << what;
        if (c.kept) {
            EXPECT_EQ(window->pos(), c.opens) << what;
        } else {
            QRect middle(QPoint(), size);
            middle.moveCenter(area.center());
            EXPECT_EQ(window->pos(), middle.topLeft()) << what;
        }
        EXPECT_TRUE(area.contains(window->geometry())) << what;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
}

} // namespace
