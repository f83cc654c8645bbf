#include "player/shell/window/MainControls.h"

#include "player/playlist/widgets/PlaylistMenu.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/shell/window/ControlLoader.h"
#include "player/shell/controller/LayoutTable.h"
#include "player/shell/window/PanelLabel.h"
#include "player/shell/window/SongLabel.h"
#include "player/shell/window/Twips.h"
#include "player/skin/widgets/LiveLabel.h"
#include "player/skin/widgets/SkinButton.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <exception>
#include <string>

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

// Tab reaches the bottom row's buttons and boxes, but Space stays the window's play and pause key
// there too (its shortcut takes the key before the focused button sees it): Return or Enter clicks
// the focused one instead, as in a dialog.
class ReturnClicks : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            static_cast<QAbstractButton *>(watched)->click();
        return true;
    }
};

void whiteOnBlack(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, Qt::black);
    widget->setPalette(palette);
}

} // namespace

MainControls::MainControls(QWidget *window, Playlist &playlist, PlaylistHost &host, const QStringList &controlFolders,
                           const std::function<void(const QString &)> &report)
{
    const auto smallButton = [](QPushButton *button) {
        QFont font(QStringLiteral("Small Fonts"));
        font.setPointSizeF(6);
        button->setFont(font);
        button->setFocusPolicy(Qt::TabFocus);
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
        QWidget *parent = e.parent.empty() ? window : window->findChild<QWidget *>(nameOf(e.parent));
        const std::string_view n = e.name;
        QWidget *widget = nullptr;
        if (n == "Picture2" || n == "Picture3" || n == "Picture4") {
            auto *panel = new PanelLabel(parent);
            panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            (n == "Picture2" ? Picture2 : n == "Picture3" ? Picture3 : Picture4) = panel;
            // Screen readers name the groups: the song display, the transport strip, the list's frame.
            panel->setAccessibleName(n == "Picture2"   ? QStringLiteral("Display")
                                     : n == "Picture3" ? QStringLiteral("Transport")
                                                       : QStringLiteral("Playlist"));
            widget = panel;
        } else if (n == "Label1" || n == "Label2") {
            // The song text runs to two lines and comes from tags; the status text is one line.
            // Both are live: a screen reader hears of every new text (LiveLabel).
            QLabel *label = n == "Label1" ? new SongLabel(parent) : new LiveLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setFrameShape(QFrame::Box);
            whiteOnBlack(label);
            (n == "Label1" ? Label1 : Label2) = label;
            widget = label;
        } else if (n == "Slider1" || n == "Slider2") {
            auto *slider = new QSlider(Qt::Horizontal, parent);
            const SliderRange range = sliderRange(n == "Slider1" ? PlayerSlider::Slider1 : PlayerSlider::Slider2);
            slider->setRange(range.min, range.max);
            slider->setSingleStep(1);
            slider->setPageStep(5);
            slider->setValue(0);
            slider->setFocusPolicy(Qt::NoFocus);
            slider->setToolTip(n == "Slider1" ? QStringLiteral("Volume") : QStringLiteral("Balance"));
            slider->setAccessibleName(slider->toolTip());
            slider->setStyleSheet(QString::fromLatin1(kSliderSheet)
                                  + (n == "Slider1" ? QString::fromLatin1(kVolumeSheet) : QString()));
            (n == "Slider1" ? Slider1 : Slider2) = slider;
            widget = slider;
        } else if (n == "KelSlider1") {
            createSeekBar(parent, controlFolders, report);
            widget = seekStrip;
        } else if (n == "lstPlayList1") {
            lstPlayList1 = new PlaylistView(playlist, host, parent);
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
            box->setFocusPolicy(Qt::TabFocus);
            whiteOnBlack(box);
            darkFace(box);
            // A settings value of 2 shows the box grey; once it leaves grey (a click, or a later
            // value of 0 or 1) it is a two-state box again, so clicks give only on and off.
            QObject::connect(box, &QCheckBox::stateChanged, box, [box](int state) {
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

    auto *returnClicks = new ReturnClicks(window);
    const auto row = layout::bottomRow();
    for (std::size_t i = 0; i < bottomRow.size(); ++i) {
        bottomRow[i] = window->findChild<QWidget *>(nameOf(row[i]));
        bottomRow[i]->installEventFilter(returnClicks);
    }

    // Front to back where they overlap: the seek bar over the transport strip over the display panel.
    Picture2->lower();
    Picture3->raise();
    seekStrip->raise();
    cmdShowPlaylist->raise();

    mnuSort = new PlaylistMenu(window);
    mnuSort->setObjectName(QStringLiteral("mnuSort"));
    mnuSort->ConnectTo(playlist, *lstPlayList1);
}

void MainControls::createSeekBar(QWidget *parent, const QStringList &controlFolders,
                                 const std::function<void(const QString &)> &report)
{
    const common::Outcome<KelSlider *> made =
        controlFolders.isEmpty() ? CreateControl(QStringLiteral(KelSlider_iid), parent)
                                 : CreateControl(QStringLiteral(KelSlider_iid), parent, controlFolders);
    if (!made) {
        // Without its seek bar the player still plays; the user learns why the bar is missing.
        report(made.message());
        KelSlider1 = nullptr;
        seekStrip = new QWidget(parent);
        return;
    }
    KelSlider1 = *made;
    seekStrip = KelSlider1->widget();
}

QWidget *MainControls::textWidget(TextControl control) const
{
    switch (control) {
    case TextControl::lstPlayList1: return lstPlayList1;
    case TextControl::Label1: return Label1;
    case TextControl::Label2: return Label2;
    case TextControl::cbRepeat: return cbRepeat;
    case TextControl::cbShuffle: return cbShuffle;
    }
    return cbRepeat;
}

// The parts that grow with the window grow by the same twips; the rest keep their size.
void MainControls::grow(QSizeF growth)
{
    const auto grown = [](const char *name, double by, bool wide) {
        const LayoutEntry &e = layout::entry(name);
        const int base = wide ? e.width : e.height;
        return twips::toPixels(base + by) - twips::toPixels(base);
    };
    const double w = growth.width(), h = growth.height();
    const int wide = grown("Picture4", w, true);
    Picture2->setGrowth(QSize(wide, 0));
    Picture3->setGrowth(QSize(wide, 0));
    Picture4->setGrowth(QSize(wide, grown("Picture4", h, false)));
    const auto size = [](const char *name, double dw, double dh) {
        const LayoutEntry &e = layout::entry(name);
        return QSize(twips::toPixels(e.width + dw), twips::toPixels(e.height + dh));
    };
    lstPlayList1->resize(size("lstPlayList1", w, h));
    Label1->resize(size("Label1", w, 0));
    Label2->resize(size("Label2", w, 0));
    seekStrip->resize(size("KelSlider1", w, 0));
    cmdShowPlaylist->resize(size("cmdShowPlaylist", w, 0));
    // The controls at the right side keep their distance from the right edge.
    for (QWidget *part : {static_cast<QWidget *>(Slider1), static_cast<QWidget *>(Slider2),
                          static_cast<QWidget *>(cbRepeat), static_cast<QWidget *>(cbShuffle)}) {
        const std::string name = part->objectName().toStdString();
        part->move(twips::toPixels(layout::entry(name).left + w), part->y());
    }
}
