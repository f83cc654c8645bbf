/*
 * Row changes reach the three row handlers through the model signals wired in follow; each handler
 * raises the revision and emits ChoiceDue, as the setters do when a value really changes. Choose
 * then compares all that a pick rests on with what the last one used, and picks again through
 * NextPick only on a difference. makeCurrent emits no ChoiceDue, so the queued song catches up
 * with a new current song only at the next Choose.
 */
#include "player/playlist/PlayOrder.h"

#include "player/playlist/RandomIndex.h"

#include <QAbstractItemModel>

namespace {

// k uniform over 1..n (1 for an empty list): RandomIndex of n - 1 is 0..n-1.
int randomSong(int n)
{
    return 1 + RandomIndex(int16_t(n - 1));
}

int knownState(int state)
{
    return state == 1 || state == 2 ? state : 0;
}

} // namespace

PlayOrder::PlayOrder(QObject *parent) : QObject(parent) {}

void PlayOrder::makeCurrent(int16_t row)
{
    current_ = row;
    const int from = marked_;
    marked_ = row;
    if (from != marked_)
        Q_EMIT MarkMoved(from, marked_);
}

void PlayOrder::rowsRemoved(int first, int last)
{
    ++revision_;
    if (marked_ >= first && marked_ <= last)
        marked_ = 0;
    else if (marked_ > last)
        marked_ -= last - first + 1;
    Q_EMIT ChoiceDue();
}

void PlayOrder::rowsReplaced()
{
    ++revision_;
    marked_ = 0;
    Q_EMIT ChoiceDue();
}

void PlayOrder::rowsMoved()
{
    ++revision_;
    Q_EMIT ChoiceDue();
}

void PlayOrder::follow(const QAbstractItemModel &rows)
{
    // The model counts rows from 0, the order from 1, hence the shift of both ends.
    connect(&rows, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsRemoved(first + 1, last + 1); });
    connect(&rows, &QAbstractItemModel::modelReset, this, [this] { rowsReplaced(); });
    connect(&rows, &QAbstractItemModel::rowsInserted, this, [this] { rowsMoved(); });
    connect(&rows, &QAbstractItemModel::rowsMoved, this, [this] { rowsMoved(); });
    connect(&rows, &QAbstractItemModel::layoutChanged, this, [this] { rowsMoved(); });
}

void PlayOrder::setRepeatState(int state)
{
    state = knownState(state);
    if (state == repeat_)
        return;
    repeat_ = state;
    Q_EMIT Changed();
    Q_EMIT ChoiceDue();
}

void PlayOrder::setShuffleState(int state)
{
    state = knownState(state);
    if (state == shuffle_)
        return;
    shuffle_ = state;
    Q_EMIT Changed();
    Q_EMIT ChoiceDue();
}

int PlayOrder::NextPick(int count) const
{
    if (Shuffle()) {
        ReseedRandomFromClock();
        int k = 1;
        // A single song must skip the loop: the draw could only give 1, which would never differ
        // from a current song 1.
        if (count >= 2) {
            // Never the song that is on now: with two songs this always takes the other one.
            do {
                k = randomSong(count);
            } while (k == current_);
        }
        return k;
    }
    if (current_ != count)
        return current_ + 1;
    return Repeat() ? 1 : 0;
}

int PlayOrder::PreviousPick(int count) const
{
    if (Shuffle()) {
        ReseedRandomFromClock();
        return randomSong(count);
    }
    return current_ == 1 ? count : current_ - 1;
}

void PlayOrder::setGapless(bool on)
{
    if (gapless_ == on)
        return;
    gapless_ = on;
    Q_EMIT ChoiceDue();
}

bool PlayOrder::Choose(int count, const std::function<QString(int)> &pathOf)
{
    Inputs now;
    now.current = current_;
    now.count = count;
    now.after = current_ >= 1 && current_ <= count ? pathOf(current_) : QString();
    now.shuffle = Shuffle();
    now.repeat = Repeat();
    now.gapless = gapless_;
    // A reorder can keep the current song, its path and the count yet change its neighbour; only
    // the revision shows that.
    now.revision = revision_;
    // The first call always gets past this, since the initial current and count of -1 match no
    // real list.
    if (now == inputs_)
        return false;
    inputs_ = now;
    queued_ = {};
    // Nothing follows a song that is not in the list, nor anything with the option off.
    if (gapless_ && current_ >= 1 && current_ <= count) {
        const int pick = NextPick(count);
        if (pick >= 1 && pick <= count)
            queued_ = {pick, now.after, pathOf(pick)};
    }
    // True even when nothing was queued, so that an earlier choice gets replaced by the empty one.
    return true;
}
