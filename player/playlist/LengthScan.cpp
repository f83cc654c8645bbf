#include "player/playlist/LengthScan.h"

namespace {

constexpr std::size_t kMostPerKnock = 512;
constexpr std::chrono::milliseconds kKnockEvery{40};

} // namespace

LengthScan::LengthScan(Measure measure, std::function<void()> knock)
    : measure_(std::move(measure)), knock_(std::move(knock)), thread_([this] { work(); })
{
}

LengthScan::~LengthScan()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

void LengthScan::add(const QStringList &paths)
{
    bool any = false;
    {
        const std::lock_guard lock(mutex_);
        for (const QString &path : paths) {
            if (given_.contains(path))
                continue;
            given_.insert(path);
            queue_.push_back(path);
            any = true;
        }
    }
    if (any)
        queued_.notify_one();
}

std::vector<std::pair<QString, qint64>> LengthScan::take()
{
    const std::lock_guard lock(mutex_);
    knocked_ = false;
    return std::exchange(measured_, {});
}

void LengthScan::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        const QString path = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const std::optional<qint64> ms = measure_(path);
        lock.lock();
        measured_.emplace_back(path, ms.value_or(-1));
        // The owner takes what gathered in one go, woken when the queue is through or some have
        // gathered: a few dozen times a second at most rather than once per file (each take walks
        // the whole list once).
        const auto now = std::chrono::steady_clock::now();
        if (!knocked_ && (queue_.empty() || measured_.size() >= kMostPerKnock || now - lastKnock_ >= kKnockEvery)) {
            knocked_ = true;
            lastKnock_ = now;
            lock.unlock();
            knock_();
            lock.lock();
        }
    }
}
