// What the subsystems ask of the main window: each host call reaches one or two widgets or a field
// of the state record, and nothing more.
#include "player/shell/frmMain.h"

#include "player/playlist/PlaylistDialogs.h"
#include "player/playlist/PlaylistMenu.h"
#include "player/playlist/PlaylistView.h"
#include "player/settings/ColorValue.h"
#include "player/settings/SettingsFile.h"
#include "player/shell/PanelLabel.h"
#include "player/skin/SkinButton.h"

#include "kelslider/KelSlider.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>

namespace {

// The palette is changed as a copy and set back whole, so calls for different roles add up instead
// of undoing one another.
void setRole(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// Only the family changes; size, bold and italic are carried over from the widget's present font.
void setFamily(QWidget *widget, const QString &name)
{
    QFont font = widget->font();
    font.setFamily(name);
    widget->setFont(font);
}

// Check box states as the settings file writes them: 0 off, 1 on, 2 greyed.
int stateOf(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    case Qt::Unchecked: break;
    }
    return 0;
}

// Values other than 1 and 2 switch the box off, so a stray 7 in the settings reads as 0. Within 0
// to 2, stateOf() gives back what was set here.
void setStateOf(QCheckBox *box, int state)
{
    box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

} // namespace

// ---- SkinHost ----

void frmMain::setPicture(SkinControl control, const QPixmap &picture)
{
    switch (control) {
    case SkinControl::imgPrev: imgPrev->setPicture(picture); break;
    case SkinControl::imgPlay: imgPlay->setPicture(picture); break;
    case SkinControl::imgPause: imgPause->setPicture(picture); break;
    case SkinControl::imgStop: imgStop->setPicture(picture); break;
    case SkinControl::imgNext: imgNext->setPicture(picture); break;
    case SkinControl::Picture2: Picture2->setPicture(picture); break;
    case SkinControl::Picture3: Picture3->setPicture(picture); break;
    case SkinControl::Picture4: Picture4->setPicture(picture); break;
    // This button takes no picture; the skin reaches it through setShowPlaylistTextColor()
    // instead.
    case SkinControl::cmdShowPlaylist: break;
    }
}

// KelSlider1 is null when the slider library is absent, and the bitmap is then ignored.
void frmMain::setKnobBitmap(const QString &path)
{
    if (KelSlider1)
        KelSlider1->setButtonBitmap(path);
}

// A handler supplied in services_ replaces the box entirely. Without one the call blocks until the
// user closes the box.
void frmMain::showMessage(const QString &text)
{
    if (services_.showMessage) {
        services_.showMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quenlo"), text, QMessageBox::Ok, this);
    box.exec();
}

// Answers from the palette, not from playlistFore_: the caller gets the colour as drawn, while the
// field holds the raw setting. setPlaylistForeColor() writes this same role, so the two agree
// after it.
QColor frmMain::playlistTextColor() const
{
    return lstPlayList1->palette().color(QPalette::Text);
}

QColor frmMain::songLabelTextColor() const
{
    return Label1->palette().color(QPalette::WindowText);
}

void frmMain::setShowPlaylistTextColor(const QColor &color)
{
    setRole(cmdShowPlaylist, QPalette::WindowText, color);
}

// ---- SettingsHost ----

void frmMain::setPlaylistForeColor(qint32 color)
{
    // The raw value is kept beside the palette because a QColor cannot tell which setting it came
    // from, such as a system colour, and the settings file has to write that back.
    playlistFore_ = color;
    // The column headers belong to the list and take its colours.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        setRole(lstPlayList1, role, ColorFromValue(color));
}

void frmMain::setPlaylistBackColor(qint32 color)
{
    playlistBack_ = color;
    // Base lies behind the rows and Button behind the headers; leaving one out would show the old
    // colour there.
    for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        setRole(lstPlayList1, role, ColorFromValue(color));
}

QString frmMain::playlistFontName() const
{
    return lstPlayList1->font().family();
}

void frmMain::setPlaylistFontName(const QString &name)
{
    setFamily(lstPlayList1, name);
}

void frmMain::setOtherForeColor(qint32 color)
{
    otherFore_ = color;
    // The casts give the list one element type, as the labels and check boxes are of different
    // classes and the loop could not deduce one.
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(cbRepeat), static_cast<QWidget *>(cbShuffle)})
        setRole(w, QPalette::WindowText, ColorFromValue(color));
}

// cbRepeat answers for all four controls, which holds as long as they are set together, as
// setOtherFontName() does.
QString frmMain::otherFontName() const
{
    return cbRepeat->font().family();
}

void frmMain::setOtherFontName(const QString &name)
{
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(cbRepeat), static_cast<QWidget *>(cbShuffle)})
        setFamily(w, name);
}

// The check boxes are painted along with the window so they do not stand out from it; the song and
// status labels are not touched here.
void frmMain::setWindowBackColor(qint32 color)
{
    windowBack_ = color;
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(cbRepeat),
                       static_cast<QWidget *>(cbShuffle)})
        setRole(w, QPalette::Window, ColorFromValue(color));
}

// Reports all three states, so a greyed box is saved as 2 and comes back greyed.
int frmMain::repeatState() const { return stateOf(cbRepeat); }
void frmMain::setRepeatState(int state) { setStateOf(cbRepeat, state); }
int frmMain::shuffleState() const { return stateOf(cbShuffle); }
void frmMain::setShuffleState(int state) { setStateOf(cbShuffle, state); }
int frmMain::volumePosition() const { return Slider1->value(); }
// QSlider limits the position to its range and emits valueChanged if it differs, but not the
// signals of a user's move, so a handler tied to those does not run.
void frmMain::setVolumePosition(int position) { Slider1->setValue(position); }
int frmMain::balancePosition() const { return Slider2->value(); }
void frmMain::setBalancePosition(int position) { Slider2->setValue(position); }

// ---- TransportHost ----

int frmMain::SongCount() const { return playlist_.model().Count(); }
int frmMain::SelectedSong() const { return lstPlayList1->SelectedSong(); }
QString frmMain::SongTitle(int row) const { return playlist_.model().Title(row); }
QString frmMain::SongArtist(int row) const { return playlist_.model().Artist(row); }
QString frmMain::SongPath(int row) const { return playlist_.model().Path(row); }
void frmMain::setSongBold(int row, bool bold) { playlist_.model().setSongBold(row, bold); }
void frmMain::clearSongBold() { playlist_.model().ClearBold(); }
void frmMain::setSongUnplayable(int row, const QString &reason) { playlist_.model().setSongUnplayable(row, reason); }
void frmMain::selectAndShowSong(int row) { lstPlayList1->selectAndShowSong(row); }
void frmMain::setSongLabel(const QString &text) { Label1->setText(text); }
void frmMain::setStatusLabel(const QString &text) { Label2->setText(text); }
void frmMain::setCaption(const QString &text) { setWindowTitle(text); }
// A greyed box counts as off here, although repeatState() reports it as 2: only a full check turns
// repeat on. Shuffle follows the same rule.
bool frmMain::RepeatChecked() const { return cbRepeat->checkState() == Qt::Checked; }
bool frmMain::ShuffleChecked() const { return cbShuffle->checkState() == Qt::Checked; }

// Without the slider library the seek bar's properties read as an empty bar and writes go nowhere.
void frmMain::setSeekMax(int32_t max)
{
    if (KelSlider1)
        KelSlider1->setMax(max);
}

void frmMain::setSeekMin(int32_t min)
{
    if (KelSlider1)
        KelSlider1->setMin(min);
}

void frmMain::setSeekValue(float value)
{
    if (KelSlider1)
        KelSlider1->setValue(value);
}

// Zero is both the start of the bar and the answer without a slider, so a caller cannot tell the
// two apart.
int32_t frmMain::SeekPercent() const
{
    return KelSlider1 ? KelSlider1->Percent() : 0;
}

SkinButton *frmMain::stateButton(StateButton button) const
{
    switch (button) {
    case StateButton::Play: return imgPlay;
    case StateButton::Pause: return imgPause;
    case StateButton::Stop: return imgStop;
    }
    // Reached only by a value outside the enumeration, so the caller gets a button to work on in
    // that case too.
    return imgPlay;
}

void frmMain::setStatePicture(StateButton button, int imageIndex)
{
    // A picture that failed to load leaves the button as it is; the skin already said why.
    if (skin_.ImageList1().has(imageIndex))
        stateButton(button)->setPicture(skin_.ImageList1().picture(imageIndex));
}

// ---- PlaylistHost ----

void frmMain::ShowCurrentSong(int16_t index) { transport_.ShowCurrentSong(index); }
// Rows reach the transport as 16-bit numbers, so a caller holding an int must narrow it first, as
// OpenPaths() does with before + 1.
void frmMain::PlaySong(int16_t index) { transport_.PlaySong(index); }
QString frmMain::OpenFileName(const QString &filter)
{
    // Opening and saving are handed the same dialogFolders_, which belongs to the window and so
    // lasts from one dialog to the next.
    return playlist_dialogs::OpenFileName(this, filter, dialogFolders_);
}

QString frmMain::SaveFileName(const QString &filter)
{
    return playlist_dialogs::SaveFileName(this, filter, dialogFolders_);
}

bool frmMain::AskYesNo(const QString &title, const QString &text)
{
    return playlist_dialogs::AskYesNo(this, title, text);
}

// The caller owns the progress object and decides by its lifetime how long it exists.
std::unique_ptr<PlaylistProgress> frmMain::StartProgress(const QString &label)
{
    return playlist_dialogs::StartProgress(this, label);
}

// popup() returns at once, before anything is chosen; the chosen item's triggered signal runs the
// command later.
void frmMain::ShowPlaylistMenu(const QPoint &globalPos) { mnuSort->popup(globalPos); }

// ---- the steps of start-up and shut-down ----

RegistryStore frmMain::registryStore() const
{
    // An empty folder selects the default store. The store is built anew on each call, so callers
    // hold their own object and none is shared.
    return services_.storeFolder.isEmpty() ? RegistryStore() : RegistryStore(services_.storeFolder);
}

// The leading :: is needed: inside the class the plain name finds this two-argument member, which
// hides the free function of the same name.
QString frmMain::RegistryQuery(const QString &valueName, const QString &prompt)
{
    const RegistryStore store = registryStore();
    // With askFolder set, the question goes to it; otherwise the free function's own way of asking
    // is used.
    if (services_.askFolder)
        return ::RegistryQuery(valueName, prompt, store, services_.askFolder);
    return ::RegistryQuery(valueName, prompt, store);
}

void frmMain::LoadINIFile() { ::LoadINIFile(*static_cast<SettingsHost *>(this), state_.sImagePath); }
// Uses sImagePath as it stands at the call, so the path has to be settled in the record before
// this step.
void frmMain::LoadImages() { skin_.LoadImages(state_.sImagePath); }
void frmMain::SetPictures() { skin_.SetPictures(); }
void frmMain::LoadPlaylist(const QString &path) { playlist_.LoadPlaylist(path); }
void frmMain::SavePlaylist(const QString &path) { playlist_.SavePlaylist(path); }

void frmMain::SaveINIFile()
{
    // The writer has told the user why it failed; shut-down goes on either way.
    ::SaveINIFile(*static_cast<SettingsHost *>(this), state_.sImagePath);
}

void frmMain::ReleaseSongInfo()
{
    // The playlist keeps no tag reader between songs: each row is read on its own.
}
