#include "player/playlist/AddJob.h"

#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/playlist/FolderListing.h"
#include "player/playlist/PlaylistFormats.h"
#include "player/playlist/SelectionOrder.h"
#include "player/playlist/SongRow.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <exception>
#include <numeric>
#include <set>

namespace {

// Directory entries by name in the order the sorts use (the locale's, letter case ignored); names
// that differ only in case keep a fixed order among themselves.
QStringList sortedEntries(const QStringList &names)
{
    const std::vector<int> ranks = CaseInsensitiveRanks({names.begin(), names.end()});
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return ranks[size_t(a)] != ranks[size_t(b)] ? ranks[size_t(a)] < ranks[size_t(b)] : names[a] < names[b];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (qsizetype k : order)
        sorted.append(names[k]);
    return sorted;
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Rows are handed over in batches: a full one, or what has gathered after a short while, so the
// progress counts on steadily while the window's thread is woken a few dozen times a second at
// most, not once per file.
constexpr size_t kBatch = 512;
constexpr qint64 kBatchMs = 20;

} // namespace

AddJob::AddJob(std::vector<Item> items, int room, bool moreFormats, RowReader::MakeRow makeRow,
               std::function<void()> wake)
    : items_(std::move(items)), room_(std::max(0, room)), moreFormats_(moreFormats), wake_(std::move(wake)),
      reader_(std::make_unique<RowReader>(std::move(makeRow)))
{
    sinceDelivery_.start();
    worker_ = std::thread([this] { run(); });
}

AddJob::~AddJob()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (worker_.joinable())
        worker_.join();
}

bool AddJob::TakesSong(const QString &path, bool named, bool moreFormats, int &passedOver)
{
    const file_kinds::Kind kind = file_kinds::KindOf(path);  // None for every name holding a NUL
    if (!file_kinds::IsSong(kind))
        return false;
    if (!named && !file_kinds::Takes(kind, moreFormats)) {
        ++passedOver;
        return false;
    }
    return true;
}

common::Outcome<std::optional<QStringList>> AddJob::ReadEntries(const QString &path)
{
    if (common::holdsNul(path))
        return std::optional<QStringList>();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden())
        return std::optional<QStringList>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return common::Failure{QStringLiteral("Unable to open the playlist \"%1\": %2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return common::Failure{QStringLiteral("Unable to read the playlist \"%1\": %2").arg(path, file.errorString())};
    file.close();
    return std::optional<QStringList>(
        playlist_formats::ReadPlaylist(playlist_formats::FormatOf(path), bytes, info.absolutePath()));
}

// ---- the worker ----

namespace {

// Whether the path is longer than any the system opens (PATH_MAX bytes with the ending NUL).
bool tooLongForTheSystem(const QString &path)
{
    return QFile::encodeName(path).size() >= PATH_MAX;
}

} // namespace

void AddJob::run()
{
    try {
        for (const Item &item : items_) {
            if (common::holdsNul(item.path))
                continue;
            switch (item.kind) {
            case Kind::Folder: walkFolder(item.path); break;
            case Kind::Playlist: readPlaylist(item.path); break;
            case Kind::Dropped:
                if (file_kinds::IsStreamUrl(item.path))
                    addSong(item.path, item.named); // a station: nothing on the disk to look at
                else if (QFileInfo(item.path).isDir())
                    walkFolder(item.path);
                else if (file_kinds::IsPlaylistName(item.path))
                    readPlaylist(item.path);
                else
                    addSong(item.path, item.named);
                break;
            }
            if (!keepGoing())
                break;
        }
        passRows(true);
    } catch (const std::exception &e) {
        // A row that could not be made ends the job where it is, the rows before it kept; its
        // message is told with the rest, at the end.
        note([&] { outcome_.failures << QString::fromUtf8(e.what()); });
    }
    deliver(std::exchange(gathered_, {}), true);
    // The reader's threads end here, beside the owner's: one may still wait for a slow disk.
    reader_.reset();
    idle_ = true;
}

void AddJob::note(const std::function<void()> &change)
{
    const std::lock_guard lock(mutex_);
    change();
}

bool AddJob::keepGoing()
{
    passRows(false);
    return !stop_ && !outcome_.full;
}

bool AddJob::admits(const QString &path, int pending, bool named)
{
    int passedOver = 0;
    const bool song = TakesSong(path, named, moreFormats_, passedOver);
    if (passedOver > 0)
        note([&] { leftOut_.push_back(LeftOut{queued_, 0, passedOver}); });
    if (!song)
        return false;
    if (queued_ + pending >= room_) {
        note([&] { outcome_.full = true; });
        return false;
    }
    return true;
}

void AddJob::addSong(const QString &path, bool named)
{
    if (!admits(path, 0, named))
        return;
    reader_->add(path);
    ++queued_;
}

void AddJob::readPlaylist(const QString &path)
{
    const common::Outcome<std::optional<QStringList>> read = ReadEntries(path);
    if (!read) {
        // Told at the end; the rest of a drop still goes in.
        note([&] { outcome_.failures << read.message(); });
        return;
    }
    const std::optional<QStringList> &entries = *read;
    if (!entries)
        return;
    note([&] { outcome_.playlistRead = true; });
    // Every accepted entry becomes a row, so the songs to read are known before any is read: they go
    // to the reader in one go, and its threads start on all of them at once.
    QStringList songs;
    for (const QString &entry : *entries) {
        if (admits(entry, int(songs.size()), false))
            songs.append(entry);
        else if (outcome_.full)
            break;
    }
    reader_->add(songs);
    queued_ += int(songs.size());
}

void AddJob::walkFolder(const QString &path)
{
    // An explicit stack instead of recursion, so that a deep tree cannot exhaust the call stack; and
    // every real folder (told by its device and inode) is walked once at most, so a symbolic link
    // that loops back ends the descent.
    struct Frame
    {
        QString folder;
        QStringList subfolders;
        QStringList files;
        qsizetype next = 0;
    };
    std::set<std::pair<dev_t, ino_t>> walked;
    std::vector<Frame> stack;
    const auto enter = [&](QString folder) {
        if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        // Deeper than the system lets a path go, a folder can be neither opened nor played from:
        // it is left out, and the walk's notice counts it.
        if (tooLongForTheSystem(folder)) {
            note([&] { leftOut_.push_back(LeftOut{queued_, 0, 0, 1}); });
            return;
        }
        // A folder that cannot be read lists nothing and so adds nothing.
        FolderListing listing = ListFolder(folder);
        if (!listing.opened || !walked.insert({listing.device, listing.inode}).second)
            return;
        if (listing.undecodable > 0)
            note([&] { leftOut_.push_back(LeftOut{queued_, listing.undecodable, 0}); });
        stack.push_back(Frame{std::move(folder), sortedEntries(listing.folders), sortedEntries(listing.files), 0});
    };

    enter(path);
    while (!stack.empty() && keepGoing()) {
        Frame &top = stack.back();
        if (top.next < top.subfolders.size()) {
            const QString sub = joinPath(top.folder, top.subfolders[top.next++]);
            enter(sub);  // may grow the stack: top is not used after this
            continue;
        }
        const QString folder = std::move(top.folder);
        const QStringList files = std::move(top.files);
        stack.pop_back();
        for (const QString &name : files) {
            if (SongTypeOf(name) == SongType::None)
                continue;
            const QString song = joinPath(folder, name);
            if (tooLongForTheSystem(song))
                note([&] { leftOut_.push_back(LeftOut{queued_, 0, 0, 1}); });
            else
                addSong(song, false);
            if (!keepGoing())
                return;
        }
    }
}

void AddJob::passRows(bool all)
{
    while (!stop_) {
        std::optional<PlaylistSong> row = all ? reader_->next() : reader_->tryNext();
        if (!row)
            break;
        gathered_.push_back(std::move(*row));
        if (gathered_.size() >= kBatch || sinceDelivery_.elapsed() >= kBatchMs)
            deliver(std::exchange(gathered_, {}), false);
    }
    if (!gathered_.empty() && (all || sinceDelivery_.elapsed() >= kBatchMs))
        deliver(std::exchange(gathered_, {}), false);
}

void AddJob::deliver(std::vector<PlaylistSong> rows, bool last)
{
    sinceDelivery_.restart();
    const std::lock_guard lock(mutex_);
    if (inbox_.empty())
        inbox_ = std::move(rows);
    else
        std::move(rows.begin(), rows.end(), std::back_inserter(inbox_));
    lastDelivered_ = lastDelivered_ || last;
    const bool tell = !told_ && (!inbox_.empty() || lastDelivered_);
    told_ = told_ || tell;
    // Under the lock, and never once stopped: after end() the owner may be gone.
    if (tell && wake_ && !stop_)
        wake_();
}

// ---- the owner ----

std::vector<PlaylistSong> AddJob::take()
{
    const std::lock_guard lock(mutex_);
    told_ = false;
    allTaken_ = lastDelivered_;
    return std::exchange(inbox_, {});
}

bool AddJob::finished() const
{
    const std::lock_guard lock(mutex_);
    return allTaken_ && inbox_.empty();
}

AddJob::Result AddJob::end(size_t kept)
{
    // No join: the worker may wait for a tag read on a slow disk. What it learnt is read under the
    // lock; it stops at its next look.
    const std::lock_guard lock(mutex_);
    stop_ = true;
    Result outcome = outcome_;
    for (const LeftOut &left : leftOut_) {
        if (size_t(left.before) <= kept) {
            outcome.undecodable += left.undecodable;
            outcome.passedOver += left.passedOver;
            outcome.tooLong += left.tooLong;
        }
    }
    return outcome;
}
