#pragma once
// The player without its window: the player state record, the playlist, the transport, the status
// display, the skin, the settings' colour values and the dialogs' folders, and the procedures that
// run on them. It is the host every subsystem talks to; where a host call reaches a control, it
// goes on to the window through PlayerView. The desktop's controls, the keys and the dialogs use
// its public side. One per window, created before the window's controls and gone with the window.
#include "player/desktop/CommandDoor.h"
#include "player/desktop/PlayerKeys.h"
#include "player/playback/StationDisplay.h"
#include "player/playback/StationDisplay.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "player/playback/TransportHost.h"
#include "player/playlist/DialogFolders.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/PlaylistHost.h"
#include "player/settings/EqualizerSetting.h"
#include "player/settings/RegistryStore.h"
#include "player/settings/SettingsHost.h"
#include "player/shell/controller/Lifecycle.h"
#include "player/shell/controller/PlayerServices.h"
#include "player/shell/controller/PlayerState.h"
#include "player/shell/controller/PlayerView.h"
#include "player/shell/controller/WindowGeometry.h"
#include "player/skin/Skin.h"
#include "player/skin/SkinHost.h"

#include <QFont>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class MediaEngine;
class PlayerMprisHost;

class PlayerController : public QObject,
                         private SkinHost,
                         private SettingsHost,
                         private TransportHost,
                         private PlaylistHost,
                         private LifecycleSteps
{
    Q_OBJECT
public:
    // `view` must outlive the controller's use of it; it is only stored here, so a window may hand
    // itself over while it is still being built.
    PlayerController(PlayerServices services, PlayerView &view);
    ~PlayerController() override;

    // Start-up, before the window is first shown; it ends by putting the player on the session
    // bus for the desktop's media controls. A failure is the install-folder lookup's: start-up
    // stopped there, and the message is the caller's to show.
    common::Outcome<> Form_Load();
    // Shut-down, once, when the window closes: the desktop controls go, the window's dialogs
    // close, then what the options say is saved.
    void Form_Unload();
    // The window is asked to close, by any way out (the window manager's close, Exit, Ctrl+Q, the
    // desktop's Quit): true when it may close now. While an add is under way it may not: the add
    // is told to hurry (the rest made from the paths, reading no file), and the window closes once
    // it is in, as an end signal closes it, so every song it was handed is kept. The window's
    // thread waits for nothing meanwhile.
    bool MayClose();

    MediaEngine &engine() const { return services_.engine; }
    PlayerState &state() { return state_; }
    const PlayerState &state() const { return state_; }
    Playlist &playlist() { return playlist_; }
    const Playlist &playlist() const { return playlist_; }
    Transport &transport() { return transport_; }
    StatusDisplay &status() { return status_; }
    Skin &skin() { return skin_; }
    const WindowGeometry &windowGeometry() const { return geometry_; }
    RegistryStore registryStore() const;
    // The host the list view's own events (drop, Delete, double click, right click) run through.
    PlaylistHost &playlistHost() { return *this; }

    // Runs one handler; an error that escapes it is shown and the program goes on.
    void guarded(const std::function<void()> &handler) noexcept;
    // An error or notice for the user (the playlist's and start-up's too): the services' sink, or a
    // modal box over the window; once an end signal came, standard error (nobody is left to click a
    // box away).
    void showMessage(const QString &text) override;

    // An end signal came, in whatever state the player is: from now on nothing waits for a click.
    // What waits now closes as Cancel would; during start-up the player is to end without saving
    // (the prompt for the install folder stores no answer), during a shut-down that shut-down goes
    // on. The end itself comes through the door (CommandDoor::End), or from the start-up's caller.
    void EndSignalled();
    bool endSignalled() const { return endSignalled_; }
    // The display's connection broke and the program ends at once (app/DisplayLoss): the shut-down
    // saves what the options say now, asking nothing (its messages go to standard error) and
    // touching no window. Nothing once the shut-down has run, or before start-up has loaded.
    void DisplayLost() noexcept;
    // The shut-down has run and left the playlist or the settings other than the options say (it
    // told why): the program ends with a failure.
    bool lostOnShutDown() const { return unloaded_ && !keptOnShutDown_; }

    // What a button, a menu item or a key runs (WindowCommand::Exit closes the window).
    void runCommand(WindowCommand command);
    // "Refresh": the settings file and the skin again; with "Prefer ID3v2 tags" the rows' texts too.
    void Command2_Click();

    // The view toggles, as the menu items and the "Show Playlist" label run them. A toggle that
    // arrives while the playlist slides is ignored. The controller keeps which view is shown and
    // tells the window its marks.
    void TogglePlaylist();
    void ToggleCompact();
    bool playlistHidden() const { return playlistHidden_; }
    bool compact() const { return compact_; }
    bool sliding() const { return sliding_; }
    // The user's drag of the window's right or bottom edge, to a window `widthTwips` wide and
    // `heightTwips` tall, held within the screen's room (PlayerView::screenRoom). The width: the
    // panels and the list widen, never narrower than the layout's, in any view but not while the
    // playlist slides. The height: the playlist panel takes the change, never getting shorter than
    // the layout's; only in the full view with the playlist shown and not sliding, where the bottom
    // edge is the playlist's.
    void ResizeWindow(float widthTwips, float heightTwips);
    bool canResizeHeight() const;
    bool canResizeWidth() const { return !sliding_; }
    // A request from outside should wait: a dialog of the player is up, the playlist slides or
    // a walk adds to it.
    bool Busy() const;
    // The one way in from outside (CommandDoor.h): a later start's hand-over, the desktop's media
    // controls and the end signals; it waits while Busy(). Open once start-up is done.
    desktop::CommandDoor &door() { return door_; }
    // Of those, one that waits for the user (a dialog, a menu), not a walk's progress box: the
    // walk ends by itself, and an end signal waits for it so that its songs are kept.
    bool AwaitsUser() const;

    // Paths from outside (the command line, another start, the desktop's "Open with"), added in
    // order as the menus and the drop add them; then, when `play`, the first added song plays.
    // A walk or load among them runs beside the window's thread: `then` hears, once all are in,
    // how many songs were added.
    void OpenPaths(const QStringList &paths, bool play, std::function<void(int added)> then = {});
    // Seeks to `seconds`, and the knob shows the new place at once, also while paused.
    void SeekTo(double seconds);
    // Ctrl+Left and Ctrl+Right: a seek by `seconds` from where the song is, within the song.
    void SeekBy(double seconds);
    // Brings the window up, out of the task bar if it was minimized.
    void Raise();
    // The name the desktop reaches the player by; empty without a session bus.
    QString desktopBusName() const;

    // The selected row's "Number"; 0 when no row is selected.
    int SelectedSong() const override;
    // The current song, Repeat and Shuffle, and what plays next.
    const PlayOrder &playOrder() const { return playlist_.order(); }
    // Repeat or Shuffle set (0 off, 1 on, 2 greyed): by a click on its box, by the desktop's
    // controls; the box shows what is kept.
    void setCheck(PlayerCheck box, int state);
    // The volume and the balance, kept here (the sliders only show them). A move by the user, on
    // the window's slider or through the desktop's controls: held within the slider's range, shown,
    // and heard by the engine.
    int volumePosition() const override { return volume_; }
    void moveVolume(int position);
    int balancePosition() const override { return balance_; }
    void moveBalance(int position);

    // The options record, and the options as the options dialog leaves them: the playlist, the
    // transport and the engine hear what changed, and the user's store keeps what changed of its
    // part.
    const PlayerOptions &options() const { return state_.options; }
    void setOptions(const PlayerOptions &options);
    // The equalizer as the user's store keeps it; the settings the dialog leaves, stored; the sound
    // it sets, through the engine's queue as every command (one that asks nothing new is not given).
    EqualizerSetting equalizer() const;
    void keepEqualizer(const EqualizerSetting &setting);
    void applyEqualizer(const EqualizerGains &gains);
    // The list's optional columns (of the `known` ones) as the user left them, none when none were
    // kept; and each choice kept for the next start.
    int playlistColumns(int known) const;
    void choosePlaylistColumns(int shown);

    // The caption as the options dialog sets it: the record's title and the window's.
    void setFormTitleAndCaption(const QString &text);

    // Colours, kept exactly as given (a system colour reads back unchanged), so the settings file
    // writes back what was chosen. The list's text colour is its own; the labels and the check
    // boxes share cbRepeat's, and the check boxes' background is the window's.
    qint32 foreColor(TextControl control) const;
    void setForeColor(TextControl control, qint32 color);
    qint32 backColor(BackControl control) const;
    void setBackColor(BackControl control, qint32 color);
    // Fonts the same way: each control's font is kept here and shown, never asked of the window.
    // A control starts on the application's font; each change (a name from the settings file, the
    // font commands' name, size, bold and italic) sets that one property over it. `font` is what
    // the control draws with, its size in points.
    FontChoice font(TextControl control) const;
    void setFontName(TextControl control, const QString &name);
    void setFontSize(TextControl control, int points);
    void setFontBold(TextControl control, bool bold);
    void setFontItalic(TextControl control, bool italic);

Q_SIGNALS:
    // The repeat or shuffle box or the volume changed, by a click or by the program.
    void ControlsChanged();
    // Shut-down begins; nothing is saved yet.
    void Unloading();

private:
    // SkinHost
    void setPicture(SkinControl control, const QPixmap &picture) override;
    common::Outcome<> setKnobBitmap(const QString &path) override;
    QColor playlistTextColor() const override;
    QColor songLabelTextColor() const override;
    void setShowPlaylistTextColor(const QColor &color) override;

    // SettingsHost
    qint32 playlistForeColor() const override { return playlistFore_; }
    void setPlaylistForeColor(qint32 color) override;
    qint32 playlistBackColor() const override { return playlistBack_; }
    void setPlaylistBackColor(qint32 color) override;
    QString playlistFontName() const override;
    void setPlaylistFontName(const QString &name) override;
    qint32 otherForeColor() const override { return otherFore_; }
    void setOtherForeColor(qint32 color) override;
    QString otherFontName() const override;
    void setOtherFontName(const QString &name) override;
    qint32 windowBackColor() const override { return windowBack_; }
    void setWindowBackColor(qint32 color) override;
    // Also the playlist's and the transport's: one name for each option.
    bool confirmDelete() const override { return state_.options.confirmDelete; }
    void setConfirmDelete(bool on) override { state_.options.confirmDelete = on; }
    bool savePlaylist() const override { return state_.options.savePlaylist; }
    void setSavePlaylist(bool on) override { state_.options.savePlaylist = on; }
    bool saveSettings() const override { return state_.options.saveSettings; }
    void setSaveSettings(bool on) override { state_.options.saveSettings = on; }
    bool scrollTitle() const override { return state_.options.scrollTitle; }
    void setScrollTitle(bool on) override { state_.options.scrollTitle = on; }
    int repeatState() const override;
    void setRepeatState(int state) override;
    int shuffleState() const override;
    void setShuffleState(int state) override;
    void setVolumePosition(int position) override;
    void setBalancePosition(int position) override;
    QString playerName() const override { return state_.options.playerName; }
    void setPlayerName(const QString &name) override { state_.options.playerName = name; }

    // TransportHost
    int SongCount() const override;
    QString SongTitle(int row) const override;
    QString SongArtist(int row) const override;
    QString SongPath(int row) const override;
    void setSongUnplayable(int row, const QString &reason) override;
    void selectAndShowSong(int row) override;
    void setSongLabel(const QString &text) override;
    void setStatusLabel(const QString &text) override;
    void setCaption(const QString &text) override;
    QString sFormTitle() const override { return state_.sFormTitle; }
    void setFormTitle(const QString &text) override { state_.sFormTitle = text; }
    bool bStoppedByUser() const override { return state_.bStoppedByUser; }
    void setStoppedByUser(bool stopped) override { state_.bStoppedByUser = stopped; }
    void setSeekMax(int32_t max) override;
    void setSeekMin(int32_t min) override;
    void setSeekValue(float value) override;
    int32_t SeekPercent() const override;
    void setStatePicture(StateButton button, int imageIndex) override;

    // PlaylistHost
    void ShowCurrentSong(int16_t index) override;
    void PlaySong(int16_t index) override;
    QStringList OpenFileNames(const QString &filter) override;
    QString SaveFileName(const QString &filter) override;
    bool AskYesNo(const QString &title, const QString &text) override;
    std::unique_ptr<PlaylistProgress> StartProgress(const QString &label) override;
    void ShowPlaylistMenu(const QPoint &globalPos) override;

    // LifecycleSteps
    common::Outcome<QString> RegistryQuery(const QString &valueName, const QString &prompt) override;
    common::Outcome<> LoadINIFile() override;
    common::Outcome<> LoadImages() override;
    common::Outcome<> SetPictures() override;
    common::Outcome<> LoadPlaylist(const QString &path) override;
    common::Outcome<> SavePlaylist(const QString &path) override;
    common::Outcome<> SaveINIFile() override;

    // The window's width and the playlist's height, as grown by the user, held within `room`.
    void growWindow(float widthGrowth, float heightGrowth, QSizeF room);
    // The playlist, the transport and the engine told the options that differ from `before`; all
    // of them without it.
    void applyOptions(const std::optional<PlayerOptions> &before);
    // Sets a slider's value held within its range and shows it; whether the value changed.
    bool keepSlider(PlayerSlider slider, int &kept, int position);
    // One property of a control's kept font changed, and the font shown.
    template <class Change>
    void changeFont(TextControl control, Change change);

    PlayerServices services_;
    PlayerView &view_;
    PlayerState state_;
    WindowGeometry geometry_;
    Skin skin_;
    Playlist playlist_;
    Transport transport_;
    StatusDisplay status_;
    StationDisplay stations_;
    // Where the open and save dialogs start, for this run.
    DialogFolders dialogFolders_;
    bool sliding_ = false;
    bool playlistHidden_ = false;
    bool compact_ = false;
    int volume_ = 0;
    int balance_ = 0;
    bool loaded_ = false; // start-up is done
    // The window's sizes and place, the playlist and the settings, as the options say.
    void keepOnEnd() noexcept;

    bool unloaded_ = false;
    bool keptOnShutDown_ = false;
    bool endSignalled_ = false;

    // Colour values exactly as the settings gave them (system colours included).
    qint32 playlistFore_;
    qint32 playlistBack_;
    qint32 otherFore_;
    qint32 windowBack_;
    // Each text control's font, by TextControl: only the properties set on it are its own, the
    // rest it takes from the font the control inherits, as a widget's font does.
    std::array<QFont, std::size_t(TextControl::cbShuffle) + 1> fonts_;

    // Last, so it goes first: it refers to everything above.
    desktop::CommandDoor door_;
    std::unique_ptr<PlayerMprisHost> mpris_;
};
