#pragma once
// The transport: making a playlist row the current song, the five buttons, the state pictures, and
// the three sliders that steer the engine. Which song is current and which comes next is the play
// order's (PlayOrder.h); the transport carries it out. The window forwards its events here;
// everything it shows goes back through TransportHost.
//
// Every click waits its turn in the engine's one queue (MediaEngine::whenSettled): one that comes
// while the engine starts or while it carries out what an earlier click asked for is carried out
// once the engine has answered, in the order the clicks came, so each one acts on the state its
// predecessors left (Play then Pause ends paused). Only the entry points below queue, each once;
// what a step does inside (play a row, move on, seek) acts at once, so a step never queues another.
#include "player/playback/MediaEngine.h"
#include "player/playback/TransportHost.h"
#include "player/playlist/PlayOrder.h"

#include <QObject>
#include <QString>
#include <cstdint>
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
    // All three must outlive the transport. The engine's notices and the order's ChoiceDue are
    // connected here.
    Transport(MediaEngine &engine, TransportHost &host, PlayOrder &order, QObject *parent = nullptr);

    // Makes row index current and opens its file without playing it, at once (the playlist's loads
    // and start-up make their first song current as they end); an index past the list changes
    // nothing. It does not wait its turn as the clicks do: it reads nothing the engine has still to
    // answer (the open is a command, carried out in order with the others, and the length and the
    // row's mark follow from its answer), and the song start-up makes current shows at the
    // window's first paint, before the engine has been made. A click waiting in the queue is
    // carried out on the song it made current.
    void ShowCurrentSong(int index);
    // In turn: ShowCurrentSong (index 0 or less reads as 1), then plays whatever file is open.
    void PlaySong(int index);

    // Button clicks. Stop, Next, Previous and a double click give up an open still under way
    // (MediaEngine::overtakeOpen) rather than wait behind it.
    void imgPlay_Click();   // the selected row, or the current song when no row is selected
    void imgPause_Click();  // pause when playing, else play
    void imgStop_Click();
    void imgNext_Click();
    void imgPrev_Click();
    // A song's end, as the status timer finds it in its own turn: Next's move, at once. When the
    // engine then answers that the song moved to will not open, that one is passed over in turn.
    void SongEnded();
    // The song shown would not open and the user has not stopped, as the status timer finds it in
    // its own turn: Next's move, at once.
    void PassOverUnopened();

    // Double click on the playlist: plays the selected row; nothing without one.
    void lstPlayList1_DblClick();

    // Sets the state pictures from the engine's current state.
    void MediaPlayer1_MediaStateChanged();
    // Sets the seek bar's Max to the length the engine learnt after the open.
    void MediaPlayer1_DurationChanged();
    // Marks the current row as the open the engine carried out left it.
    void MediaPlayer1_Opened();
    // The engine went on without a gap to the song queued for it (serial: the choice's): the window
    // shows that song now, as a song change does, without opening it again. A choice that was no
    // longer the window's by then is undone: the rule of the song's end picks again, as at a song's
    // end without a gap.
    void MediaPlayer1_NextStarted(std::uint64_t serial);

    // The texts of rows changed (a tag read again, the tag editor's save): the song label and the
    // caption show the song they name as its row now reads, without opening it again.
    void RowTextsChanged();

    // Songs without a gap (the play order's option): the song the end-of-song rule would pick is
    // queued on the engine, and chosen afresh whenever an input of the rule changes (the order
    // says when). Off, nothing is queued and a song's end opens the next song.
    void setGapless(bool on) { order_.setGapless(on); }
    bool Gapless() const { return order_.Gapless(); }
    // The row queued to follow the current song; 0 when none.
    int QueuedSong() const { return order_.Queued().row; }

    // User moves only: positions set by the program must not come here.
    void Slider1_Scroll(int value);   // volume
    void Slider2_Scroll(int value);   // balance
    void KelSlider1_Moved();          // seek to the knob's percentage of the length
    // What the knob's move does, to an exact place in seconds, in turn.
    void SeekTo(double seconds);
    // A seek by `seconds` (back when negative) from where the song is once every earlier click is
    // carried out, held within the song (0 to its length); the knob shows the new place. Nothing
    // without an open file.
    void SeekBy(double seconds);

Q_SIGNALS:
    // Notices for those who show what the player does: a row was made current (its file opened),
    // and the position was set rather than run on (a seek, a stop).
    void SongShown(int index);
    void PositionSet();
    // Once a run: a song opened while the engine has no sound output; why, in the engine's words.
    void NoSoundOutput(const QString &reason);

private:
    void inTurn(std::function<void()> click);
    void overtakeOpen();
    // What the steps do, at once.
    void playSong(int index);
    void next();
    void previous();
    void seekTo(double seconds);
    // Asks for a turn that moves on from `unopened` if it is still the song shown and did not open.
    void passOverInTurn(const QString &unopened);
    // What ShowCurrentSong shows of row index; with `open`, it opens the row's file first.
    void ShowSong(int index, bool open);
    // The song label and the caption for shown_.
    void showTexts();
    // Hands the order's choice of the song to follow to the engine, when it chose again.
    void QueueNext();

    MediaEngine &engine_;
    TransportHost &host_;
    PlayOrder &order_;
    bool noSoundSaid_ = false;
    std::uint64_t queuedSerial_ = 0; // the engine's serial of the order's choice
    bool passOverOnAnswer_ = false;  // a song's end moved on: the next open's answer may pass it over
    // The song the label and the caption tell of, with the texts they show.
    struct Shown
    {
        QString path;
        QString title;
        QString artist;
    };
    Shown shown_;
};
