#pragma once
// What the settings file reads from and writes to the player, and nothing more. The controller
// implements it from the state it keeps and shows through its view; the settings code never sees a
// widget.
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

    // The options of the same names (PlayerOptions.h).
    virtual bool confirmDelete() const = 0;
    virtual void setConfirmDelete(bool on) = 0;
    virtual bool savePlaylist() const = 0;
    virtual void setSavePlaylist(bool on) = 0;
    virtual bool saveSettings() const = 0;
    virtual void setSaveSettings(bool on) = 0;
    virtual bool scrollTitle() const = 0;
    virtual void setScrollTitle(bool on) = 0;

    virtual int repeatState() const = 0;                     // cbRepeat: 0 off, 1 on, 2 greyed
    virtual void setRepeatState(int state) = 0;              // cbRepeat; only 0, 1 or 2 are passed
    virtual int shuffleState() const = 0;                    // cbShuffle: 0 off, 1 on, 2 greyed
    virtual void setShuffleState(int state) = 0;             // cbShuffle; only 0, 1 or 2 are passed

    virtual int volumePosition() const = 0;                  // Slider1's position
    virtual void setVolumePosition(int position) = 0;        // moves Slider1 only; never reaches the engine
    virtual int balancePosition() const = 0;                 // Slider2's position
    virtual void setBalancePosition(int position) = 0;       // moves Slider2 only; never reaches the engine

    virtual QString playerName() const = 0;
    virtual void setPlayerName(const QString &name) = 0;     // the caption is left alone
};
