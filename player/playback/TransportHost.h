#pragma once
// What the transport and the status display need of the player: a few playlist rows, two labels,
// the caption, the fields of the player state they read and write, the seek bar and the three
// state-dependent buttons (the current song, its mark, Repeat and Shuffle are the play order's).
// The controller implements it, the labels, the caption, the seek bar and the buttons through its
// view; the logic never sees a widget.
//
// Rows are 1-based playlist positions (row n's path is the n-th file name); callers only pass rows
// within 1..SongCount().
#include <QString>
#include <cstdint>

// The buttons whose picture follows the engine's play state.
enum class StateButton { Play, Pause, Stop };

class TransportHost
{
public:
    virtual ~TransportHost() = default;

    // --- playlist (lstPlayList1 and the paths beside its rows) ---
    virtual int SongCount() const = 0;                           // number of rows
    virtual int SelectedSong() const = 0;                        // the selected row's "Number" as an integer; 0 when no row is selected
    virtual QString SongTitle(int row) const = 0;                // "SongTitle" text of the row
    virtual QString SongArtist(int row) const = 0;               // "Artist" text of the row
    virtual QString SongPath(int row) const = 0;                 // full path of the row's file
    virtual void selectAndShowSong(int row) = 0;                 // make the row the only selection and scroll it into view
    virtual void setSongUnplayable(int row, const QString &reason) = 0; // dim the row, reason as its tool tip; empty: a plain row

    // --- display ---
    virtual void setSongLabel(const QString &text) = 0;          // Label1, the song label
    virtual void setStatusLabel(const QString &text) = 0;        // Label2, the status label
    virtual void setCaption(const QString &text) = 0;            // the window caption

    // --- player state record ---
    virtual QString playerName() const = 0;                      // player title, first part of the caption
    virtual QString sFormTitle() const = 0;                      // caption text as last built or rotated
    virtual void setFormTitle(const QString &text) = 0;          // store sFormTitle (does not touch the caption)
    virtual bool scrollTitle() const = 0;                        // caption scrolling on
    virtual bool bStoppedByUser() const = 0;                     // true: a stopped engine is not a song's end
    virtual void setStoppedByUser(bool stopped) = 0;             // store bStoppedByUser

    // --- seek bar (KelSlider1) ---
    virtual void setSeekMax(int32_t max) = 0;                    // KelSlider1.Max
    virtual void setSeekMin(int32_t min) = 0;                    // KelSlider1.Min
    virtual void setSeekValue(float value) = 0;                  // KelSlider1.Value (moves the knob, never seeks)
    virtual int32_t SeekPercent() const = 0;                     // KelSlider1.Percent, the knob's place 0..100

    // --- skin pictures ---
    virtual void setStatePicture(StateButton button, int imageIndex) = 0; // show skin picture imageIndex (1-based) on imgPlay/imgPause/imgStop
};
