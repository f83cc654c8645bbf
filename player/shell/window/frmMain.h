#pragma once
// The player's one main window: a borderless stack of skinned panels. It is the view: it owns its
// controls (MainControls, its menus, the status timer) and hands their events to the player
// controller, which owns the player's state and answers through PlayerView. Layout numbers come
// from LayoutTable, geometry changes from WindowGeometry and DragTracker.
#include "player/shell/controller/PlayerController.h"
#include "player/shell/controller/PlayerServices.h"
#include "player/shell/controller/PlayerView.h"
#include "player/shell/window/DragTracker.h"
#include "player/shell/window/MainControls.h"
#include "player/shell/window/MainMenus.h"
#include "player/shell/window/StartupNotices.h"

#include <QWidget>

#include <memory>

class PlayerDialogs;
class QTimer;
class WindowEdges;

class frmMain : public QWidget, private PlayerView
{
    Q_OBJECT

public:
    explicit frmMain(PlayerServices services, QWidget *parent = nullptr);
    ~frmMain() override;

    // The player behind the window: start-up (Form_Load), the state record, the playlist, the
    // commands the desktop, the keys and the dialogs run.
    PlayerController &controller() { return controller_; }
    const DragTracker &drag() const { return drag_; }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void connectControls();
    void connectTransport();
    void setPlaylistMarks(bool hidden);
    void showCaption();
    bool overBackground(const QPointF &pos) const;
    void holdSizeLimits();
    void endSystemResize();
    void growParts();

    // PlayerView
    void setPicture(SkinControl control, const QPixmap &picture) override;
    void setStatePicture(StateButton button, const QPixmap &picture) override;
    common::Outcome<> setKnobBitmap(const QString &path) override;
    void setSongLabel(const QString &text) override;
    void setStatusLabel(const QString &text) override;
    void setCaption(const QString &text) override;
    void setForeColor(TextControl control, const QColor &color) override;
    void setBackColor(BackControl control, const QColor &color) override;
    void setShowPlaylistTextColor(const QColor &color) override;
    void setFont(TextControl control, const QFont &font) override;
    void setCheckState(PlayerCheck box, int state) override;
    void setSliderValue(PlayerSlider slider, int value) override;
    void setSeekMax(int32_t max) override;
    void setSeekMin(int32_t min) override;
    void setSeekValue(float value) override;
    int32_t SeekPercent() const override;
    int SelectedSong() const override;
    void selectAndShowSong(int row) override;
    void ShowPlaylistMenu(const QPoint &globalPos) override;
    void showMessageBox(const QString &text) override;
    QStringList OpenFileNames(const QString &filter, DialogFolders &folders) override;
    QString SaveFileName(const QString &filter, DialogFolders &folders) override;
    bool AskYesNo(const QString &title, const QString &text) override;
    std::unique_ptr<PlaylistProgress> StartProgress(const QString &label) override;
    bool dialogOpen() const override;
    float panelHeight(SkinControl panel) const override;
    void placeMovingParts(const WindowGeometry &geometry) override;
    void setPlaylistGrowth(float growth) override;
    void setWidthGrowth(float growth) override;
    QSizeF screenRoom() const override;
    std::optional<QPoint> windowPlace() const override;
    void placeWindow(std::optional<QPoint> topLeft) override;
    void beginSlide(bool showing) override;
    void paintSlideStep() override;
    void endSlide(bool shown) override;
    void setCompactChecked(bool on) override;
    void raiseWindow() override;
    void closeWindow() override;
    void windowUnloading() override;
    void cancelDialogs() override;

    // First, so it is there for every control built below; it refers to none of them. The
    // controls outlive it (the parent tree deletes them after the members) but call it no more:
    // their connections to it have it as their context, and the seek bar's callback runs only on
    // a move by the user.
    PlayerController controller_;
    FontColourChoosers *choosers_;
    DragTracker drag_;
    MainMenus menus_;
    MainControls c_;
    QTimer *Timer1 = nullptr;
    // The bands along the bottom and the right edge that make the window taller or wider, above
    // every control.
    WindowEdges *edges_ = nullptr;
    // How much wider and taller than the layout the window's parts are, in twips.
    QSizeF growth_{0, 0};
    // The window places its own parts: the resizes that follow are the program's.
    bool placing_ = false;
    // What start-up had to say before the window first showed: told beside it once it shows.
    StartupNotices notices_{*this};
    // Before the controls go: an open options dialog refers to the controller.
    std::unique_ptr<PlayerDialogs> dialogs_;
};
