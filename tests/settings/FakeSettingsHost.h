/*
 * Holds settings in memory for tests of code that reads or fills a SettingsHost. A setter stores
 * its argument unchanged and then adds its name to one shared log, while getters and direct writes
 * to the fields leave the log alone. A test can therefore preset fields, run the code, and look at
 * the values and the log separately. The list of names at the end gives the file's line order, so
 * the log of a full load can be compared with it as a whole.
 */
#pragma once
// A SettingsHost that keeps every value in plain fields and logs each setter call by name, so a test
// sees which lines of a settings file were applied, in which order.
#include "player/settings/SettingsHost.h"

#include <QString>
#include <QStringList>

struct FakeSettingsHost : SettingsHost
{
    qint32 playlistFore = 0x00FFFFFF;
    qint32 playlistBack = 0;
    QString playlistFont = QStringLiteral("Sans");
    qint32 otherFore = 0x00FFFFFF;
    QString otherFont = QStringLiteral("Sans");
    qint32 windowBack = 0;
    // The switches start off, so applying a false changes no field; the log alone shows that the
    // setter ran.
    bool confirm = false;
    bool savePl = false;
    bool saveSet = false;
    bool scroll = false;
    int repeat = 0;
    int shuffle = 0;
    int volume = 0;
    int balance = 0;
    QString player;

    // Nothing here empties the log, and a repeated call is logged again: two full loads leave 30
    // names unless the test clears it in between.
    QStringList applied; // setter names, in call order

    qint32 playlistForeColor() const override { return playlistFore; }
    // The logged word is the setter's name without "set" and must match its entry in kLineSetters
    // letter for letter; the same holds for the setters below.
    void setPlaylistForeColor(qint32 c) override { playlistFore = c; applied << "playlistForeColor"; }
    qint32 playlistBackColor() const override { return playlistBack; }
    void setPlaylistBackColor(qint32 c) override { playlistBack = c; applied << "playlistBackColor"; }
    QString playlistFontName() const override { return playlistFont; }
    void setPlaylistFontName(const QString &n) override { playlistFont = n; applied << "playlistFontName"; }
    qint32 otherForeColor() const override { return otherFore; }
    void setOtherForeColor(qint32 c) override { otherFore = c; applied << "otherForeColor"; }
    QString otherFontName() const override { return otherFont; }
    void setOtherFontName(const QString &n) override { otherFont = n; applied << "otherFontName"; }
    qint32 windowBackColor() const override { return windowBack; }
    void setWindowBackColor(qint32 c) override { windowBack = c; applied << "windowBackColor"; }
    bool confirmDelete() const override { return confirm; }
    void setConfirmDelete(bool on) override { confirm = on; applied << "confirmDelete"; }
    bool savePlaylist() const override { return savePl; }
    void setSavePlaylist(bool on) override { savePl = on; applied << "savePlaylist"; }
    bool saveSettings() const override { return saveSet; }
    void setSaveSettings(bool on) override { saveSet = on; applied << "saveSettings"; }
    bool scrollTitle() const override { return scroll; }
    void setScrollTitle(bool on) override { scroll = on; applied << "scrollTitle"; }
    int repeatState() const override { return repeat; }
    void setRepeatState(int s) override { repeat = s; applied << "repeatState"; }
    int shuffleState() const override { return shuffle; }
    void setShuffleState(int s) override { shuffle = s; applied << "shuffleState"; }
    int volumePosition() const override { return volume; }
    // Takes the position as it comes, with no range applied, so a test sees exactly the number
    // that was passed in.
    void setVolumePosition(int p) override { volume = p; applied << "volumePosition"; }
    int balancePosition() const override { return balance; }
    void setBalancePosition(int p) override { balance = p; applied << "balancePosition"; }
    QString playerName() const override { return player; }
    void setPlayerName(const QString &n) override { player = n; applied << "playerName"; }
};

// The setters in the order of the file's fifteen lines.
inline const QStringList kLineSetters = {
    "playlistForeColor", "otherForeColor", "playlistFontName", "otherFontName",
    "playlistBackColor", "windowBackColor", "confirmDelete", "savePlaylist",
    "saveSettings", "scrollTitle", "repeatState", "shuffleState",
    "volumePosition", "balancePosition", "playerName",
};
