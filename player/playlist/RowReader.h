#pragma once
// Rows made from many files at once: the paths are handed in one by one, a few worker threads make
// their rows (reading every MP3's tag), and the rows come back one by one in the order the paths
// were given. The owner's thread (the window's) is the only one that appends to the playlist, so
// the list fills exactly as it would by reading the files one after the other.
//
// The row-making function must be reentrant: it runs on several threads at once.
#include "player/playlist/PlaylistModel.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RowReader
{
public:
    using MakeRow = std::function<PlaylistSong(const QString &path)>;

    // Worker threads for the tag reads: a few more than the processors, because on a cold cache a
    // read mostly waits for the disk, and several waiting reads keep it busier.
    static int DefaultThreads();

    explicit RowReader(MakeRow makeRow, int threads = DefaultThreads());
    // Stops the workers; rows not taken yet are dropped.
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Queues the row of one more path (after all queued before).
    void add(const QString &path);
    void add(const QStringList &paths);
    // The next row in order when it is made already; nullopt otherwise (or when none is queued).
    std::optional<PlaylistSong> tryNext();
    // The next row in order, made here when no worker has it yet, or waited for; nullopt once every
    // queued row has been taken. Rethrows what the row-making threw for that path.
    std::optional<PlaylistSong> next();
    // Rows queued and not taken yet.
    size_t pending() const;

private:
    struct Slot
    {
        QString path;
        PlaylistSong row;
        std::exception_ptr error;
        bool done = false;
    };

    void add(const QString *paths, size_t count);
    void startWorkers();
    void work();
    // Claims the next few unclaimed slots; call with the lock held. Empty when none is left.
    std::vector<Slot *> claim(size_t most);
    void make(const std::vector<Slot *> &chunk);
    Slot &slot(size_t index) { return slots_[index - front_]; }
    std::optional<PlaylistSong> takeFront();

    MakeRow makeRow_;
    const int threadCount_;
    std::vector<std::thread> workers_;

    mutable std::mutex mutex_;
    std::condition_variable workQueued_;
    std::condition_variable rowMade_;
    // Slots front_ ... front_ + size - 1 by absolute index; a deque keeps the slots in place as it
    // grows at the back and shrinks at the front, so a worker may fill its slot without the lock.
    std::deque<Slot> slots_;
    size_t front_ = 0;    // absolute index of the next row to take
    size_t claimed_ = 0;  // absolute index of the next slot no thread has claimed
    int idleWorkers_ = 0;        // workers waiting for rows to make
    bool ownerWaiting_ = false;  // the owner waits in next() for the front row
    bool stopping_ = false;
};
