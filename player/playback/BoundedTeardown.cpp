#include "player/playback/BoundedTeardown.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gstsupport {

namespace {

// Where a thread must not be stopped: the code of the libraries whose locks the whole program
// shares (the allocator's, the loader's, GLib's type system, GStreamer's registry, Qt's event
// queues, the player's own). An element's code, or code in no library (compiled at run time),
// holds only its own pipeline's locks.
const char *const kSharedLibraries[] = {
    "/libc.so", "/ld-linux", "libglib-2.0", "libgobject-2.0", "libgio-2.0", "libgmodule-2.0",
    "libgthread-2.0", "libgstreamer-1.0", "libstdc++", "libgcc_s", "libQt6", "libquenlo", "libpulse",
    "libasound", "libfluidsynth", "libdbus", "libsystemd", "libasan", "liblsan", "libubsan", "libtsan",
};

struct CodeRange
{
    std::uintptr_t begin, end;
};

// The shared code as the libraries loaded at the last look put it. A look is taken before each
// abandoned pipeline's threads are stopped, since libraries come later (a sound server's client, the
// synthesizer for MIDI); it is published whole, and the handler reads whichever list is current.
// Lists replaced are kept (a handler may still be reading one): a few kilobytes per abandoned
// pipeline, which is rare.
std::atomic<const std::vector<CodeRange> *> g_sharedCode{nullptr};
std::mutex g_lookMutex;
std::once_flag g_handlerReady;

// The threads put to sleep, as the handler writes them (no lock may be taken there).
std::array<std::atomic<pid_t>, 256> g_asleep{};
std::atomic<int> g_asleepCount{0};

int stopSignal()
{
    return SIGRTMIN + 5;
}

int collectSharedCode(dl_phdr_info *info, std::size_t, void *data)
{
    auto &ranges = *static_cast<std::vector<CodeRange> *>(data);
    const char *name = info->dlpi_name ? info->dlpi_name : "";
    const bool shared = std::any_of(std::begin(kSharedLibraries), std::end(kSharedLibraries),
                                    [&](const char *library) { return std::strstr(name, library); });
    if (!shared)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X))
            ranges.push_back({info->dlpi_addr + segment.p_vaddr, info->dlpi_addr + segment.p_vaddr + segment.p_memsz});
    }
    return 0;
}

std::uintptr_t interruptedAt(void *context)
{
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return std::uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0; // unknown: never stopped
#endif
}

// Async-signal-safe: reads the current list only.
bool insideSharedCode(std::uintptr_t at)
{
    const std::vector<CodeRange> *ranges = g_sharedCode.load();
    if (!ranges)
        return true; // nothing known yet: nowhere is safe
    for (const CodeRange &range : *ranges)
        if (at >= range.begin && at < range.end)
            return true;
    return false;
}

// The whole of the stopper's judgement: nowhere unknown, nowhere in shared code.
bool mayStopAt(std::uintptr_t at)
{
    return at != 0 && !insideSharedCode(at);
}

void sleepForGood(int, siginfo_t *, void *context)
{
    if (!mayStopAt(interruptedAt(context)))
        return; // the stopper tries again
    const int slot = g_asleepCount.fetch_add(1);
    if (slot < int(g_asleep.size()))
        g_asleep[std::size_t(slot)] = pid_t(syscall(SYS_gettid));
    for (;;)
        pause();
}

void prepareStopper()
{
    {
        // Every list made is kept here for good, never destroyed (not even at exit).
        static auto *const looks = new std::vector<std::unique_ptr<const std::vector<CodeRange>>>;
        const std::lock_guard lock(g_lookMutex);
        auto ranges = std::make_unique<std::vector<CodeRange>>();
        dl_iterate_phdr(collectSharedCode, ranges.get());
        g_sharedCode.store(ranges.get()); // the list before stays, for a handler reading it
        looks->push_back(std::move(ranges));
    }
    std::call_once(g_handlerReady, [] {
        struct sigaction action = {};
        action.sa_sigaction = sleepForGood;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(stopSignal(), &action, nullptr);
    });
}

// What /proc tells of one thread: whether it is running (or ready to) rather than waiting, and the
// processor time it has used so far, in clock ticks (-1 when it could not be read).
struct ThreadLook
{
    bool running = false;
    long long ticks = -1;
};

ThreadLook lookAt(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(thread));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return {};
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char *end = read ? std::strrchr(line, ')') : nullptr;
    if (!end || end[1] != ' ')
        return {};
    ThreadLook look;
    look.running = end[2] == 'R';
    // After the name: state, then utime and stime as the 12th and 13th fields.
    unsigned long long user = 0, system = 0;
    if (std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) == 2)
        look.ticks = (long long)(user + system);
    return look;
}

bool isAsleep(pid_t thread)
{
    const int count = std::min(g_asleepCount.load(), int(g_asleep.size()));
    for (int i = 0; i < count; ++i)
        if (g_asleep[std::size_t(i)].load() == thread)
            return true;
    return false;
}

struct Change
{
    GstElement *element;  // the change's own reference
    GstState state;
    bool done = false;
    bool abandoned = false;
};

// The workers and their queue. It is never destroyed: a worker held for ever by a pipeline that
// never stops must not be waited for when the program ends.
class TeardownPool
{
public:
    static TeardownPool &instance()
    {
        static TeardownPool *const pool = new TeardownPool;
        return *pool;
    }

    bool run(GstElement *element, GstState state, std::chrono::milliseconds timeout)
    {
        auto change = std::make_shared<Change>(Change{GST_ELEMENT(gst_object_ref(element)), state});
        std::unique_lock lock(mutex_);
        queue_.push_back(change);
        if (free_ == 0 && workers_ < kMaxTeardownWorkers) {
            ++workers_;
            ++free_;  // counted free from the start, so that one worker serves the change
            std::thread([this] { work(); }).detach();
        }
        wake_.notify_one();
        if (finished_.wait_for(lock, timeout, [&] { return change->done; }))
            return true;
        change->abandoned = true;
        ++abandoned_;
        return false;
    }

    int abandoned()
    {
        const std::lock_guard lock(mutex_);
        return abandoned_;
    }

    int workers()
    {
        const std::lock_guard lock(mutex_);
        return workers_;
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            const std::shared_ptr<Change> change = queue_.front();
            queue_.pop_front();
            --free_;
            lock.unlock();
            gst_element_set_state(change->element, change->state);
            gst_object_unref(change->element);
            lock.lock();
            change->done = true;
            if (change->abandoned)
                --abandoned_;
            ++free_;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;      // a change is queued
    std::condition_variable finished_;  // a change has finished
    std::deque<std::shared_ptr<Change>> queue_;
    int workers_ = 0;
    int free_ = 0;  // workers not running a change
    int abandoned_ = 0;
};

} // namespace

void StreamingThreads::note(GstMessage *message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS)
        return;
    GstStreamStatusType type;
    GstElement *owner = nullptr;
    gst_message_parse_stream_status(message, &type, &owner);
    // Posted by the thread itself as it enters its loop and as it leaves it for good.
    const pid_t thread = pid_t(syscall(SYS_gettid));
    const std::lock_guard lock(mutex_);
    if (type == GST_STREAM_STATUS_TYPE_ENTER)
        running_.insert(thread);
    else if (type == GST_STREAM_STATUS_TYPE_LEAVE)
        running_.erase(thread);
}

void StreamingThreads::stop()
{
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    prepareStopper();
    std::thread([self = shared_from_this()] { self->stopAll(); }).detach();
}

int StreamingThreads::stopped() const
{
    const std::lock_guard lock(mutex_);
    return int(stopped_.size());
}

void StreamingThreads::stopAll()
{
    // A thread is signalled while the lock is held: one that is leaving must take the lock first, so
    // its number cannot pass to another thread in between. It stops only when caught outside shared
    // code, so it is asked again (often at first, then now and then) until it has stopped or left.
    //
    // Only a thread that goes on using the processor is stopped: one that was waiting (on a lock, a
    // device) and is let go runs on to finish its work and leave, and the pipeline can then be
    // freed. Caught on its way out, it would be asleep for good and its pipeline leaked. A thread
    // counts as spinning once it has used this much processor time since the pipeline was given up;
    // one finishing its work uses far less, however busy the machine.
    const long long spinning = std::max(1L, sysconf(_SC_CLK_TCK) / 2);
    std::map<pid_t, long long> ticksAtFirstLook;
    for (int round = 0;; ++round) {
        {
            const std::lock_guard lock(mutex_);
            for (auto it = running_.begin(); it != running_.end();) {
                if (isAsleep(*it)) {
                    stopped_.insert(*it);
                    it = running_.erase(it);
                    continue;
                }
                const ThreadLook look = lookAt(*it);
                const auto first = ticksAtFirstLook.emplace(*it, look.ticks).first;
                if (first->second < 0)
                    first->second = look.ticks;
                if (look.running && first->second >= 0 && look.ticks - first->second >= spinning)
                    syscall(SYS_tgkill, getpid(), *it, stopSignal());
                ++it;
            }
            if (running_.empty())
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round < 1000 ? 2 : 100));
    }
}

bool mayStopThreadAt(std::uintptr_t address)
{
    prepareStopper();
    return mayStopAt(address);
}

bool setStateBounded(GstElement *element, GstState state, std::chrono::milliseconds timeout,
                     const std::shared_ptr<StreamingThreads> &threads)
{
    if (TeardownPool::instance().run(element, state, timeout))
        return true;
    if (threads)
        threads->stop();
    return false;
}

int abandonedStateChanges()
{
    return TeardownPool::instance().abandoned();
}

int teardownWorkers()
{
    return TeardownPool::instance().workers();
}

} // namespace gstsupport
