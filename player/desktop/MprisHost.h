#pragma once
// What the desktop's media controls need of the player: what is playing and how, and the player's
// own commands, each the one a button, a check box or a slider of the window runs. The controller
// implements it (PlayerMprisHost); the service never sees a widget.
#include <QString>

#include <functional>

enum class MprisPlayback { Stopped, Paused, Playing };

// The song open in the engine. An empty path means that no file is open.
struct MprisSong
{
    QString path;
    QString title;
    QString artist;
    QString album;
    double lengthSeconds = 0;
    QString artUrl;  // a file URL of the song's cover; empty when it has none (or it is not known yet)
};

class MprisHost
{
public:
    virtual ~MprisHost() = default;

    // --- what is shown ---
    virtual MprisPlayback PlaybackState() const = 0;  // no file open reads as Stopped
    virtual MprisSong CurrentSong() const = 0;
    virtual double PositionSeconds() const = 0;
    virtual int SongCount() const = 0;                // rows in the playlist
    virtual bool RepeatOn() const = 0;                // the Repeat box is ticked
    virtual bool ShuffleOn() const = 0;               // the Shuffle box is ticked
    virtual int VolumePosition() const = 0;           // the volume slider: hundredths of a dB, -3000 to 0

    // --- the player's commands ---
    virtual void PlayButton() = 0;                    // the Play button
    virtual void PauseButton() = 0;                   // the Pause button: pause when playing, else play
    virtual void StopButton() = 0;
    virtual void NextButton() = 0;
    virtual void PreviousButton() = 0;
    virtual void SeekTo(double seconds) = 0;          // what the seek bar does, to an exact place
    virtual void SetRepeat(bool on) = 0;              // ticks or clears the box, as a click would
    virtual void SetShuffle(bool on) = 0;
    virtual void MoveVolume(int position) = 0;        // as the user's move of the volume slider
    // Adds the file to the playlist and plays it, as the command line does; `done` then hears
    // whether the player took it (false: a type it does not play, a full playlist). A playlist
    // file loads beside the window's thread, so `done` may run later, from the event loop.
    virtual void OpenFile(const QString &path, std::function<void(bool taken)> done) = 0;
    virtual void Raise() = 0;                         // shows the window and brings it to the front
    virtual void Quit() = 0;                          // the Exit command
};
