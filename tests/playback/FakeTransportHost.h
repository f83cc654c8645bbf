#pragma once
// A window stand-in for the transport and status tests: playlist rows in memory, and everything the
// logic shows or stores kept where a test can read it, and the play order the list would have (the
// transport is built on `order`; its rows change through the helpers below, as the list tells it). Touching a row that does not exist fails the
// running test, since the window's list would have no such row.
#include "player/playback/TransportHost.h"
#include "player/playlist/PlayOrder.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <vector>

struct FakeRow
{
    QString title;
    QString artist;
    QString path;
    QString unplayable = {}; // the reason shown on a dimmed row; empty for a plain one
};

class FakeTransportHost : public TransportHost
{
public:
    // --- what the test sets up ---
    std::vector<FakeRow> rows;
    int selected = 0;
    QString playerTitle = QStringLiteral("Quenlo");
    QString formTitle;
    bool titleScrolls = false;
    PlayOrder order;
    bool stoppedByUser = true;
    int32_t percent = 0;

    // --- what the logic wrote ---
    QString label1;
    QString label2;
    QString caption;
    // Counts each call, also one that repeats the same text, so a test can detect needless writes.
    int captionWrites = 0;
    int32_t seekMax = 0;
    int32_t seekMin = 0;
    float seekValue = 0;
    int seekValueWrites = 0;
    int shownRow = 0;
    // The three picture fields stay 0 until setStatePicture is called for their button.
    int pictureStop = 0;
    int picturePlay = 0;
    int picturePause = 0;

    // Appends rows named "Song i" by "Artist i" at "/music/i.mp3", i from 1.
    void addSongs(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int n = int(rows.size()) + 1;
            rows.push_back({QStringLiteral("Song %1").arg(n), QStringLiteral("Artist %1").arg(n),
                            QStringLiteral("/music/%1.mp3").arg(n)});
        }
    }
    static QString pathOf(int row) { return QStringLiteral("/music/%1.mp3").arg(row); }
    // The list's changes, told to the order as the list model tells it.
    void removeRow(int row)
    {
        rows.erase(rows.begin() + (row - 1));
        order.rowsRemoved(row, row);
    }
    void swapRows(int a, int b)
    {
        std::swap(rows[size_t(a - 1)], rows[size_t(b - 1)]);
        order.rowsMoved();
    }
    void clearRows()
    {
        rows.clear();
        order.rowsReplaced();
    }
    int currentSong() const { return order.Current(); }
    void setRepeat(bool on) { order.setRepeatState(on ? 1 : 0); }
    void setShuffle(bool on) { order.setShuffleState(on ? 1 : 0); }

    // The rows drawn bold (the order's mark, where it is a row of the list).
    std::vector<int> boldRows() const
    {
        const int marked = order.Marked();
        return marked >= 1 && marked <= int(rows.size()) ? std::vector<int>{marked} : std::vector<int>{};
    }

    int SongCount() const override { return int(rows.size()); }
    int SelectedSong() const override { return selected; }
    QString SongTitle(int row) const override { return at(row).title; }
    QString SongArtist(int row) const override { return at(row).artist; }
    QString SongPath(int row) const override { return at(row).path; }
    void setSongUnplayable(int row, const QString &reason) override { at(row).unplayable = reason; }
    void selectAndShowSong(int row) override
    {
        if (!exists(row))
            return;
        selected = row;
        shownRow = row;
    }

    void setSongLabel(const QString &text) override { label1 = text; }
    void setStatusLabel(const QString &text) override { label2 = text; }
    void setCaption(const QString &text) override
    {
        caption = text;
        ++captionWrites;
    }

    QString playerName() const override { return playerTitle; }
    QString sFormTitle() const override { return formTitle; }
    void setFormTitle(const QString &text) override { formTitle = text; }
    bool scrollTitle() const override { return titleScrolls; }
    bool bStoppedByUser() const override { return stoppedByUser; }
    void setStoppedByUser(bool stopped) override { stoppedByUser = stopped; }

    void setSeekMax(int32_t max) override { seekMax = max; }
    void setSeekMin(int32_t min) override { seekMin = min; }
    void setSeekValue(float value) override
    {
        seekValue = value;
        ++seekValueWrites;
    }
    int32_t SeekPercent() const override { return percent; }

    void setStatePicture(StateButton button, int imageIndex) override
    {
        switch (button) {
        case StateButton::Stop: pictureStop = imageIndex; break;
        case StateButton::Play: picturePlay = imageIndex; break;
        case StateButton::Pause: picturePause = imageIndex; break;
        }
    }

private:
    // ADD_FAILURE marks the test as failed but does not stop it, so callers still need something
    // valid to work with after false.
    bool exists(int row) const
    {
        if (row >= 1 && row <= int(rows.size()))
            return true;
        ADD_FAILURE() << "row " << row << " does not exist (" << rows.size() << " rows)";
        return false;
    }
    const FakeRow &at(int row) const { return exists(row) ? rows[size_t(row - 1)] : none_; }
    FakeRow &at(int row)
    {
        // Emptied on each lookup, so what was written to one missing row does not carry over to
        // the next write. The write lands here and no real row changes.
        none_ = {};
        return exists(row) ? rows[size_t(row - 1)] : none_;
    }

    // Stands in for a missing row, so that at() can return a reference in either case.
    FakeRow none_;
};
