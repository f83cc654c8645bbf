#pragma once
// The main window's dialogs (and the equalizer, "&Equalizer" of the window menu) and its font and colour commands: the options dialog ("&Options"),
// the tag editor ("&File Info" of the playlist menu) and the six "&Preferences" commands of both
// menus. One object per window, created once the window's controls exist; it gives the
// subsystems' logic the narrow hosts it asks for, answered from the controller's state, colours
// and fonts.
#include "player/settings/OptionsHost.h"
#include "player/settings/widgets/frmEqualizer.h"
#include "player/settings/widgets/frmOptions.h"
#include "player/skin/widgets/CommonDialogChoosers.h"
#include "player/skin/FontsColours.h"
#include "player/tags/FileInfo.h"

#include <QPointer>

class PlayerController;
class PlaylistMenu;
class QWidget;
struct MainMenus;

class PlayerDialogs : private OptionsHost, private FontsColoursHost, private FileInfoHost, private EqualizerHost
{
public:
    // `window` is what the dialogs stand over; `choosers` answers the font and colour commands,
    // null for the stock choosers. All must outlive this object.
    PlayerDialogs(PlayerController &player, QWidget &window, FontColourChoosers *choosers);

    // Connects the menu items to the commands; each runs guarded.
    void connectMenus(const MainMenus &menus, const PlaylistMenu &mnuSort);

    // The main window is closing: an open options dialog closes first, so its options reach the
    // record before shut-down saves them.
    void closeOptions();

    // The equalizer while it is open, else null.
    frmEqualizer *equalizer() const { return equalizer_; }

private:
    void mnuOptions_Click();
    void mnuOpenUrl_Click();

    // OptionsHost
    PlayerOptions options() const override;
    void setOptions(const PlayerOptions &options) override;
    void setFormTitleAndCaption(const QString &text) override;
    std::optional<CaptionSong> selectedSong() const override;

    // EqualizerHost
    void applyEqualizer(const EqualizerGains &gains) override;
    void keepEqualizer(const EqualizerSetting &setting) override;

    // FontsColoursHost
    FontChoice font(TextControl control) const override;
    void setFontName(TextControl control, const QString &name) override;
    void setFontSize(TextControl control, int points) override;
    void setFontBold(TextControl control, bool bold) override;
    void setFontItalic(TextControl control, bool italic) override;
    qint32 foreColor(TextControl control) const override;
    void setForeColor(TextControl control, qint32 color) override;
    qint32 backColor(BackControl control) const override;
    void setBackColor(BackControl control, qint32 color) override;
    qint32 PlaylistFontColor() const override;
    void setPlaylistFontColor(qint32 color) override;
    qint32 OtherFontColor() const override;
    void setOtherFontColor(qint32 color) override;

    // FileInfoHost
    int SelectedSong() const override;
    int SongCount() const override;
    QString SongPath(int n) const override;
    void SetSongTexts(int n, const QString &title, const QString &artist, const QString &album) override;
    bool PreferID3v2() const override;
    QString MediaFile() const override;
    void ShowError(const QString &title, const QString &text) override;
    void EditTag(const QString &path, const fileinfo::TextsToEdit &shown) override;
    bool ReadBeside(const std::function<void()> &read) override;

    PlayerController &player_;
    QWidget &window_;
    CommonDialogChoosers stockChoosers_;
    FontsColours fonts_;
    QPointer<frmOptions> options_;
    QPointer<frmEqualizer> equalizer_;
};
