#pragma once
// The player as the desktop's media controls see it (MprisHost): what they read comes from the
// engine, the playlist and the controls; what they ask runs the handler of the matching button,
// check box or slider. It also passes the player's change notices on to the service and puts the
// service on the session bus.
#include "player/desktop/MprisHost.h"
#include "player/desktop/MprisService.h"
#include "player/shell/controller/CoverLookup.h"

#include <QString>

class PlayerController;

class PlayerMprisHost final : public MprisHost
{
public:
    // Lives inside the controller and goes before everything else of it.
    explicit PlayerMprisHost(PlayerController &player);

    // Takes the player off the bus, at shut-down.
    void LeaveBus() { service_.Stop(); }
    // The service's bus name; empty when the player is not on a session bus.
    QString BusName() const { return service_.BusName(); }

    MprisPlayback PlaybackState() const override;
    MprisSong CurrentSong() const override;
    double PositionSeconds() const override;
    int SongCount() const override;
    bool RepeatOn() const override;
    bool ShuffleOn() const override;
    int VolumePosition() const override;

    void PlayButton() override;
    void PauseButton() override;
    void StopButton() override;
    void NextButton() override;
    void PreviousButton() override;
    void SeekTo(double seconds) override;
    void SetRepeat(bool on) override;
    void SetShuffle(bool on) override;
    void MoveVolume(int position) override;
    void OpenFile(const QString &path, std::function<void(bool taken)> done) override;
    void Raise() override;
    void Quit() override;

private:
    // The texts of the song as it was shown: they stay while it is open, also when the list
    // changes under it, as the song label does.
    void rememberShown(int row);

    PlayerController &player_;
    MprisService service_;
    QString shownPath_;
    QString shownTitle_;
    QString shownArtist_;
    // The album of the song shown, read beside the window's thread with its cover: none until known.
    QString albumPath_;
    QString album_;
    // The cover of the song shown, found beside the window's thread; last, so it goes first.
    QString artPath_;
    QString artUrl_;
    CoverLookup covers_;
};
