#pragma once
// The play order: which song is current, which row is drawn as the current song, Repeat and
// Shuffle, and which song comes next, at a song's end, on Next and Previous and as the song queued
// on the engine to follow without a gap. The one keeper of all of it: the transport asks it and
// tells it, the controller sets Repeat and Shuffle through it and shows them, the list draws its
// mark. No widget and no engine here.
//
// Rows are 1-based playlist positions. The current song is a number: it changes only when a song is
// made current, so after rows are removed or the list is cleared it may name another song or none
// (the next song made current sets it again). The mark (the bold row) is set with it, but then
// belongs to its row: it moves up with its song when rows above it go, goes with its row, and is
// gone when every row is made anew; reorders in place leave it on its position.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QAbstractItemModel;

class PlayOrder : public QObject
{
    Q_OBJECT
public:
    explicit PlayOrder(QObject *parent = nullptr);

    // ---- the current song ----
    int16_t Current() const { return current_; }
    // The row drawn as the current song; 0 when none.
    int Marked() const { return marked_; }
    // Makes `row` current and moves the mark to it (the caller has checked it is in the list).
    void makeCurrent(int16_t row);

    // ---- what happens to the rows ----
    // Rows first..last (1-based, inclusive) went; the rows below moved up.
    void rowsRemoved(int first, int last);
    // Every row was made anew (a rebuild, a clear).
    void rowsReplaced();
    // The songs moved in some other way (added, sorted in place): nothing of the mark changes, but
    // the song to follow is chosen afresh.
    void rowsMoved();
    // Takes those notices from a list model's own signals: removals, resets, inserts, moves and
    // changes of the rows' texts (a sort in place rewrites them).
    void follow(const QAbstractItemModel &rows);

    // ---- Repeat and Shuffle, as the settings file keeps them: 0 off, 1 on, 2 greyed ----
    // A greyed box counts as off.
    int RepeatState() const { return repeat_; }
    int ShuffleState() const { return shuffle_; }
    bool Repeat() const { return repeat_ == 1; }
    bool Shuffle() const { return shuffle_ == 1; }
    // A state other than 0, 1 or 2 reads as 0. Changed() follows a change.
    void setRepeatState(int state);
    void setShuffleState(int state);

    // ---- the rule, for a list of `count` rows ----
    // The song that follows the current one at its end and on Next: with Shuffle any other song,
    // drawn at random (song 1 of a list shorter than two); else the next row; after the last row
    // song 1 with Repeat on, else 0, where the player stops.
    int NextPick(int count) const;
    // The song Previous goes to: with Shuffle any song at random, the current one too; else the row
    // above, and from the first the last, whatever Repeat says. (A pick past the list makes nothing
    // current: what is open stays.)
    int PreviousPick(int count) const;

    // ---- the song queued on the engine to follow the current one without a gap ----
    // On unless turned off; off, nothing is queued.
    bool Gapless() const { return gapless_; }
    void setGapless(bool on);
    struct Choice
    {
        int row = 0;      // 0: none
        QString after;    // the current song's path: the choice holds only while that one plays
        QString path;     // the song to follow it
    };
    // Chooses again when anything the choice was made from has changed since the last one (a
    // shuffle pick is not drawn again while nothing changed): true when it chose, and Queued()
    // is then to be handed to the engine. `pathOf` reads row 1..count's path.
    bool Choose(int count, const std::function<QString(int row)> &pathOf);
    const Choice &Queued() const { return queued_; }

Q_SIGNALS:
    // Repeat or Shuffle changed.
    void Changed();
    // Something the choice of the song to follow is made from changed (the rows, Repeat,
    // Shuffle, the gapless option): Choose is due.
    void ChoiceDue();
    // The mark went from row `from` to row `to` (either 0 for none) by makeCurrent.
    void MarkMoved(int from, int to);

private:
    int16_t current_ = 1;
    int marked_ = 0;
    int repeat_ = 0;
    int shuffle_ = 0;
    bool gapless_ = true;
    unsigned revision_ = 0; // counts the changes of the rows

    // What the queued choice was made from.
    struct Inputs
    {
        int current = -1;
        int count = -1;
        QString after;
        bool shuffle = false;
        bool repeat = false;
        bool gapless = false;
        unsigned revision = 0;
        bool operator==(const Inputs &) const = default;
    };
    Inputs inputs_;
    Choice queued_;
};
