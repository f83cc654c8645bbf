#pragma once
// What the settings file reads from and writes to the main window, and nothing more. The main window
// implements it; the settings code never sees a widget.
//
// Colours are 32-bit values, red in the low byte (ColorValue.h); a value with the top bit set names
// a system colour. The host keeps each colour value exactly as given, so a getter returns what the
// last setter received (a system colour reads back unchanged) and shows it through ColorFromValue.
#include <QString>

class SettingsHost
{
public:
    virtual ~SettingsHost() = default;

    virtual qint32 playlistForeColor() const = 0;            // text colour of lstPlayList1
    virtual void setPlaylistForeColor(qint32 color) = 0;     // text colour of lstPlayList1
    virtual qint32 playlistBackColor() const = 0;            // background colour of lstPlayList1
    virtual void setPlaylistBackColor(qint32 color) = 0;     // background colour of lstPlayList1
    virtual QString playlistFontName() const = 0;            // font name of lstPlayList1
    virtual void setPlaylistFontName(const QString &name) = 0; // font name of lstPlayList1

    virtual qint32 otherForeColor() const = 0;               // text colour of cbRepeat alone
    virtual void setOtherForeColor(qint32 color) = 0;        // text colour of Label1, Label2, cbRepeat, cbShuffle
    virtual QString otherFontName() const = 0;               // font name of cbRepeat alone
    virtual void setOtherFontName(const QString &name) = 0;  // font name of Label1, Label2, cbRepeat, cbShuffle
    virtual qint32 windowBackColor() const = 0;              // background colour of frmMain
    virtual void setWindowBackColor(qint32 color) = 0;       // background colour of frmMain, cbRepeat, cbShuffle

    virtual bool confirmDelete() const = 0;                  // bConfirmDelete
    virtual void setConfirmDelete(bool on) = 0;              // bConfirmDelete
    virtual bool savePlaylist() const = 0;                   // bSavePlaylist
    virtual void setSavePlaylist(bool on) = 0;               // bSavePlaylist
    virtual bool saveSettings() const = 0;                   // bSaveSettings
    virtual void setSaveSettings(bool on) = 0;               // bSaveSettings
    virtual bool scrollTitle() const = 0;                    // bScrollTitle
    virtual void setScrollTitle(bool on) = 0;                // bScrollTitle

    virtual int repeatState() const = 0;                     // cbRepeat: 0 off, 1 on, 2 greyed
    virtual void setRepeatState(int state) = 0;              // cbRepeat; only 0, 1 or 2 are passed
    virtual int shuffleState() const = 0;                    // cbShuffle: 0 off, 1 on, 2 greyed
    virtual void setShuffleState(int state) = 0;             // cbShuffle; only 0, 1 or 2 are passed

    virtual int volumePosition() const = 0;                  // Slider1's position
    virtual void setVolumePosition(int position) = 0;        // moves Slider1 only; never reaches the engine
    virtual int balancePosition() const = 0;                 // Slider2's position
    virtual void setBalancePosition(int position) = 0;       // moves Slider2 only; never reaches the engine

    virtual QString playerName() const = 0;                  // sPlayerName
    virtual void setPlayerName(const QString &name) = 0;     // sPlayerName; the caption is left alone
};
