#include "player/settings/widgets/frmOptions.h"

#include "player/settings/OptionsHost.h"
#include "player/settings/OptionsLogic.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The dialog's layout is given in twips; 15 twips make one device-independent pixel.
int px(int twips)
{
    return static_cast<int>(std::lround(twips / 15.0));
}

QRect rectOf(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}

// The title box tells the dialog about every key that reached it as a character, after the key
// has changed the text, so the preview shows the text as the key left it.
class TitleBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onCharacter;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        QLineEdit::keyPressEvent(event);
        const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (onCharacter && options::IsCharacterKey(event->text(), shortcut))
            onCharacter();
    }
};

QCheckBox *makeBox(QWidget *parent, const char *name, const char *caption, int top, int width = 2415)
{
    auto *box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(rectOf(120, top, width, 255));
    return box;
}

} // namespace

frmOptions::frmOptions(OptionsHost &host, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      host_(host)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Player Options"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Four rows taller than the four boxes need, for "Prefer ID3v2 tags", "Play FLAC, Ogg, Opus
    // and M4A files", "Gapless playback" and the ReplayGain choice below them.
    setFixedSize(px(3660), px(3570));
    // The captions were measured for a narrow face; a narrower cut of the desktop's font keeps them
    // whole in their fixed boxes.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);

    auto *title = new TitleBox(this);
    title->onCharacter = [this] { options::TitleTyped(host_, Text1->text()); };
    Text1 = title;
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(rectOf(120, 120, 1455, 285));

    Label1 = new QLabel(QStringLiteral("Player Title"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(rectOf(1680, 120, 855, 255));
    // The caption names the title box for screen readers (the label-for relation and the name).
    Label1->setBuddy(Text1);
    Text1->setAccessibleName(Label1->text());

    cbSave = makeBox(this, "cbSave", "Save Settings on Exit", 480);
    cbSavePlaylist = makeBox(this, "cbSavePlaylist", "Save Playlist on Exit", 840);
    cbScroll = makeBox(this, "cbScroll", "Scroll Title", 1200);
    cbDelete = makeBox(this, "cbDelete", "Confirm Song Deletion", 1560);
    cbPreferID3v2 = makeBox(this, "cbPreferID3v2", "Prefer ID3v2 tags", 1920);
    // The longest caption; the dialog is wider than the four boxes need, for it.
    cbMoreFormats = makeBox(this, "cbMoreFormats", "Play FLAC, Ogg, Opus and M4A files", 2280, 3420);
    cbGapless = makeBox(this, "cbGapless", "Gapless playback", 2640);
    cboReplayGain = new QComboBox(this);
    cboReplayGain->setObjectName(QStringLiteral("cboReplayGain"));
    cboReplayGain->addItems({QStringLiteral("Off"), QStringLiteral("Track"), QStringLiteral("Album")});
    cboReplayGain->setGeometry(rectOf(120, 3000, 1455, 345));
    Label2 = new QLabel(QStringLiteral("ReplayGain"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(rectOf(1680, 3045, 1455, 255));
    Label2->setBuddy(cboReplayGain);
    cboReplayGain->setAccessibleName(Label2->text());

    // Scrolling follows the box at once, whether the user or the loading below ticks it.
    connect(cbScroll, &QCheckBox::toggled, this, [this](bool ticked) {
        PlayerOptions options = host_.options();
        options.scrollTitle = ticked;
        host_.setOptions(options);
    });

    Form_Load();
}

frmOptions *frmOptions::ShowOptions(QPointer<frmOptions> &open, OptionsHost &host, QWidget *parent,
                                    const std::function<void(QWidget &)> &placeNew)
{
    if (!open) {
        open = new frmOptions(host, parent);
        if (placeNew)
            placeNew(*open);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

void frmOptions::Form_Load()
{
    const PlayerOptions options = host_.options();
    Text1->setText(options.playerName);
    if (options.scrollTitle)
        cbScroll->setChecked(true);
    if (options.saveSettings)
        cbSave->setChecked(true);
    if (options.savePlaylist)
        cbSavePlaylist->setChecked(true);
    if (options.confirmDelete)
        cbDelete->setChecked(true);
    if (options.preferId3v2)
        cbPreferID3v2->setChecked(true);
    if (options.moreFormats)
        cbMoreFormats->setChecked(true);
    if (options.gapless)
        cbGapless->setChecked(true);
    cboReplayGain->setCurrentIndex(std::clamp(options.replayGain, 0, 2));
}

void frmOptions::Form_Unload()
{
    PlayerOptions options = host_.options();
    options.savePlaylist = cbSavePlaylist->checkState() != Qt::Unchecked;
    options.saveSettings = cbSave->checkState() != Qt::Unchecked;
    options.confirmDelete = cbDelete->checkState() != Qt::Unchecked;
    options.scrollTitle = cbScroll->checkState() != Qt::Unchecked;
    options.preferId3v2 = cbPreferID3v2->checkState() != Qt::Unchecked;
    options.moreFormats = cbMoreFormats->checkState() != Qt::Unchecked;
    options.gapless = cbGapless->checkState() != Qt::Unchecked;
    options.replayGain = cboReplayGain->currentIndex();
    options.playerName = Text1->text();
    host_.setOptions(options);
}

void frmOptions::closeEvent(QCloseEvent *event)
{
    // The options are copied back once, by the close that ends the dialog's life.
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    event->accept();
}

void frmOptions::keyPressEvent(QKeyEvent *event)
{
    // Without a window manager the dialog has no title bar and so no close button: Esc closes it,
    // the same close that applies the options. The title box passes Esc on to here.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
