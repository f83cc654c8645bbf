#include "player/shell/window/frmMain.h"

#include "player/playlist/widgets/PlaylistDialogs.h"
#include "player/playlist/widgets/PlaylistMenu.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/settings/widgets/RegistryPrompt.h"
#include "player/shell/window/ControlLook.h"
#include "player/shell/controller/LayoutTable.h"
#include "player/shell/window/PanelLabel.h"
#include "player/shell/window/PlayerDialogs.h"
#include "player/shell/window/ScreenRoom.h"
#include "player/shell/window/Twips.h"
#include "player/shell/window/WindowEdges.h"
#include "player/shell/window/WindowShortcuts.h"
#include "player/skin/widgets/SkinButton.h"
#include "player/tags/DrawnText.h"

#include "kelslider/KelSlider.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The window's own look and size come first: its controls take their palette from it.
QWidget *prepared(QWidget *window)
{
    window->setObjectName(QStringLiteral("frmMain"));
    window->setWindowTitle(QStringLiteral("Quenlo"));
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    window->setPalette(palette);
    window->setMouseTracking(true);
    window->resize(twips::toPixels(layout::kWindowWidth), twips::toPixels(layout::kWindowHeight));
    return window;
}

// The install folder is asked for in the input box unless the caller asks otherwise.
PlayerServices withInputBox(PlayerServices services)
{
    if (!services.askFolder)
        services.askFolder = ShowRegistryPrompt;
    return services;
}

float heightInTwips(const QWidget *widget)
{
    return static_cast<float>(twips::fromPixels(widget->height()));
}

// The mark of a checkable item shows the controller's view state, and only the controller may change
// it; Qt flips it before telling us, so it is put back before the handler runs.
template <class Handler>
void onMarkedItem(QAction *item, QObject *context, Handler handler)
{
    QObject::connect(item, &QAction::triggered, context, [item, handler](bool nowChecked) {
        {
            const QSignalBlocker block(item);
            item->setChecked(!nowChecked);
        }
        handler();
    });
}

} // namespace

frmMain::frmMain(PlayerServices services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), controller_(withInputBox(services), *this),
      choosers_(services.choosers), menus_(this),
      c_(prepared(this), controller_.playlist(), controller_.playlistHost(), services.controlFolders,
         [this](const QString &text) { controller_.showMessage(text); })
{
    connectControls();
    connectTransport();
    AddWindowShortcuts(*this, controller_);
    AddJumpShortcuts(*this, *c_.lstPlayList1);
    AddSeekShortcuts(*this, controller_);
    AddOptionsShortcut(*this, *menus_.mnuOptions);
    AddEqualizerShortcut(*this, *menus_.mnuEqualizer);
    AddOpenUrlShortcut(*this, *c_.mnuSort->mnuOpenUrl);

    // The status timer runs for the window's whole life, start-up prompts included.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(StatusDisplay::kTimer1IntervalMs);
    connect(Timer1, &QTimer::timeout, &controller_,
            [this] { controller_.guarded([&] { controller_.status().Timer1_Timer(); }); });
    Timer1->start();

    edges_ = new WindowEdges(*this, controller_);
    edges_->place();
    holdSizeLimits();
    placeWindow(std::nullopt);
}

frmMain::~frmMain() = default;

// Every handler that reaches the controller has the controller as its connection's context, and
// runs guarded: an error that escapes it is shown and the program goes on.
void frmMain::connectControls()
{
    PlayerController *player = &controller_;
    const auto toggle = [player] { player->guarded([&] { player->TogglePlaylist(); }); };
    onMarkedItem(menus_.mnuHidePlaylist2, player, toggle);
    onMarkedItem(c_.mnuSort->mnuHidePlaylist, player, toggle);
    onMarkedItem(menus_.mnuCompact, player, [player] { player->guarded([&] { player->ToggleCompact(); }); });
    connect(menus_.mnuFullView, &QAction::triggered, player,
            [player] { player->guarded([&] { player->ToggleCompact(); }); });
    connect(menus_.mnuExit, &QAction::triggered, player, [player] { player->runCommand(WindowCommand::Exit); });
    connect(c_.cmdShowPlaylist, &PanelLabel::clicked, player, toggle);
    connect(c_.Command2, &QPushButton::clicked, player, [player] { player->Command2_Click(); });
    connect(c_.Command1, &QPushButton::clicked, player, [player] { player->runCommand(WindowCommand::Open); });
    connect(c_.cmdSave, &QPushButton::clicked, player, [player] { player->runCommand(WindowCommand::Save); });
    connect(c_.cmdClear, &QPushButton::clicked, player,
            [player] { player->guarded([&] { player->playlist().Clear(); }); });
    // A right press on a panel (the display, the transport strip, the playlist's frame) opens the
    // window menu, as one on the background does: the few pixels of background are hard to find.
    // In the compact view the strip keeps its own menu.
    for (PanelLabel *panel : {c_.Picture2, c_.Picture3, c_.Picture4}) {
        connect(panel, &PanelLabel::pressed, this, [this, panel](Qt::MouseButton button, QPointF at) {
            if (button != Qt::RightButton)
                return;
            QMenu *menu = panel == c_.Picture3 && controller_.compact() ? menus_.mnuControls : menus_.mnuForm;
            menu->popup(at.toPoint());
        });
    }
    // Fonts and colours (mnuFont2, mnuFontColor2, mnuBackColor2 and the playlist menu's mnuPref
    // items), the options dialog (mnuOptions) and the tag editor (mnuFileInfo).
    dialogs_ = std::make_unique<PlayerDialogs>(controller_, *this, choosers_);
    dialogs_->connectMenus(menus_, *c_.mnuSort);

    // The list's optional columns as the user left them, and each choice kept for the next start.
    PlaylistView *list = c_.lstPlayList1;
    list->setShownColumns(controller_.playlistColumns(PlaylistView::kAlbumShown | PlaylistView::kLengthShown));
    connect(list, &PlaylistView::columnsChosen, player, [player](int shown) { player->choosePlaylistColumns(shown); });

    const std::pair<SkinButton *, SkinControl> buttons[] = {
        {c_.imgPrev, SkinControl::imgPrev}, {c_.imgPlay, SkinControl::imgPlay}, {c_.imgPause, SkinControl::imgPause},
        {c_.imgStop, SkinControl::imgStop}, {c_.imgNext, SkinControl::imgNext}};
    for (const auto &[button, control] : buttons) {
        connect(button, &SkinButton::pressed, player,
                [player, control] { player->guarded([&] { player->skin().MouseDown(control); }); });
        connect(button, &SkinButton::released, player,
                [player, control] { player->guarded([&] { player->skin().MouseUp(control); }); });
    }
    connect(c_.cmdShowPlaylist, &PanelLabel::pressed, player,
            [player] { player->guarded([&] { player->skin().MouseDown(SkinControl::cmdShowPlaylist); }); });
    connect(c_.cmdShowPlaylist, &PanelLabel::released, player,
            [player] { player->guarded([&] { player->skin().MouseUp(SkinControl::cmdShowPlaylist); }); });

    // A box's new state is the controller's to keep (it shows it back; the same state changes
    // nothing). The controller tells the desktop's controls of the volume it keeps.
    for (const PlayerCheck box : {PlayerCheck::cbRepeat, PlayerCheck::cbShuffle})
        connect(c_.checkBox(box), &QCheckBox::stateChanged, player, [player, box](int state) {
            player->setCheck(box, state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0);
        });
}

void frmMain::connectTransport()
{
    PlayerController *player = &controller_;
    const std::pair<SkinButton *, WindowCommand> clicks[] = {
        {c_.imgPlay, WindowCommand::Play}, {c_.imgPause, WindowCommand::Pause}, {c_.imgStop, WindowCommand::Stop},
        {c_.imgNext, WindowCommand::Next}, {c_.imgPrev, WindowCommand::Previous}};
    for (const auto &[button, command] : clicks)
        connect(button, &SkinButton::clicked, player, [player, command] { player->runCommand(command); });
    // Only the user's own moves reach the controller: actionTriggered is not raised by setValue.
    QSlider *volume = c_.Slider1;
    QSlider *balance = c_.Slider2;
    connect(volume, &QSlider::actionTriggered, player, [player, volume] {
        player->guarded([&] { player->moveVolume(volume->sliderPosition()); });
    });
    connect(balance, &QSlider::actionTriggered, player, [player, balance] {
        player->guarded([&] { player->moveBalance(balance->sliderPosition()); });
    });
    if (c_.KelSlider1)
        c_.KelSlider1->onMoved([player] { player->guarded([&] { player->transport().KelSlider1_Moved(); }); });
}

void frmMain::setPlaylistMarks(bool hidden)
{
    c_.mnuSort->mnuHidePlaylist->setChecked(hidden);
    menus_.mnuHidePlaylist2->setChecked(hidden);
}

// ---- the caption as the window system shows it ----

bool frmMain::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowTitleChange:
    case QEvent::WinIdChange: showCaption(); break;
    case QEvent::Show:
        showCaption();
        notices_.windowShown();
        break;
    default: break;
    }
    return handled;
}

void frmMain::showCaption()
{
    // windowTitle() stays the caption as given (sFormTitle, tag padding and all); the task bar gets
    // it as it reads, exactly and without the NULs.
    if (QWindow *shown = windowHandle())
        shown->setTitle(DrawnText(windowTitle()));
}

// ---- dragging the window by its background ----

bool frmMain::overBackground(const QPointF &pos) const
{
    return rect().contains(pos.toPoint()) && childAt(pos.toPoint()) == nullptr;
}

void frmMain::mousePressEvent(QMouseEvent *event)
{
    // A right press that reaches the window, on its background or from a control that leaves that
    // button alone (the bottom row's buttons and boxes, the seek bar's track), opens its menu.
    if (event->button() == Qt::RightButton) {
        menus_.mnuForm->popup(event->globalPosition().toPoint());
        return;
    }
    if (!overBackground(event->position()))
        return;
    const QPointF at = event->position() * twips::kPerPixel;
    if (event->button() == Qt::LeftButton)
        drag_.press(true, at.x(), at.y());
}

void frmMain::mouseMoveEvent(QMouseEvent *event)
{
    // A left release that went elsewhere (to the window menu opened mid-drag, or to a message box)
    // must not leave the window stuck to the pointer.
    if (drag_.dragging() && !(event->buttons() & Qt::LeftButton))
        drag_.release(true);
    if (!drag_.dragging() && !overBackground(event->position()))
        return;
    // The pointer inside the window where the window now stands. On X11 a move is carried out by
    // the server later, so a pointer event can still be measured from the window's old place; the
    // window would then go the first step twice and the pressed point would slip from under the
    // pointer. Measured from the screen, every step lands where the pointer is.
    const QPointF at = mapFromGlobal(event->globalPosition()) * twips::kPerPixel;
    if (const auto offset = drag_.move(at.x(), at.y())) {
        // On Wayland a window cannot place itself, and under an X11 window manager the manager
        // moves windows best: the drag is handed to the window system on its first move, and the
        // system then owns the pointer until the button comes up. Where it refuses (X11 without a
        // window manager), the window follows the pointer itself.
        if (offset->first && windowHandle() && windowHandle()->startSystemMove()) {
            drag_.release(true);
            return;
        }
        move(x() + twips::toPixels(offset->dx), y() + twips::toPixels(offset->dy));
    }
}

void frmMain::mouseReleaseEvent(QMouseEvent *event)
{
    drag_.release(event->button() == Qt::LeftButton);
}

// ---- the bottom and right edges: making the window taller and wider ----

// The window system learns the sizes the window may take, so a window manager's resize stays
// within what the window lays out itself (and never fights it): no smaller than the layout, no
// larger than the screen's room; a size that only the program changes (the compact view, the
// hidden playlist, the slide) is fixed.
void frmMain::holdSizeLimits()
{
    const QSizeF room = screenRoom();
    const WindowGeometry &geometry = controller_.windowGeometry();
    const int tallest = std::max(height(), twips::toPixels(room.height()));
    const int widest = std::max(width(), twips::toPixels(room.width()));
    const bool free = controller_.canResizeHeight();
    const bool wide = controller_.canResizeWidth();
    const int smallest = twips::toPixels(geometry.smallestFullHeight());
    setMinimumSize(wide ? twips::toPixels(layout::kWindowWidth) : width(), free ? std::min(smallest, height()) : height());
    setMaximumSize(wide ? widest : width(), free ? tallest : height());
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!edges_)
        return; // still being built
    edges_->place();
    if (edges_->systemResizing() && !placing_)
        controller_.guarded([&] {
            controller_.ResizeWindow(float(twips::fromPixels(width())), float(twips::fromPixels(height())));
        });
}

void frmMain::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The room on the screen is measured from the window's place.
    if (edges_ && !placing_)
        holdSizeLimits();
}

// ---- shut-down ----

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!controller_.MayClose()) {
        event->ignore();
        return;
    }
    controller_.Form_Unload();
    event->accept();
}

// ---- PlayerView: pictures ----

void frmMain::setPicture(SkinControl control, const QPixmap &picture) { SetPicture(c_, control, picture); }
void frmMain::setStatePicture(StateButton button, const QPixmap &picture) { SetStatePicture(c_, button, picture); }

common::Outcome<> frmMain::setKnobBitmap(const QString &path)
{
    // The slider library says by throwing that a picture does not load; it goes no further.
    try {
        if (c_.KelSlider1)
            c_.KelSlider1->setButtonBitmap(path);
    } catch (const std::exception &error) {
        return common::Failure{QString::fromUtf8(error.what())};
    }
    return common::Done;
}

// ---- PlayerView: texts, fonts and colours ----

void frmMain::setSongLabel(const QString &text) { c_.Label1->setText(text); }
void frmMain::setStatusLabel(const QString &text) { c_.Label2->setText(text); }
void frmMain::setCaption(const QString &text) { setWindowTitle(text); }

void frmMain::setForeColor(TextControl control, const QColor &color) { SetForeColor(c_, control, color); }
void frmMain::setBackColor(BackControl control, const QColor &color) { SetBackColor(c_, *this, control, color); }
void frmMain::setShowPlaylistTextColor(const QColor &color) { SetShowPlaylistTextColor(c_, color); }
void frmMain::setFont(TextControl control, const QFont &font) { c_.textWidget(control)->setFont(font); }

// ---- PlayerView: check boxes and sliders ----

void frmMain::setCheckState(PlayerCheck box, int state)
{
    c_.checkBox(box)->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void frmMain::setSliderValue(PlayerSlider slider, int value)
{
    c_.slider(slider)->setValue(value);
}

// ---- PlayerView: the seek bar; without the slider library reads give an empty bar, writes go nowhere ----

void frmMain::setSeekMax(int32_t max)
{
    if (c_.KelSlider1)
        c_.KelSlider1->setMax(max);
}

void frmMain::setSeekMin(int32_t min)
{
    if (c_.KelSlider1)
        c_.KelSlider1->setMin(min);
}

void frmMain::setSeekValue(float value)
{
    if (c_.KelSlider1)
        c_.KelSlider1->setValue(value);
}

int32_t frmMain::SeekPercent() const { return c_.KelSlider1 ? c_.KelSlider1->Percent() : 0; }

// ---- PlayerView: the list and the dialogs ----

int frmMain::SelectedSong() const { return c_.lstPlayList1->SelectedSong(); }
void frmMain::selectAndShowSong(int row) { c_.lstPlayList1->selectAndShowSong(row); }
void frmMain::ShowPlaylistMenu(const QPoint &globalPos) { c_.mnuSort->popup(globalPos); }

void frmMain::showMessageBox(const QString &text)
{
    // A box before the window shows would hold start-up, and with it the desktop's controls and
    // every hand-over, until someone clicks it (with no window manager, maybe never): start-up's
    // notices wait for the window.
    if (notices_.hold(text))
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quenlo"), text, QMessageBox::Ok, this);
    box.exec();
}

QStringList frmMain::OpenFileNames(const QString &filter, DialogFolders &folders)
{
    return playlist_dialogs::OpenFileNames(this, filter, folders);
}

QString frmMain::SaveFileName(const QString &filter, DialogFolders &folders)
{
    return playlist_dialogs::SaveFileName(this, filter, folders);
}

bool frmMain::AskYesNo(const QString &title, const QString &text)
{
    return playlist_dialogs::AskYesNo(this, title, text);
}

std::unique_ptr<PlaylistProgress> frmMain::StartProgress(const QString &label)
{
    return playlist_dialogs::StartProgress(this, label);
}

bool frmMain::dialogOpen() const
{
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

// ---- PlayerView: the window's shape ----

float frmMain::panelHeight(SkinControl panel) const
{
    switch (panel) {
    case SkinControl::Picture2: return heightInTwips(c_.Picture2);
    case SkinControl::Picture3: return heightInTwips(c_.Picture3);
    default: return heightInTwips(c_.Picture4);
    }
}

void frmMain::placeMovingParts(const WindowGeometry &geometry)
{
    const QScopedValueRollback placing(placing_, true);
    for (std::size_t i = 0; i < c_.bottomRow.size(); ++i)
        c_.bottomRow[i]->move(c_.bottomRow[i]->x(), twips::toPixels(geometry.rowTops()[i]));
    c_.Picture3->move(c_.Picture3->x(), twips::toPixels(geometry.stripTop()));
    const float floor = heightInTwips(c_.Picture3) + static_cast<float>(layout::kCompactMargin);
    // The limits first, so they hold the new size; then the size itself.
    const QSize shown(twips::toPixels(geometry.width()), std::max(1, twips::toPixels(geometry.shownHeight(floor))));
    setMinimumSize(minimumSize().boundedTo(shown));
    setMaximumSize(maximumSize().expandedTo(shown));
    resize(shown);
    holdSizeLimits();
}

void frmMain::setPlaylistGrowth(float growth)
{
    growth_.setHeight(growth);
    growParts();
}

void frmMain::setWidthGrowth(float growth)
{
    growth_.setWidth(growth);
    growParts();
}

void frmMain::growParts() { c_.grow(growth_); }

QSizeF frmMain::screenRoom() const { return ScreenRoom(*this); }

std::optional<QPoint> frmMain::windowPlace() const
{
    // A Wayland window never learns where the compositor put it; a place kept from it would only
    // pin the window to a corner at the next start on X11.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::nullopt;
    return pos();
}

void frmMain::placeWindow(std::optional<QPoint> topLeft)
{
    if (const auto at = PlaceOnScreen(*this, topLeft)) {
        move(*at);
        holdSizeLimits();
    }
}

void frmMain::beginSlide(bool showing)
{
    endSystemResize();
    if (showing)
        c_.cmdShowPlaylist->hide();
    else
        c_.Picture4->hide();
}

void frmMain::paintSlideStep()
{
    repaint();
    QCoreApplication::processEvents();
}

void frmMain::endSlide(bool shown)
{
    if (shown) {
        c_.Picture4->show();
        setPlaylistMarks(false);
    } else {
        setPlaylistMarks(true);
        c_.cmdShowPlaylist->show();
    }
}

void frmMain::setCompactChecked(bool on)
{
    endSystemResize();
    menus_.mnuCompact->setChecked(on);
}

void frmMain::endSystemResize()
{
    // A window manager that ran a resize keeps the button's release to itself, so the window may
    // not have heard that it ended. A view change means it has: the sizes that follow (the echoes
    // of the slide's steps among them) are the program's own, never the user's.
    edges_->endSystemResize();
}

// ---- PlayerView: the window itself ----

void frmMain::raiseWindow()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void frmMain::closeWindow() { close(); }

void frmMain::cancelDialogs()
{
    // Start-up's prompt and boxes stand over no window, so every window of the program is looked at.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
}

void frmMain::windowUnloading()
{
    // An open options dialog closes first, so what the user set in it is saved too.
    dialogs_->closeOptions();
    Timer1->stop();
}
