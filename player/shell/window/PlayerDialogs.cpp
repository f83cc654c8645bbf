/*
 * Joins the menu items to the window's dialogs and to the font and colour commands, and answers
 * the questions those ask. A triggered item runs through the controller's guarded(), then opens a
 * dialog or calls fonts_, which gets this object as its host. The host methods hold no data of
 * their own: they pass reads and writes on to the controller, its state, its playlist or its
 * engine. The options dialog and the equalizer are remembered between calls, while the other
 * dialogs live only for the call that runs them.
 */
#include "player/shell/window/PlayerDialogs.h"

#include "player/playback/MediaEngine.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/widgets/PlaylistMenu.h"
#include "player/settings/ColorValue.h"
#include "player/shell/controller/PlayerController.h"
#include "player/shell/window/DialogPlacement.h"
#include "player/shell/window/FocusReturn.h"
#include "player/shell/window/MainMenus.h"
#include "player/tags/widgets/FrmID3.h"

#include <QAction>
#include <QEventLoop>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include <atomic>
#include <exception>
#include <thread>

// The host bases are private, so the casts to them have to be made inside this class.
// stockChoosers_ is declared before fonts_ and so is already built when fonts_ receives it; it is
// built even when the caller brings its own choosers.
PlayerDialogs::PlayerDialogs(PlayerController &player, QWidget &window, FontColourChoosers *choosers)
    : player_(player), window_(window),
      stockChoosers_(&window, [](qint32 value) { return ColorFromValue(value); }),
      fonts_(*static_cast<FontsColoursHost *>(this), choosers ? *choosers : stockChoosers_)
{
    new FocusReturn(window); // the window owns it
}

void PlayerDialogs::connectMenus(const MainMenus &menus, const PlaylistMenu &mnuSort)
{
    PlayerController *player = &player_;
    // The controller is the context object of each connection, so Qt drops the connections when it
    // is destroyed. The commands capture this object, which therefore has to live for as long as
    // the items can be triggered.
    const auto on = [player](QAction *item, std::function<void()> command) {
        QObject::connect(item, &QAction::triggered, player, [player, command] { player->guarded(command); });
    };
    on(menus.mnuOptions, [this] { mnuOptions_Click(); });
    on(mnuSort.mnuListOptions, [this] { mnuOptions_Click(); });
    on(menus.mnuEqualizer, [this] {
        frmEqualizer::ShowEqualizer(
            equalizer_, [this] { return player_.equalizer(); },
            *static_cast<EqualizerHost *>(this), &window_,
            [this](QWidget &dialog) { dialog_placement::PlaceOver(dialog, window_); });
    });
    on(menus.mnuFont2, [this] { fonts_.mnuFont2_Click(); });
    on(menus.mnuFontColor2, [this] { fonts_.mnuFontColor2_Click(); });
    on(menus.mnuBackColor2, [this] { fonts_.mnuBackColor2_Click(); });
    on(mnuSort.mnuFont, [this] { fonts_.mnuFont_Click(); });
    on(mnuSort.mnuFontColor, [this] { fonts_.mnuFontColor_Click(); });
    on(mnuSort.mnuBackColor, [this] { fonts_.mnuBackColor_Click(); });
    on(mnuSort.mnuFileInfo, [this] {
        if (const common::Outcome<> done = mnuFileInfo_Click(*static_cast<FileInfoHost *>(this)); !done)
            player_.showMessage(done.message());
    });
    on(mnuSort.mnuOpenUrl, [this] { mnuOpenUrl_Click(); });
}

void PlayerDialogs::mnuOpenUrl_Click()
{
    QInputDialog dialog(&window_);
    dialog.setObjectName(QStringLiteral("dlgOpenUrl"));
    dialog.setWindowTitle(QStringLiteral("Open URL"));
    dialog.setLabelText(QStringLiteral("Internet radio station (http:// or https:// address):"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog_placement::PlaceOver(dialog, window_);
    // Cancelling, or accepting an address of nothing but spaces, ends the command without a
    // message; other text that is no station address gets one below.
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().trimmed().isEmpty())
        return;
    // Added as the command line adds it, and played; whether the station answers is found beside
    // the window, and a station that does not is marked in its row.
    const common::Outcome<QString> address = Playlist::StationAddress(dialog.textValue());
    if (!address) {
        player_.showMessage(address.message());
        return;
    }
    player_.OpenPaths({*address}, true);
}

void PlayerDialogs::mnuOptions_Click()
{
    frmOptions::ShowOptions(options_, *static_cast<OptionsHost *>(this), &window_,
                            [this](QWidget &dialog) { dialog_placement::PlaceOver(dialog, window_); });
}

void PlayerDialogs::closeOptions()
{
    // A QPointer turns null when its dialog is destroyed, so this does nothing if the options were
    // never opened or are already gone.
    if (options_)
        options_->close();
}

// ---- OptionsHost ----

PlayerOptions PlayerDialogs::options() const { return player_.options(); }
void PlayerDialogs::setOptions(const PlayerOptions &options) { player_.setOptions(options); }
void PlayerDialogs::setFormTitleAndCaption(const QString &text) { player_.setFormTitleAndCaption(text); }

std::optional<CaptionSong> PlayerDialogs::selectedSong() const
{
    const int n = player_.SelectedSong();
    const PlaylistModel &model = player_.playlist().model();
    // Song numbers start at 1: with three songs 1 to 3 pass, while 0 and 4 give no song.
    if (n < 1 || n > model.Count())
        return std::nullopt;
    return CaptionSong{model.Title(n), model.Artist(n)};
}

// ---- EqualizerHost ----

void PlayerDialogs::applyEqualizer(const EqualizerGains &gains) { player_.applyEqualizer(gains); }
void PlayerDialogs::keepEqualizer(const EqualizerSetting &setting) { player_.keepEqualizer(setting); }

// ---- FontsColoursHost ----

// The fonts and colours go the way the settings file's do: the controller keeps them and shows
// them (column headers included), so what a command leaves looks as the next start restores it.
FontChoice PlayerDialogs::font(TextControl control) const { return player_.font(control); }
void PlayerDialogs::setFontName(TextControl control, const QString &name) { player_.setFontName(control, name); }
void PlayerDialogs::setFontSize(TextControl control, int points) { player_.setFontSize(control, points); }
void PlayerDialogs::setFontBold(TextControl control, bool bold) { player_.setFontBold(control, bold); }
void PlayerDialogs::setFontItalic(TextControl control, bool italic) { player_.setFontItalic(control, italic); }
qint32 PlayerDialogs::foreColor(TextControl control) const { return player_.foreColor(control); }
void PlayerDialogs::setForeColor(TextControl control, qint32 color) { player_.setForeColor(control, color); }
qint32 PlayerDialogs::backColor(BackControl control) const { return player_.backColor(control); }
void PlayerDialogs::setBackColor(BackControl control, qint32 color) { player_.setBackColor(control, color); }
qint32 PlayerDialogs::PlaylistFontColor() const { return player_.state().PlaylistFontColor; }
// Written straight into the controller's state, as is OtherFontColor below, whereas setForeColor
// and setBackColor go through a controller method. This line by itself records the colour and
// calls nothing that would show it.
void PlayerDialogs::setPlaylistFontColor(qint32 color) { player_.state().PlaylistFontColor = color; }
qint32 PlayerDialogs::OtherFontColor() const { return player_.state().OtherFontColor; }
void PlayerDialogs::setOtherFontColor(qint32 color) { player_.state().OtherFontColor = color; }

// ---- FileInfoHost ----

bool PlayerDialogs::PreferID3v2() const { return player_.playlist().PreferId3v2(); }
int PlayerDialogs::SelectedSong() const { return player_.SelectedSong(); }
int PlayerDialogs::SongCount() const { return player_.playlist().model().Count(); }
QString PlayerDialogs::SongPath(int n) const { return player_.playlist().model().Path(n); }

void PlayerDialogs::SetSongTexts(int n, const QString &title, const QString &artist, const QString &album)
{
    PlaylistModel &model = player_.playlist().model();
    // The path is the one the model already holds for song n, so only the three texts are new.
    model.UpdateTexts({PlaylistSong{model.Path(n), title, artist, album}});
}

QString PlayerDialogs::MediaFile() const { return player_.engine().MediaFile(); }

void PlayerDialogs::ShowError(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, &window_);
    box.exec();
}

void PlayerDialogs::EditTag(const QString &path, const fileinfo::TextsToEdit &shown)
{
    FrmID3 dialog(&window_);
    // The file and its shown texts go in before exec(), which does not return until the dialog is
    // closed.
    dialog.setFilename(path, shown);
    dialog_placement::PlaceOver(dialog, window_);
    dialog.exec();
}

// Runs read on a thread of its own while a local event loop keeps the window painting, and returns
// only after that thread has ended. True means the read finished before the wait did; false means
// the loop was ended first. An exception from read is thrown again here, in the caller's thread,
// and takes precedence over either result.
bool PlayerDialogs::ReadBeside(const std::function<void()> &read)
{
    std::exception_ptr failed;
    std::atomic<bool> ended{false};
    QEventLoop loop;
    std::thread reader([&] {
        try {
            read();
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is carried
            // over to the caller instead.
            failed = std::current_exception();
        }
        // Set before quit is posted, so a loop ended by that quit finds it true. The quit is
        // queued because a read may finish before exec() starts: the posted event waits for the
        // loop, where a direct call would be lost.
        ended = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Input waits (a click meant for the editor reaches it once it is up); painting and timers go on.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The program ending meanwhile (an end signal) ends the wait early.
    const bool interrupted = !ended;
    // The thread uses this function's locals by reference, so it must be joined even after an
    // interrupted wait, which then lasts until read returns. The interrupted flag is taken before
    // this line because ended is true after it. The join also makes failed readable without a
    // lock.
    reader.join();
    if (failed)
        std::rethrow_exception(failed);
    return !interrupted;
}
