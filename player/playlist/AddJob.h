#pragma once
// The work of one add (a folder walk, the songs of a playlist file, a drop of several of both),
// done beside the window's thread, so that the window's event loop keeps turning and nothing from
// outside can run in the middle of it.
//
// Threads: the job's worker lists the folders and reads the playlist files in the order given,
// a RowReader's threads make the rows, and the rows come back through an inbox in the order of the
// walk (subfolders first, each completely, then the folder's own songs), however the threads finish. Everything else (constructor, take(), end(), destructor) runs on the
// owner's thread, which alone changes the playlist.
#include "player/common/Outcome.h"
#include "player/playlist/PlaylistModel.h"
#include "player/playlist/RowReader.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class AddJob
{
public:
    enum class Kind
    {
        Folder,    // walked: subfolders first, each completely, then the folder's own songs
        Playlist,  // its entries, each one a song
        Dropped,   // what a file manager drops: a folder walked, a playlist file read, a song added
    };
    struct Item
    {
        Kind kind;
        QString path;
        // Named on purpose (the command line, the desktop): a song of any type the player plays
        // goes in, whatever the more-formats option says.
        bool named = false;
    };

    // What the job learnt besides its rows; read once the job has ended.
    struct Result
    {
        bool full = false;          // a song did not fit in the playlist
        int undecodable = 0;        // names a walk had to leave out (not valid UTF-8)
        int passedOver = 0;         // FLAC, Ogg, Opus and M4A files left out while the option is off
        int tooLong = 0;            // songs and folders a walk left out: their paths pass the system's limit
        bool playlistRead = false;  // a playlist file was read (song 1 is then made current)
        QStringList failures;       // why a playlist file (or a row) could not be read, in order
    };

    // `room` songs still fit in the playlist; `moreFormats` is "Play FLAC, Ogg, Opus and M4A
    // files". `wake` runs on the worker whenever rows (or the end)
    // wait in the inbox and the owner has not been told since it last took them; it must hand the
    // news to the owner's thread (a queued call), never take rows itself.
    AddJob(std::vector<Item> items, int room, bool moreFormats, RowReader::MakeRow makeRow,
           std::function<void()> wake);
    // Stops the worker and waits for it and the reader's threads, which may wait for a tag read:
    // destroy a job on the window's thread only once idle(). Rows not taken are dropped.
    ~AddJob();
    AddJob(const AddJob &) = delete;
    AddJob &operator=(const AddJob &) = delete;

    // The rows found since the last take, in order.
    std::vector<PlaylistSong> take();
    // True once every row has been taken and the worker has nothing more to give.
    bool finished() const;
    // Stops the job (the user cancelled, or it finished) and says what it learnt, without waiting
    // for the worker. Only the names left out before the first `kept` songs count: those are the
    // part of the walk the user keeps. No wake comes after it.
    Result end(size_t kept);
    // The worker and the reader's threads have ended: destroying the job waits for nothing.
    bool idle() const { return idle_; }

    // The songs a playlist file lists, or nothing when there is nothing to read (a missing file, a
    // folder, a hidden file). Fails, with the message for the user, when the file cannot be read.
    static common::Outcome<std::optional<QStringList>> ReadEntries(const QString &path);
    // Whether the playlist takes path as a song: one of the player's types and no NUL byte; one of
    // the types the option leaves out only when named on purpose or with the option on. `passedOver`
    // hears of one turned away by the option.
    static bool TakesSong(const QString &path, bool named, bool moreFormats, int &passedOver);

private:
    void run();
    // Changes what the owner reads in end(), under the lock.
    void note(const std::function<void()> &change);
    void walkFolder(const QString &path);
    void readPlaylist(const QString &path);
    // True when path may join after `pending` more songs; marks the job full when it would not fit.
    bool admits(const QString &path, int pending, bool named);
    void addSong(const QString &path, bool named);
    // Hands the rows made so far to the inbox; all of them, waiting for each, when `all`.
    void passRows(bool all);
    void deliver(std::vector<PlaylistSong> rows, bool last);
    // False once the job should end: stopped, or the playlist filled up.
    bool keepGoing();

    const std::vector<Item> items_;
    const int room_;
    const bool moreFormats_;
    std::function<void()> wake_;
    std::unique_ptr<RowReader> reader_;  // the worker's; it ends the reader's threads itself
    std::atomic<bool> stop_{false};
    std::atomic<bool> idle_{false};

    // The worker's own; outcome_ and leftOut_ are changed and read under the lock.
    int queued_ = 0;
    std::vector<PlaylistSong> gathered_;  // rows taken from the reader, not yet in the inbox
    QElapsedTimer sinceDelivery_;
    Result outcome_;
    // What was left out where: in walk order, after how many queued songs.
    struct LeftOut
    {
        int before;
        int undecodable;
        int passedOver;
        int tooLong = 0;
    };
    std::vector<LeftOut> leftOut_;

    mutable std::mutex mutex_;
    std::vector<PlaylistSong> inbox_;
    bool lastDelivered_ = false;  // the worker has given its last row
    bool told_ = false;           // wake has run since the owner last took the inbox
    bool allTaken_ = false;

    std::thread worker_;
};
