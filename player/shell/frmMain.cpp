#include "player/shell/frmMain.h"

#include "player/playback/MediaEngine.h"
#include "player/playlist/PlaylistMenu.h"
#include "player/playlist/PlaylistView.h"
#include "player/settings/PreferId3v2Setting.h"
#include "player/shell/ControlLoader.h"
#include "player/shell/Guarded.h"
#include "player/shell/LayoutTable.h"
#include "player/shell/PanelLabel.h"
#include "player/shell/SongLabel.h"
#include "player/shell/Twips.h"
#include "player/shell/frmMainDialogs.h"
#include "player/shell/frmMainMpris.h"
#include "player/skin/SkinButton.h"
#include "player/tags/DrawnText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <exception>

namespace {

QString nameOf(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QRect pixelRect(const LayoutEntry &e)
{
    return {twips::toPixels(e.left), twips::toPixels(e.top), twips::toPixels(e.width),
            twips::toPixels(e.height)};
}

float heightInTwips(const QWidget *widget)
{
    return static_cast<float>(twips::fromPixels(widget->height()));
}

// The bottom row's buttons and check boxes wear the skin's dark face rather than the desktop's light
// one, so they read as part of the player.
void darkFace(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Button, QColor(0x2b, 0x31, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xdd, 0xe6, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1b, 0x20, 0x26));
    palette.setColor(QPalette::Text, QColor(0x7f, 0xd8, 0xf0));
    widget->setPalette(palette);
}

// The list's scroll bar and the two small sliders in the skin's colours rather than the desktop's.
// The groove takes the list's own background, so it follows the playlist's back colour.
const char *const kListScrollBarSheet = R"(
QScrollBar:vertical { background: palette(base); width: 9px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: rgba(128, 138, 150, 130); min-height: 18px; border-radius: 2px;
                              margin: 1px 2px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: #38c8f0; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)";

const char *const kSliderSheet = R"(
QSlider { background: transparent; }
QSlider::groove:horizontal { height: 3px; background: #0d0f13; border: 1px solid #3a414c; border-radius: 2px; }
QSlider::handle:horizontal { width: 7px; margin: -2px 0; background: #dce2ea; border: 1px solid #0d0f13;
                             border-radius: 3px; }
QSlider::handle:horizontal:hover, QSlider::handle:horizontal:pressed { background: #ffffff; }
)";

// The volume bar fills up to its knob; the balance bar has no "more" side.
const char *const kVolumeSheet = R"(
QSlider::sub-page:horizontal { background: #38c8f0; border: 1px solid #1f6f8b; border-radius: 2px; }
)";

void whiteOnBlack(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, Qt::black);
    widget->setPalette(palette);
}

// The mark of a checkable item is the view state, and only the toggle itself may change it; Qt flips
// it before telling us, so it is put back and the handler learns the state as it was.
template <class Handler>
void onMarkedItem(QAction *item, QObject *context, Handler handler)
{
    QObject::connect(item, &QAction::triggered, context, [item, handler](bool nowChecked) {
        {
            const QSignalBlocker block(item);
            item->setChecked(!nowChecked);
        }
        handler(!nowChecked);
    });
}

} // namespace

frmMain::frmMain(frmMainServices services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), services_(std::move(services)),
      skin_(*static_cast<SkinHost *>(this)), playlist_(*static_cast<PlaylistHost *>(this)),
      transport_(services_.engine, *static_cast<TransportHost *>(this)),
      status_(services_.engine, *static_cast<TransportHost *>(this), transport_),
      playlistFore_(static_cast<qint32>(0x80000008)), // the system's window text
      playlistBack_(static_cast<qint32>(0x80000005)), // the system's window
      otherFore_(0xFFFFFF), windowBack_(0), menus_(this)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quenlo"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setMouseTracking(true);
    resize(twips::toPixels(layout::kWindowWidth), twips::toPixels(layout::kWindowHeight));

    createControls();
    connectControls();
    connectTransport();
    connectKeys();

    // The status timer runs for the window's whole life, start-up prompts included.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(StatusDisplay::kTimer1IntervalMs);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([&] { status_.Timer1_Timer(); }); });
    Timer1->start();

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

frmMain::~frmMain()
{
    // The widgets refer to the playlist, the transport and the skin; they go first, after the
    // desktop controls that refer to them.
    mpris_.reset();
    delete Timer1;
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void frmMain::createControls()
{
    const auto smallButton = [](QPushButton *button) {
        QFont font(QStringLiteral("Small Fonts"));
        font.setPointSizeF(6);
        button->setFont(font);
        button->setFocusPolicy(Qt::NoFocus);
        darkFace(button);
    };
    const std::pair<std::string_view, std::pair<SkinButton **, const char *>> skinButtons[] = {
        {"imgPrev", {&imgPrev, "Previous Track"}}, {"imgPlay", {&imgPlay, "Play"}},
        {"imgPause", {&imgPause, "Pause"}}, {"imgStop", {&imgStop, "Stop"}},
        {"imgNext", {&imgNext, "Next Track"}}};
    const std::pair<std::string_view, std::pair<QPushButton **, const char *>> pushButtons[] = {
        {"Command1", {&Command1, "Open"}}, {"cmdSave", {&cmdSave, "Save"}},
        {"cmdClear", {&cmdClear, "Clear"}}, {"Command2", {&Command2, "Refresh"}}};

    for (const LayoutEntry &e : layout::table()) {
        QWidget *parent = e.parent.empty() ? this : findChild<QWidget *>(nameOf(e.parent));
        const std::string_view n = e.name;
        QWidget *widget = nullptr;
        if (n == "Picture2" || n == "Picture3" || n == "Picture4") {
            auto *panel = new PanelLabel(parent);
            panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            (n == "Picture2" ? Picture2 : n == "Picture3" ? Picture3 : Picture4) = panel;
            widget = panel;
        } else if (n == "Label1" || n == "Label2") {
            // The song text runs to two lines and comes from tags; the status text is one line.
            QLabel *label = n == "Label1" ? new SongLabel(parent) : new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setFrameShape(QFrame::Box);
            whiteOnBlack(label);
            (n == "Label1" ? Label1 : Label2) = label;
            widget = label;
        } else if (n == "Slider1" || n == "Slider2") {
            auto *slider = new QSlider(Qt::Horizontal, parent);
            slider->setRange(-3000, n == "Slider1" ? 0 : 3000);
            slider->setSingleStep(1);
            slider->setPageStep(5);
            slider->setValue(0);
            slider->setFocusPolicy(Qt::NoFocus);
            slider->setToolTip(n == "Slider1" ? QStringLiteral("Volume") : QStringLiteral("Balance"));
            slider->setStyleSheet(QString::fromLatin1(kSliderSheet)
                                  + (n == "Slider1" ? QString::fromLatin1(kVolumeSheet) : QString()));
            (n == "Slider1" ? Slider1 : Slider2) = slider;
            widget = slider;
        } else if (n == "KelSlider1") {
            createSeekBar(parent);
            widget = seekStrip_;
        } else if (n == "lstPlayList1") {
            lstPlayList1 = new PlaylistView(playlist_, *static_cast<PlaylistHost *>(this), parent);
            // The columns are a pixel wider than the list; a scroll bar for that pixel would only
            // hide the last row.
            lstPlayList1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            lstPlayList1->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kListScrollBarSheet));
            widget = lstPlayList1;
        } else if (n == "cmdShowPlaylist") {
            cmdShowPlaylist = new PanelLabel(parent);
            cmdShowPlaylist->setText(QStringLiteral("Show Playlist"));
            cmdShowPlaylist->setAlignment(Qt::AlignCenter);
            cmdShowPlaylist->setAutoFillBackground(true);
            whiteOnBlack(cmdShowPlaylist);
            cmdShowPlaylist->hide();
            widget = cmdShowPlaylist;
        } else if (n == "cbRepeat" || n == "cbShuffle") {
            auto *box = new QCheckBox(n == "cbRepeat" ? QStringLiteral("Repeat") : QStringLiteral("Shuffle"), parent);
            // A check box fills with the button colour unless told otherwise; the settings give
            // these two the window's background.
            box->setBackgroundRole(QPalette::Window);
            box->setAutoFillBackground(true);
            box->setFocusPolicy(Qt::NoFocus);
            whiteOnBlack(box);
            darkFace(box);
            // A settings value of 2 shows the box grey; once it leaves grey (a click, or a later
            // value of 0 or 1) it is a two-state box again, so clicks give only on and off.
            connect(box, &QCheckBox::stateChanged, box, [box](int state) {
                if (state != Qt::PartiallyChecked)
                    box->setTristate(false);
            });
            (n == "cbRepeat" ? cbRepeat : cbShuffle) = box;
            widget = box;
        }
        for (const auto &[name, slot] : skinButtons)
            if (name == n) {
                *slot.first = new SkinButton(parent);
                (*slot.first)->setToolTip(QString::fromLatin1(slot.second));
                widget = *slot.first;
            }
        for (const auto &[name, slot] : pushButtons)
            if (name == n) {
                *slot.first = new QPushButton(QString::fromLatin1(slot.second), parent);
                smallButton(*slot.first);
                widget = *slot.first;
            }
        Q_ASSERT(widget);
        widget->setObjectName(nameOf(n));
        widget->setGeometry(pixelRect(e));
    }

    const auto row = layout::bottomRow();
    for (std::size_t i = 0; i < bottomRow_.size(); ++i)
        bottomRow_[i] = findChild<QWidget *>(nameOf(row[i]));

    // Front to back where they overlap: the seek bar over the transport strip over the display panel.
    Picture2->lower();
    Picture3->raise();
    seekStrip_->raise();
    cmdShowPlaylist->raise();

    mnuSort = new PlaylistMenu(this);
    mnuSort->setObjectName(QStringLiteral("mnuSort"));
    mnuSort->ConnectTo(playlist_, *lstPlayList1);
}

void frmMain::createSeekBar(QWidget *parent)
{
    try {
        KelSlider1 = services_.controlFolders.isEmpty()
                         ? CreateControl(QStringLiteral(KelSlider_iid), parent)
                         : CreateControl(QStringLiteral(KelSlider_iid), parent, services_.controlFolders);
        seekStrip_ = KelSlider1->widget();
    } catch (const std::exception &error) {
        // Without its seek bar the player still plays; the user learns why the bar is missing.
        showMessage(QString::fromUtf8(error.what()));
        KelSlider1 = nullptr;
        seekStrip_ = new QWidget(parent);
    }
}

void frmMain::connectControls()
{
    onMarkedItem(menus_.mnuHidePlaylist2, this, [this](bool hidden) { guarded([&] { TogglePlaylist(hidden); }); });
    onMarkedItem(mnuSort->mnuHidePlaylist, this, [this](bool hidden) { guarded([&] { TogglePlaylist(hidden); }); });
    onMarkedItem(menus_.mnuCompact, this, [this](bool) { guarded([&] { ToggleCompact(); }); });
    connect(menus_.mnuFullView, &QAction::triggered, this, [this] { guarded([&] { ToggleCompact(); }); });
    connect(menus_.mnuExit, &QAction::triggered, this, [this] { runCommand(WindowCommand::Exit); });
    connect(cmdShowPlaylist, &PanelLabel::clicked, this,
            [this] { guarded([&] { TogglePlaylist(mnuSort->mnuHidePlaylist->isChecked()); }); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        guarded([&] {
            LoadINIFile();
            LoadImages();
            SetPictures();
        });
    });
    connect(Command1, &QPushButton::clicked, this, [this] { runCommand(WindowCommand::Open); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { runCommand(WindowCommand::Save); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { guarded([&] { playlist_.Clear(); }); });
    connect(Picture3, &PanelLabel::pressed, this, [this](Qt::MouseButton button, QPointF at) {
        if (button == Qt::RightButton && menus_.mnuCompact->isChecked())
            menus_.mnuControls->popup(at.toPoint());
    });
    // Fonts and colours (mnuFont2, mnuFontColor2, mnuBackColor2 and the playlist menu's mnuPref
    // items), the options dialog (mnuOptions) and the tag editor (mnuFileInfo): frmMainDialogs.
    dialogs_ = std::make_unique<frmMainDialogs>(*this, services_.choosers);
    dialogs_->connectMenus();

    const std::pair<SkinButton *, SkinControl> buttons[] = {
        {imgPrev, SkinControl::imgPrev}, {imgPlay, SkinControl::imgPlay}, {imgPause, SkinControl::imgPause},
        {imgStop, SkinControl::imgStop}, {imgNext, SkinControl::imgNext}};
    for (const auto &[button, control] : buttons) {
        connect(button, &SkinButton::pressed, this, [this, control] { guarded([&] { skin_.MouseDown(control); }); });
        connect(button, &SkinButton::released, this, [this, control] { guarded([&] { skin_.MouseUp(control); }); });
    }
    connect(cmdShowPlaylist, &PanelLabel::pressed, this,
            [this] { guarded([&] { skin_.MouseDown(SkinControl::cmdShowPlaylist); }); });
    connect(cmdShowPlaylist, &PanelLabel::released, this,
            [this] { guarded([&] { skin_.MouseUp(SkinControl::cmdShowPlaylist); }); });
}

void frmMain::connectTransport()
{
    const std::pair<SkinButton *, WindowCommand> clicks[] = {
        {imgPlay, WindowCommand::Play}, {imgPause, WindowCommand::Pause}, {imgStop, WindowCommand::Stop},
        {imgNext, WindowCommand::Next}, {imgPrev, WindowCommand::Previous}};
    for (const auto &[button, command] : clicks)
        connect(button, &SkinButton::clicked, this, [this, command] { runCommand(command); });
    // Only the user's own moves reach the engine: actionTriggered is not raised by setValue.
    connect(Slider1, &QSlider::actionTriggered, this,
            [this] { guarded([&] { transport_.Slider1_Scroll(Slider1->sliderPosition()); }); });
    connect(Slider2, &QSlider::actionTriggered, this,
            [this] { guarded([&] { transport_.Slider2_Scroll(Slider2->sliderPosition()); }); });
    if (KelSlider1)
        KelSlider1->onMoved([this] { guarded([&] { transport_.KelSlider1_Moved(); }); });
}

void frmMain::Form_Load()
{
    // Before start-up loads the last playlist, whose rows the option shapes.
    playlist_.setPreferId3v2(ReadPreferID3v2(registryStore()));
    lifecycle::startup(services_.engine, state_, *this);
    startDesktopControls();
}

void frmMain::guarded(const std::function<void()> &handler) noexcept
{
    runGuarded(handler, [this](const QString &text) { showMessage(text); });
}

// ---- views ----

void frmMain::TogglePlaylist(bool currentlyHidden)
{
    if (sliding_)
        return;
    sliding_ = true;
    const auto direction = currentlyHidden ? WindowGeometry::Slide::Show : WindowGeometry::Slide::Hide;
    if (currentlyHidden)
        cmdShowPlaylist->hide();
    else
        Picture4->hide();
    for (int i = 0; i < WindowGeometry::kSlideSteps; ++i) {
        geometry_.slideStep(direction, heightInTwips(Picture4));
        placeMovingParts();
        repaint();
        QCoreApplication::processEvents();
    }
    if (currentlyHidden) {
        Picture4->show();
        setPlaylistMarks(false);
    } else {
        setPlaylistMarks(true);
        cmdShowPlaylist->show();
    }
    sliding_ = false;
}

void frmMain::ToggleCompact()
{
    if (!menus_.mnuCompact->isChecked()) {
        geometry_.toCompact(heightInTwips(Picture3));
        menus_.mnuCompact->setChecked(true);
    } else {
        geometry_.toFull(heightInTwips(Picture2));
        menus_.mnuCompact->setChecked(false);
    }
    placeMovingParts();
}

void frmMain::setPlaylistMarks(bool hidden)
{
    mnuSort->mnuHidePlaylist->setChecked(hidden);
    menus_.mnuHidePlaylist2->setChecked(hidden);
}

void frmMain::placeMovingParts()
{
    for (std::size_t i = 0; i < bottomRow_.size(); ++i)
        bottomRow_[i]->move(bottomRow_[i]->x(), twips::toPixels(geometry_.rowTops()[i]));
    Picture3->move(Picture3->x(), twips::toPixels(geometry_.stripTop()));
    const float floor = heightInTwips(Picture3) + static_cast<float>(layout::kCompactMargin);
    resize(width(), std::max(1, twips::toPixels(geometry_.shownHeight(floor))));
}

// ---- the caption as the window system shows it ----

bool frmMain::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowTitleChange:
    case QEvent::WinIdChange:
    case QEvent::Show: showCaption(); break;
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
    if (!overBackground(event->position()))
        return;
    const QPointF at = event->position() * twips::kPerPixel;
    if (event->button() == Qt::LeftButton)
        drag_.press(true, at.x(), at.y());
    else if (event->button() == Qt::RightButton)
        menus_.mnuForm->popup(event->globalPosition().toPoint());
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

// ---- shut-down ----

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!unloaded_) {
        unloaded_ = true;
        // A closed player answers no more desktop controls.
        if (mpris_)
            mpris_->LeaveBus();
        // An open options dialog closes first, so what the user set in it is saved too.
        dialogs_->closeOptions();
        Timer1->stop();
        lifecycle::shutdown(state_, *this);
    }
    event->accept();
}
