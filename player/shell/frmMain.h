#pragma once
// The player's one main window: a borderless stack of skinned panels. It owns the widgets, the
// player state record and the subsystems' objects, and connects events to them. Layout numbers come
// from LayoutTable, geometry changes from WindowGeometry and DragTracker, the start-up and shut-down
// order from Lifecycle. The hosts the subsystems talk through are implemented in frmMainHosts.cpp.
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "player/playback/TransportHost.h"
#include "player/desktop/PlayerKeys.h"
#include "player/playlist/DialogFolders.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/PlaylistHost.h"
#include "player/settings/RegistryQuery.h"
#include "player/settings/SettingsHost.h"
#include "player/shell/DragTracker.h"
#include "player/shell/Lifecycle.h"
#include "player/shell/MainMenus.h"
#include "player/shell/PlayerState.h"
#include "player/shell/WindowGeometry.h"
#include "player/skin/Skin.h"
#include "player/skin/SkinHost.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class FontColourChoosers;
class KelSlider;
class MediaEngine;
class PanelLabel;
class PlaylistMenu;
class PlaylistView;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class SkinButton;
class frmMainDialogs;
class frmMainMpris;

// What the window is given rather than finding for itself, so tests can hand it a scripted engine,
// a temporary store, a message sink and the folder answer.
struct frmMainServices
{
    MediaEngine &engine;
    // The folder of the install-folder store; empty for the user's own.
    QString storeFolder = {};
    // Shows an error or notice; empty for a modal box titled "Quenlo".
    std::function<void(const QString &)> showMessage = {};
    // Asks for the install folder; empty for the input box.
    RegistryPromptFunction askFolder = {};
    // Where the seek bar's library is looked for; empty for the standard folders.
    QStringList controlFolders = {};
    // Answers the font and colour commands; null for the stock choosers.
    FontColourChoosers *choosers = nullptr;
};

class frmMain : public QWidget,
                private SkinHost,
                private SettingsHost,
                private TransportHost,
                private PlaylistHost,
                private LifecycleSteps
{
    Q_OBJECT
    // The dialogs and the font and colour commands reach the widgets and the record directly.
    friend class frmMainDialogs;
    // The desktop's media controls run the same handlers (frmMainMpris.cpp).
    friend class frmMainMpris;

public:
    explicit frmMain(frmMainServices services, QWidget *parent = nullptr);
    ~frmMain() override;

    // Start-up, before the window is first shown; it ends by putting the player on the session
    // bus for the desktop's media controls. Throws what the install-folder lookup throws.
    void Form_Load();
    // The name the desktop reaches the player by; empty without a session bus.
    QString desktopBusName() const;

    PlayerState &state() { return state_; }
    const WindowGeometry &windowGeometry() const { return geometry_; }
    const DragTracker &drag() const { return drag_; }
    Playlist &playlist() { return playlist_; }
    bool sliding() const { return sliding_; }

    // The view toggles, as the menu items and the "Show Playlist" label run them. A toggle that
    // arrives while the playlist slides is ignored.
    void TogglePlaylist(bool currentlyHidden);
    void ToggleCompact();

    // Paths from outside (the command line, another start, the desktop's "Open with"), added in
    // order as the menus and the drop add them; then, when `play`, the first added song plays.
    // In frmMainDesktop.cpp.
    void OpenPaths(const QStringList &paths, bool play);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createSeekBar(QWidget *parent);
    void connectControls();
    void connectTransport();
    // The keyboard (frmMainKeys.cpp): the shortcuts, and the commands that the buttons, the Exit
    // item and the keys share, so a key runs exactly what its button runs.
    void connectKeys();
    void runCommand(WindowCommand command);
    void startDesktopControls();
    void placeMovingParts();
    void setPlaylistMarks(bool hidden);
    void showCaption();
    bool overBackground(const QPointF &pos) const;
    SkinButton *stateButton(StateButton button) const;

    // Runs one handler; an error that escapes it is shown and the program goes on.
    void guarded(const std::function<void()> &handler) noexcept;

    // SkinHost
    void setPicture(SkinControl control, const QPixmap &picture) override;
    void setKnobBitmap(const QString &path) override;
    void showMessage(const QString &text) override; // also LifecycleSteps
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
    bool confirmDelete() const override { return state_.bConfirmDelete; }
    void setConfirmDelete(bool on) override { state_.bConfirmDelete = on; }
    bool savePlaylist() const override { return state_.bSavePlaylist; }
    void setSavePlaylist(bool on) override { state_.bSavePlaylist = on; }
    bool saveSettings() const override { return state_.bSaveSettings; }
    void setSaveSettings(bool on) override { state_.bSaveSettings = on; }
    bool scrollTitle() const override { return state_.bScrollTitle; }
    void setScrollTitle(bool on) override { state_.bScrollTitle = on; }
    int repeatState() const override;
    void setRepeatState(int state) override;
    int shuffleState() const override;
    void setShuffleState(int state) override;
    int volumePosition() const override;
    void setVolumePosition(int position) override;
    int balancePosition() const override;
    void setBalancePosition(int position) override;
    QString playerName() const override { return state_.sPlayerName; }
    void setPlayerName(const QString &name) override { state_.sPlayerName = name; }
    void showSettingsMessage(const QString &text) override { showMessage(text); }

    // TransportHost
    int SongCount() const override;
    int SelectedSong() const override;
    QString SongTitle(int row) const override;
    QString SongArtist(int row) const override;
    QString SongPath(int row) const override;
    void setSongBold(int row, bool bold) override;
    void clearSongBold() override;
    void setSongUnplayable(int row, const QString &reason) override;
    void selectAndShowSong(int row) override;
    void setSongLabel(const QString &text) override;
    void setStatusLabel(const QString &text) override;
    void setCaption(const QString &text) override;
    QString sPlayerName() const override { return state_.sPlayerName; }
    QString sFormTitle() const override { return state_.sFormTitle; }
    void setFormTitle(const QString &text) override { state_.sFormTitle = text; }
    bool bScrollTitle() const override { return state_.bScrollTitle; }
    int16_t CurrentSong() const override { return state_.CurrentSong; } // also PlaylistHost
    void setCurrentSong(int16_t row) override { state_.CurrentSong = row; }
    bool bStoppedByUser() const override { return state_.bStoppedByUser; }
    void setStoppedByUser(bool stopped) override { state_.bStoppedByUser = stopped; }
    bool RepeatChecked() const override;
    bool ShuffleChecked() const override;
    void setSeekMax(int32_t max) override;
    void setSeekMin(int32_t min) override;
    void setSeekValue(float value) override;
    int32_t SeekPercent() const override;
    void setStatePicture(StateButton button, int imageIndex) override;

    // PlaylistHost
    void ShowCurrentSong(int16_t index) override;
    void PlaySong(int16_t index) override;
    bool bConfirmDelete() const override { return state_.bConfirmDelete; }
    QString OpenFileName(const QString &filter) override;
    QString SaveFileName(const QString &filter) override;
    bool AskYesNo(const QString &title, const QString &text) override;
    void ShowMessage(const QString &text) override { showMessage(text); }
    std::unique_ptr<PlaylistProgress> StartProgress(const QString &label) override;
    void ShowPlaylistMenu(const QPoint &globalPos) override;

    // LifecycleSteps
    QString RegistryQuery(const QString &valueName, const QString &prompt) override;
    RegistryStore registryStore() const;
    void LoadINIFile() override;
    void LoadImages() override;
    void SetPictures() override;
    void LoadPlaylist(const QString &path) override;
    void SavePlaylist(const QString &path) override;
    void SaveINIFile() override;
    void ReleaseSongInfo() override;

    frmMainServices services_;
    PlayerState state_;
    WindowGeometry geometry_;
    DragTracker drag_;
    Skin skin_;
    Playlist playlist_;
    Transport transport_;
    StatusDisplay status_;
    // Where the open and save dialogs start, for this run.
    DialogFolders dialogFolders_;
    bool sliding_ = false;
    bool unloaded_ = false;

    // Colour values exactly as the settings gave them (system colours included).
    qint32 playlistFore_;
    qint32 playlistBack_;
    qint32 otherFore_;
    qint32 windowBack_;

    PanelLabel *Picture2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    PanelLabel *Picture3 = nullptr;
    SkinButton *imgPrev = nullptr;
    SkinButton *imgPlay = nullptr;
    SkinButton *imgPause = nullptr;
    SkinButton *imgStop = nullptr;
    SkinButton *imgNext = nullptr;
    QSlider *Slider1 = nullptr;
    QSlider *Slider2 = nullptr;
    KelSlider *KelSlider1 = nullptr; // null when the slider library could not be loaded
    QWidget *seekStrip_ = nullptr;   // the seek bar's widget, or the empty strip in its place
    PanelLabel *Picture4 = nullptr;
    PlaylistView *lstPlayList1 = nullptr;
    PanelLabel *cmdShowPlaylist = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *Command2 = nullptr;
    QCheckBox *cbRepeat = nullptr;
    QCheckBox *cbShuffle = nullptr;
    QTimer *Timer1 = nullptr;
    std::array<QWidget *, WindowGeometry::kRowSize> bottomRow_{};

    MainMenus menus_;
    PlaylistMenu *mnuSort = nullptr;

    // Last, so they go first: they refer to the members above.
    std::unique_ptr<frmMainDialogs> dialogs_;
    std::unique_ptr<frmMainMpris> mpris_;
};
