#pragma once
// What the options dialog reads and writes of the main window: the options of the player state
// record, the caption, and the song of the selected playlist row for the caption preview. The main
// window implements it; the dialog never sees the window or the playlist.
#include <QString>

#include <optional>

// The two texts of a playlist row that the caption shows.
struct CaptionSong
{
    QString title;
    QString artist;
};

class OptionsHost
{
public:
    virtual ~OptionsHost() = default;

    virtual bool bSaveSettings() const = 0;
    virtual void setSaveSettings(bool on) = 0;
    virtual bool bSavePlaylist() const = 0;
    virtual void setSavePlaylist(bool on) = 0;
    virtual bool bScrollTitle() const = 0;
    virtual void setScrollTitle(bool on) = 0;
    virtual bool bConfirmDelete() const = 0;
    virtual void setConfirmDelete(bool on) = 0;
    // "Prefer ID3v2 tags": kept in the user's store, and told to the playlist.
    virtual bool bPreferID3v2() const = 0;
    virtual void setPreferID3v2(bool on) = 0;
    // "Play FLAC, Ogg, Opus and M4A files": kept in the user's store, and told to the playlist.
    virtual bool bMoreFormats() const = 0;
    virtual void setMoreFormats(bool on) = 0;
    // "Gapless playback": kept in the user's store, and told to the transport.
    virtual bool bGapless() const = 0;
    virtual void setGapless(bool on) = 0;
    // "ReplayGain": 0 off, 1 track, 2 album; kept in the user's store, and told to the engine.
    virtual int ReplayGain() const = 0;
    virtual void setReplayGain(int mode) = 0;
    virtual QString sPlayerName() const = 0;
    virtual void setPlayerName(const QString &name) = 0;

    // sFormTitle = text, and the window caption shows it.
    virtual void setFormTitleAndCaption(const QString &text) = 0;

    // The song at the position that the selected row's "Number" names; nothing when no row is
    // selected (or the number names no row).
    virtual std::optional<CaptionSong> selectedSong() const = 0;
};
