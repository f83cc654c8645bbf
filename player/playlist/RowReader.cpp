#include "player/playlist/RowReader.h"

#include <QThread>

#include <algorithm>

namespace {

// Below this many rows waiting to be made the owner makes them itself: starting threads would cost
// more than a few tag reads (adding one song from the open dialog stays on one thread).
constexpr size_t kStartThreadsAt = 16;
// A thread claims a few rows at a time, so the lock is taken far less often than once per row.
constexpr size_t kMostPerClaim = 16;

} // namespace

int RowReader::DefaultThreads()
{
    // idealThreadCount follows the processors this process may run on (taskset, cgroups).
    return std::clamp(QThread::idealThreadCount() * 2, 2, 8);
}

RowReader::RowReader(MakeRow makeRow, int threads)
    : makeRow_(std::move(makeRow)), threadCount_(std::max(0, threads))
{
}

RowReader::~RowReader()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workQueued_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void RowReader::add(const QString &path)
{
    add(&path, 1);
}

void RowReader::add(const QStringList &paths)
{
    add(paths.constData(), size_t(paths.size()));
}

void RowReader::add(const QString *paths, size_t count)
{
    if (count == 0)
        return;
    bool start = false;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        for (size_t k = 0; k < count; ++k)
            slots_.push_back(Slot{paths[k], {}, {}, false});
        const size_t unclaimed = front_ + slots_.size() - claimed_;
        start = workers_.empty() && unclaimed >= kStartThreadsAt;
        // Waking a thread costs far more than a row without a file read, so idle threads are woken
        // only for a claim's worth of rows.
        wake = idleWorkers_ > 0 && unclaimed >= kMostPerClaim;
    }
    if (start)
        startWorkers();
    else if (wake)
        count > 1 ? workQueued_.notify_all() : workQueued_.notify_one();
}

void RowReader::startWorkers()
{
    workers_.reserve(size_t(threadCount_));
    for (int k = 0; k < threadCount_; ++k)
        workers_.emplace_back([this] { work(); });
}

std::vector<RowReader::Slot *> RowReader::claim(size_t most)
{
    std::vector<Slot *> claimed;
    const size_t end = front_ + slots_.size();
    // Share what is left among the threads, so that the last rows are not all on one of them.
    const size_t share = (end - claimed_) / size_t(std::max(1, threadCount_ * 2));
    const size_t count = std::min({end - claimed_, most, std::max<size_t>(1, share)});
    for (size_t k = 0; k < count; ++k)
        claimed.push_back(&slot(claimed_++));
    return claimed;
}

void RowReader::make(const std::vector<Slot *> &chunk)
{
    for (Slot *s : chunk) {
        try {
            s->row = makeRow_(s->path);
        } catch (...) {
            s->error = std::current_exception();
        }
    }
}

void RowReader::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        workQueued_.wait(lock, [this] { return stopping_ || claimed_ < front_ + slots_.size(); });
        --idleWorkers_;
        if (stopping_)
            return;
        const std::vector<Slot *> mine = claim(kMostPerClaim);
        lock.unlock();
        make(mine);
        lock.lock();
        for (Slot *s : mine)
            s->done = true;
        if (ownerWaiting_)
            rowMade_.notify_one();
    }
}

std::optional<PlaylistSong> RowReader::takeFront()
{
    Slot &first = slots_.front();
    if (first.error) {
        const std::exception_ptr error = first.error;
        slots_.pop_front();
        ++front_;
        std::rethrow_exception(error);
    }
    PlaylistSong row = std::move(first.row);
    slots_.pop_front();
    ++front_;
    return row;
}

std::optional<PlaylistSong> RowReader::tryNext()
{
    const std::lock_guard lock(mutex_);
    if (slots_.empty() || !slots_.front().done)
        return std::nullopt;
    return takeFront();
}

std::optional<PlaylistSong> RowReader::next()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (slots_.empty())
            return std::nullopt;
        if (slots_.front().done)
            return takeFront();
        if (claimed_ < front_ + slots_.size()) {
            // Rather than wait, make rows here too: the next one in order if nobody has it yet.
            const std::vector<Slot *> mine = claim(kMostPerClaim);
            lock.unlock();
            make(mine);
            lock.lock();
            for (Slot *s : mine)
                s->done = true;
            continue;
        }
        ownerWaiting_ = true;
        rowMade_.wait(lock, [this] { return slots_.front().done; });
        ownerWaiting_ = false;
    }
}

size_t RowReader::pending() const
{
    const std::lock_guard lock(mutex_);
    return slots_.size();
}
