/*
 * Turns menu clicks into the options dialog, the tag editor and the font and colour commands, and
 * answers those subsystems through three host interfaces. A click runs through the window's
 * guarded() into frmOptions, fonts_ or mnuFileInfo_Click, which call back into the host methods to
 * read and change the window's widgets, its playlist and its state record. Colours are held twice:
 * as the raw value in the window's fields and as a QColor in the widget's palette. connectMenus()
 * needs the menus and runs once, since a second call would make each click run its command twice.
 */
#include "player/shell/frmMainDialogs.h"

#include "player/playback/MediaEngine.h"
#include "player/playlist/PlaylistMenu.h"
#include "player/playlist/PlaylistView.h"
#include "player/settings/ColorValue.h"
#include "player/settings/PreferId3v2Setting.h"
#include "player/shell/DialogPlacement.h"
#include "player/shell/frmMain.h"
#include "player/tags/FrmID3.h"

#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

namespace {

// Works on a copy of the palette, so the widget's other roles stay as they are; the colour is set
// for the active, inactive and disabled groups alike.
void setRole(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// Copies the font, lets the caller alter one property and sets it back, so changing the size, say,
// leaves family, bold and italic alone.
template <class Change>
void changeFont(QWidget *widget, Change change)
{
    QFont font = widget->font();
    change(font);
    widget->setFont(font);
}

} // namespace

// stockChoosers_ is declared before fonts_, so it is already built when fonts_ is given it. A null
// pointer selects it; otherwise it stays idle.
frmMainDialogs::frmMainDialogs(frmMain &window, FontColourChoosers *choosers)
    : window_(window), stockChoosers_(&window, [](qint32 value) { return ColorFromValue(value); }),
      fonts_(*static_cast<FontsColoursHost *>(this), choosers ? *choosers : stockChoosers_)
{
}

void frmMainDialogs::connectMenus()
{
    frmMain &w = window_;
    // The command is copied into the connection, as the argument is gone by the time of the click.
    // The window is the context object, so Qt drops the connection with it; the commands also hold
    // this object, which must be there for as long as the items can be triggered.
    const auto on = [&w](QAction *item, std::function<void()> command) {
        QObject::connect(item, &QAction::triggered, &w, [&w, command] { w.guarded(command); });
    };
    on(w.menus_.mnuOptions, [this] {
        // options_ is handed over for ShowOptions to work with; closeOptions() and options() find
        // the open dialog through it.
        frmOptions::ShowOptions(options_, *static_cast<OptionsHost *>(this), &window_,
                                [this](QWidget &dialog) { dialog_placement::PlaceOver(dialog, window_); });
    });
    on(w.menus_.mnuFont2, [this] { fonts_.mnuFont2_Click(); });
    on(w.menus_.mnuFontColor2, [this] { fonts_.mnuFontColor2_Click(); });
    on(w.menus_.mnuBackColor2, [this] { fonts_.mnuBackColor2_Click(); });
    on(w.mnuSort->mnuFont, [this] { fonts_.mnuFont_Click(); });
    on(w.mnuSort->mnuFontColor, [this] { fonts_.mnuFontColor_Click(); });
    on(w.mnuSort->mnuBackColor, [this] { fonts_.mnuBackColor_Click(); });
    on(w.mnuSort->mnuFileInfo, [this] { mnuFileInfo_Click(*static_cast<FileInfoHost *>(this)); });
}

// options_ is a QPointer and turns null when the dialog is destroyed, so calling this with no
// dialog open does nothing.
void frmMainDialogs::closeOptions()
{
    if (options_)
        options_->close();
}

// ---- OptionsHost ----

bool frmMainDialogs::bSaveSettings() const { return window_.state_.bSaveSettings; }
// Changes only the record in memory; saving is left to the window's shut-down.
void frmMainDialogs::setSaveSettings(bool on) { window_.state_.bSaveSettings = on; }
bool frmMainDialogs::bSavePlaylist() const { return window_.state_.bSavePlaylist; }
void frmMainDialogs::setSavePlaylist(bool on) { window_.state_.bSavePlaylist = on; }
bool frmMainDialogs::bScrollTitle() const { return window_.state_.bScrollTitle; }
void frmMainDialogs::setScrollTitle(bool on) { window_.state_.bScrollTitle = on; }
bool frmMainDialogs::bConfirmDelete() const { return window_.state_.bConfirmDelete; }
void frmMainDialogs::setConfirmDelete(bool on) { window_.state_.bConfirmDelete = on; }
bool frmMainDialogs::bPreferID3v2() const { return window_.playlist_.PreferId3v2(); }

// Unlike the switches above, this one lives in the playlist and goes to the registry store at
// once, without waiting for shut-down.
void frmMainDialogs::setPreferID3v2(bool on)
{
    // Stored when it changes; songs added from now on are read with it.
    if (on == window_.playlist_.PreferId3v2())
        return;
    window_.playlist_.setPreferId3v2(on);
    WritePreferID3v2(window_.registryStore(), on);
}

QString frmMainDialogs::sPlayerName() const { return window_.state_.sPlayerName; }
void frmMainDialogs::setPlayerName(const QString &name) { window_.state_.sPlayerName = name; }

// Changes the record and the title bar together; frmMain::setCaption changes the title bar alone.
void frmMainDialogs::setFormTitleAndCaption(const QString &text)
{
    window_.state_.sFormTitle = text;
    window_.setWindowTitle(text);
}

// Rows count from 1: with three songs, 1 to 3 give a song, while 0 or 4 give nullopt. An empty
// list therefore has no valid row.
std::optional<CaptionSong> frmMainDialogs::selectedSong() const
{
    const int n = window_.lstPlayList1->SelectedSong();
    const PlaylistModel &model = window_.playlist_.model();
    if (n < 1 || n > model.Count())
        return std::nullopt;
    return CaptionSong{model.Title(n), model.Artist(n)};
}

// ---- FontsColoursHost ----

QWidget *frmMainDialogs::textWidget(TextControl control) const
{
    switch (control) {
    case TextControl::lstPlayList1: return window_.lstPlayList1;
    case TextControl::Label1: return window_.Label1;
    case TextControl::Label2: return window_.Label2;
    case TextControl::cbRepeat: return window_.cbRepeat;
    case TextControl::cbShuffle: return window_.cbShuffle;
    }
    // Reached only by a value outside the enumeration; cbRepeat is the control that stands for the
    // group elsewhere too.
    return window_.cbRepeat;
}

// QFont reports a point size of -1 when its size was set in pixels, so a result that is not above
// zero is replaced by the resolved one.
FontChoice frmMainDialogs::font(TextControl control) const
{
    const QFont f = textWidget(control)->font();
    // A font given in pixels still has a size in points: the one it is drawn at.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : QFontInfo(f).pointSizeF();
    return {f.family(), points, f.bold(), f.italic()};
}

void frmMainDialogs::setFontName(TextControl control, const QString &name)
{
    changeFont(textWidget(control), [&](QFont &f) { f.setFamily(name); });
}

// Setting points also gives up a size held in pixels. QFont accepts only values above zero.
void frmMainDialogs::setFontSize(TextControl control, int points)
{
    changeFont(textWidget(control), [&](QFont &f) { f.setPointSize(points); });
}

void frmMainDialogs::setFontBold(TextControl control, bool bold)
{
    changeFont(textWidget(control), [&](QFont &f) { f.setBold(bold); });
}

void frmMainDialogs::setFontItalic(TextControl control, bool italic)
{
    changeFont(textWidget(control), [&](QFont &f) { f.setItalic(italic); });
}

// The window keeps the colour values as given, so the settings file writes back exactly what was
// chosen (a system colour included); the labels and cbShuffle share cbRepeat's.
qint32 frmMainDialogs::foreColor(TextControl control) const
{
    return control == TextControl::lstPlayList1 ? window_.playlistFore_ : window_.otherFore_;
}

void frmMainDialogs::setForeColor(TextControl control, qint32 color)
{
    // The list's colours go the way the settings file's do, column headers included, so what a
    // command leaves looks as the next start restores it.
    if (control == TextControl::lstPlayList1) {
        window_.setPlaylistForeColor(color);
        return;
    }
    // One recorded value serves the four controls, and cbRepeat's call is the one that sets it. A
    // call for Label1, Label2 or cbShuffle recolours that widget alone, and foreColor() goes on
    // answering with cbRepeat's value.
    if (control == TextControl::cbRepeat)
        window_.otherFore_ = color;
    setRole(textWidget(control), QPalette::WindowText, ColorFromValue(color));
}

// The two check boxes have no value of their own: asking for either gives the window's.
qint32 frmMainDialogs::backColor(BackControl control) const
{
    return control == BackControl::lstPlayList1 ? window_.playlistBack_ : window_.windowBack_;
}

void frmMainDialogs::setBackColor(BackControl control, qint32 color)
{
    // The window's case records the value as well as painting it; the check box cases only paint,
    // so their calls do not alter what backColor() answers.
    switch (control) {
    case BackControl::lstPlayList1: window_.setPlaylistBackColor(color); return;
    case BackControl::frmMain:
        window_.windowBack_ = color;
        setRole(&window_, QPalette::Window, ColorFromValue(color));
        return;
    case BackControl::cbRepeat: setRole(window_.cbRepeat, QPalette::Window, ColorFromValue(color)); return;
    case BackControl::cbShuffle: setRole(window_.cbShuffle, QPalette::Window, ColorFromValue(color)); return;
    }
}

// These two pairs reach the state record only. The colours drawn are set through setForeColor(),
// so writing here repaints nothing.
qint32 frmMainDialogs::PlaylistFontColor() const { return window_.state_.PlaylistFontColor; }
void frmMainDialogs::setPlaylistFontColor(qint32 color) { window_.state_.PlaylistFontColor = color; }
qint32 frmMainDialogs::OtherFontColor() const { return window_.state_.OtherFontColor; }
void frmMainDialogs::setOtherFontColor(qint32 color) { window_.state_.OtherFontColor = color; }

// ---- FileInfoHost ----

bool frmMainDialogs::PreferID3v2() const { return window_.playlist_.PreferId3v2(); }

int frmMainDialogs::SelectedSong() const { return window_.lstPlayList1->SelectedSong(); }
// The row number is passed on without the range check that selectedSong() makes.
QString frmMainDialogs::SongPath(int n) const { return window_.playlist_.model().Path(n); }

void frmMainDialogs::SetSongTexts(int n, const QString &title, const QString &artist)
{
    window_.playlist_.model().SetSongTexts(n, title, artist);
}

QString frmMainDialogs::MediaFile() const { return window_.services_.engine.MediaFile(); }

// Returns only once the user has closed the box.
void frmMainDialogs::ShowError(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, &window_);
    box.exec();
}

// The file name is set and the dialog placed before exec(), which blocks until it closes; the
// dialog then goes with this scope.
void frmMainDialogs::EditTag(const QString &path)
{
    FrmID3 dialog(&window_);
    dialog.setFilename(path);
    dialog_placement::PlaceOver(dialog, window_);
    dialog.exec();
}
