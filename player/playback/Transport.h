#pragma once
// The transport: making a playlist row the current song, the five buttons, Shuffle and Repeat, the
// state pictures, and the three sliders that steer the engine. The window forwards its events here;
// everything it shows goes back through TransportHost.
//
// Every click waits its turn in the engine's one queue (MediaEngine::whenSettled): one that comes
// while the engine starts or while it carries out what an earlier click asked for is carried out
// once the engine has answered, in the order the clicks came, so each one acts on the state its
// predecessors left (Play then Pause ends paused).
#include "player/playback/MediaEngine.h"
#include "player/playback/TransportHost.h"

#include <QObject>
#include <functional>
#include <optional>

// Skin picture indices (1-based) of the three state buttons for one engine state.
struct StatePictures
{
    int stop;
    int play;
    int pause;
};

// The pictures for an engine state; nullopt for a state that leaves the buttons as they are.
std::optional<StatePictures> StatePicturesFor(int mediaState);

class Transport : public QObject
{
    Q_OBJECT
public:
    // Both must outlive the transport. The engine's MediaStateChanged is connected here.
    Transport(MediaEngine &engine, TransportHost &host, QObject *parent = nullptr);

    // Makes row index current and opens its file without playing it; an index past the list
    // changes nothing.
    void ShowCurrentSong(int index);
    // ShowCurrentSong (index 0 or less reads as 1), then plays whatever file is open.
    void PlaySong(int index);

    // Button clicks.
    void imgPlay_Click();   // the selected row, or the current song when no row is selected
    void imgPause_Click();  // pause when playing, else play
    void imgStop_Click();
    void imgNext_Click();   // also the status timer's advance
    void imgPrev_Click();

    // Double click on the playlist: plays the selected row; nothing without one.
    void lstPlayList1_DblClick();

    // Sets the state pictures from the engine's current state.
    void MediaPlayer1_MediaStateChanged();
    // Sets the seek bar's Max to the length the engine learnt after the open.
    void MediaPlayer1_DurationChanged();
    // Marks the current row as the open the engine carried out later left it.
    void MediaPlayer1_Opened();

    // User moves only: positions set by the program must not come here.
    void Slider1_Scroll(int value);   // volume
    void Slider2_Scroll(int value);   // balance
    void KelSlider1_Moved();          // seek to the knob's percentage of the length
    // What the knob's move does, to an exact place in seconds.
    void SeekTo(double seconds);

Q_SIGNALS:
    // Notices for those who show what the player does: a row was made current (its file opened),
    // and the position was set rather than run on (a seek, a stop).
    void SongShown(int index);
    void PositionSet();
    // Once a run: a song opened while the engine has no sound output; why, in the engine's words.
    void NoSoundOutput(const QString &reason);

private:
    void inTurn(std::function<void()> click);
    void Next();
    void Previous();

    MediaEngine &engine_;
    TransportHost &host_;
    bool noSoundSaid_ = false;
};
