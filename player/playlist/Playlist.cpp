#include "player/playlist/Playlist.h"

#include "player/common/FileKinds.h"
#include "player/common/LocalPath.h"
#include "player/common/TextBound.h"
#include "player/playlist/RandomIndex.h"
#include "player/playlist/RowReader.h"
#include "player/playlist/SelectionOrder.h"
#include "player/playlist/SongRow.h"
#include "player/tags/SongLength.h"


#include <algorithm>
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <utility>

const QString Playlist::kOpenFilter = file_kinds::OpenFilter();
const QString Playlist::kSaveFilter = file_kinds::SaveFilter();
const QString Playlist::kFullMessage = QStringLiteral(
    "The playlist is full: it holds at most %1 songs, so the rest were not added.")
                                           .arg(PlaylistModel::kMaxSongs);

// One add that runs: its job, the rows taken from it so far (they join the model when it ends) and
// its progress, which hears of every row as it arrives, so a Cancel keeps exactly the rows taken up
// to then: the songs found before it, in walk order.
struct Playlist::Walk
{
    std::unique_ptr<AddJob> job;
    std::unique_ptr<PlaylistProgress> progress;
    std::vector<PlaylistSong> songs;
    Then then;
    // Its rows are in and its notices and `then` run: it still counts as running meanwhile, so
    // an add asked for by them waits for this one's end.
    bool ending = false;
};

namespace {

// How often the progress is visited while no row comes (its box and its Cancel).
constexpr int kProgressVisitMs = 50;

} // namespace

Playlist::Playlist(PlaylistHost &host) : host_(host)
{
    order_.follow(model_);
    model_.showMarkOf(order_);
    progressTimer_.setInterval(kProgressVisitMs);
    QObject::connect(&progressTimer_, &QTimer::timeout, &inbox_, [this] { fromEventLoop([this] { visitProgress(); }); });
    // While lengths are wanted, those of the rows that come are looked for too.
    QObject::connect(&model_, &QAbstractItemModel::rowsInserted, &inbox_, [this] { scanLengths(); });
    QObject::connect(&model_, &QAbstractItemModel::modelReset, &inbox_, [this] { scanLengths(); });
}

// The texts of every row read again on a thread of its own (which hands the reads to a RowReader's
// workers); it knocks on the inbox when it is through, or stops early when the playlist goes.
struct Playlist::Reread
{
    Reread(QStringList paths, RowReader::MakeRow makeRow, QObject &inbox, std::function<void()> done)
        : thread([this, paths = std::move(paths), makeRow = std::move(makeRow), &inbox, done = std::move(done)] {
              RowReader reader(makeRow);
              reader.add(paths);
              rows.reserve(size_t(paths.size()));
              while (!stop) {
                  try {
                      std::optional<PlaylistSong> row = reader.next();
                      if (!row)
                          break;
                      rows.push_back(std::move(*row));
                  } catch (...) {
                      // A file that cannot be read now keeps the texts its row has.
                  }
              }
              QMetaObject::invokeMethod(&inbox, done, Qt::QueuedConnection);
          })
    {
    }
    ~Reread()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> stop{false};
    std::vector<PlaylistSong> rows;  // written by the thread alone until it knocks
    std::thread thread;              // last: it starts once the rest is made
};

// Stops a reread and a walk that still run (their rows are dropped) before the inbox goes.
Playlist::~Playlist() = default;

template <typename Step>
void Playlist::fromEventLoop(Step step) noexcept
{
    // A walk's rows and its end come from the event loop, where nothing may escape; what would
    // have reached the caller of a command on one thread is told the same way.
    try {
        step();
    } catch (const std::exception &e) {
        host_.showMessage(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------------------------
// Adding

RowReader::MakeRow Playlist::rowMaker() const
{
    // The option as it is now: a change while the readers run reaches the next operation.
    return [prefer = preferId3v2_, hurry = hurry_](const QString &path) {
        return hurry->load() ? NamedSong(path) : MakeSong(path, prefer);
    };
}

void Playlist::tellLeftOut(bool full, int undecodable, int passedOver, int tooLong)
{
    // One box says everything the operation left out. The list is told full only when it really
    // is: a Cancel may have ended the rows before that.
    QStringList notices;
    if (full && model_.Count() >= PlaylistModel::kMaxSongs)
        notices << kFullMessage;
    if (undecodable > 0)
        notices << SkippedNamesMessage(undecodable);
    if (passedOver > 0)
        notices << PassedOverMessage(passedOver);
    if (tooLong > 0)
        notices << TooLongMessage(tooLong);
    if (!notices.isEmpty())
        host_.showMessage(notices.join(QStringLiteral("\n\n")));
}
QString Playlist::SkippedNamesMessage(int count)
{
    return count == 1 ? QStringLiteral("1 song or folder was skipped: its name is not valid UTF-8 text, so the "
                                       "player cannot name it.")
                      : QStringLiteral("%1 songs or folders were skipped: their names are not valid UTF-8 text, "
                                       "so the player cannot name them.")
                            .arg(count);
}

QString Playlist::TooLongMessage(int count)
{
    return count == 1 ? QStringLiteral("1 song or folder was left out: its path is longer than the system allows.")
                      : QStringLiteral("%1 songs or folders were left out: their paths are longer than the system "
                                       "allows.")
                            .arg(count);
}

QString Playlist::PassedOverMessage(int count)
{
    const QString what = count == 1 ? QStringLiteral("1 FLAC, Ogg, Opus or M4A file was passed over")
                                    : QStringLiteral("%1 FLAC, Ogg, Opus or M4A files were passed over").arg(count);
    return what
           + QStringLiteral(". To add such files, tick \"Play FLAC, Ogg, Opus and M4A files\" in Player Options "
                            "(Preferences, Options in the window's menu).");
}

bool Playlist::AddSong(const QString &path)
{
    int passedOver = 0;
    if (!AddJob::TakesSong(path, false, moreFormats_, passedOver)) {
        tellLeftOut(false, 0, passedOver);
        return false;
    }
    if (model_.Count() >= PlaylistModel::kMaxSongs) {
        tellLeftOut(true, 0, 0);
        return false;
    }
    std::vector<PlaylistSong> row;
    row.push_back(MakeSong(path, preferId3v2_));
    model_.Append(std::move(row));
    return true;
}

void Playlist::AddFolder(const QString &path, Then then)
{
    startWalk({AddJob::Item{AddJob::Kind::Folder, path}}, QStringLiteral("Adding songs..."), std::move(then));
}

void Playlist::OpenPlaylist(const QString &path, Then then)
{
    startWalk({AddJob::Item{AddJob::Kind::Playlist, path}}, QStringLiteral("Loading the playlist..."),
              std::move(then));
}

void Playlist::DropFiles(const QStringList &paths, Then then)
{
    std::vector<AddJob::Item> items;
    for (const QString &path : paths)
        items.push_back(AddJob::Item{AddJob::Kind::Dropped, path});
    startWalk(std::move(items), QStringLiteral("Adding songs..."), std::move(then));
}

void Playlist::NamedPaths(const QStringList &paths, Then then)
{
    std::vector<AddJob::Item> items;
    for (const QString &path : paths)
        items.push_back(AddJob::Item{AddJob::Kind::Dropped, path, true});
    startWalk(std::move(items), QStringLiteral("Adding songs..."), std::move(then));
}

bool Playlist::Gathering() const
{
    return walk_ != nullptr && !walk_->ending;
}

void Playlist::startWalk(std::vector<AddJob::Item> items, const QString &label, Then then)
{
    WalkRequest request{std::move(items), label, std::move(then)};
    if (Walking()) {
        // After those asked for before, so each add finds the list as the one before left it.
        waiting_.push_back(std::move(request));
        return;
    }
    beginWalk(std::move(request));
}

void Playlist::beginWalk(WalkRequest request)
{
    auto walk = std::make_unique<Walk>();
    walk->then = std::move(request.then);
    walk->progress = host_.StartProgress(request.label);
    // The worker only knocks; the rows are taken on this thread, from its event loop.
    walk->job = std::make_unique<AddJob>(std::move(request.items), PlaylistModel::kMaxSongs - model_.Count(),
                                         moreFormats_, rowMaker(), [inbox = &inbox_, this] {
                                             QMetaObject::invokeMethod(
                                                 inbox, [this] { fromEventLoop([this] { takeRows(); }); },
                                                 Qt::QueuedConnection);
                                         });
    walk_ = std::move(walk);
    progressTimer_.start();
}

void Playlist::nextWalk()
{
    if (!waiting_.empty()) {
        WalkRequest next = std::move(waiting_.front());
        waiting_.pop_front();
        beginWalk(std::move(next));
    } else {
        if (rereadAgain_ && !reread_) {
            rereadAgain_ = false;
            startReread();
        }
        if (walksEnded_)
            walksEnded_();
    }
}

void Playlist::RereadTexts()
{
    if (Walking() || reread_) {
        rereadAgain_ = true;
        return;
    }
    startReread();
}

void Playlist::startReread()
{
    if (model_.Count() == 0)
        return;
    reread_ = std::make_unique<Reread>(model_.Filenames(), rowMaker(), inbox_,
                                       [this] { fromEventLoop([this] { endReread(); }); });
}

void Playlist::setLengthsWanted(bool wanted)
{
    if (!wanted) {
        lengths_.reset();
        return;
    }
    if (lengths_)
        return;
    lengths_ = std::make_unique<LengthScan>(SongLengthMs, [inbox = &inbox_, this] {
        QMetaObject::invokeMethod(
            inbox, [this] { fromEventLoop([this] { if (lengths_) model_.setScannedLengths(lengths_->take()); }); },
            Qt::QueuedConnection);
    });
    scanLengths();
}

void Playlist::scanLengths()
{
    if (!lengths_)
        return;
    QStringList paths;
    for (int n = 1; n <= model_.Count(); ++n)
        if (!model_.LengthLooked(model_.Path(n)))
            paths.append(model_.Path(n));
    lengths_->add(paths);
}

void Playlist::endReread()
{
    if (!reread_)
        return;
    const std::unique_ptr<Reread> done = std::move(reread_);
    done->thread.join(); // it has knocked: only its end is left
    model_.UpdateTexts(done->rows);
    if (rereadAgain_ && !Walking()) {
        rereadAgain_ = false;
        startReread();
    }
}

void Playlist::takeRows()
{
    if (!walk_ || walk_->ending)
        return;  // a knock of a walk that has ended
    Walk &walk = *walk_;
    std::vector<PlaylistSong> rows = walk.job->take();
    const bool last = walk.job->finished();
    for (PlaylistSong &row : rows) {
        walk.songs.push_back(std::move(row));
        if (walk.progress && !walk.progress->KeepGoing(int(walk.songs.size()))) {
            endWalk();
            return;
        }
    }
    if (last)
        endWalk();
}

void Playlist::visitProgress()
{
    if (walk_ && !walk_->ending && walk_->progress && !walk_->progress->KeepGoing(int(walk_->songs.size())))
        endWalk();
}

void Playlist::endWalk()
{
    progressTimer_.stop();
    Walk &walk = *walk_;
    walk.ending = true;
    const AddJob::Result outcome = walk.job->end(walk.songs.size());
    retired_.push_back(std::move(walk.job));
    std::erase_if(retired_, [](const std::unique_ptr<AddJob> &job) { return job->idle(); });
    walk.progress.reset();
    // Whatever the notices and the continuation do, the walk is over after them and the next may
    // start.
    struct Over
    {
        Playlist &playlist;
        ~Over()
        {
            playlist.walk_.reset();
            playlist.nextWalk();
        }
    } over{*this};
    // Something added meanwhile (a song from the open dialog) may have taken some of the room.
    const size_t room = size_t(std::max(0, PlaylistModel::kMaxSongs - model_.Count()));
    bool full = outcome.full;
    if (walk.songs.size() > room) {
        walk.songs.resize(room);
        full = true;
    }
    model_.Append(std::move(walk.songs));
    tellLeftOut(full, outcome.undecodable, outcome.passedOver, outcome.tooLong);
    if (outcome.playlistRead && model_.Count() >= 1)
        host_.ShowCurrentSong(1);
    if (!outcome.failures.isEmpty())
        host_.showMessage(outcome.failures.join(QLatin1Char('\n')));
    if (walk.then)
        walk.then();
}

QString Playlist::UpOneDir(const QString &sPathName)
{
    const qsizetype a = sPathName.lastIndexOf(QLatin1Char('/'));
    if (a < 0)
        return sPathName;  // nothing above a bare name that we know of
    const QString r = sPathName.left(a);
    return r.isEmpty() ? QStringLiteral("/") : r;
}

// ---------------------------------------------------------------------------------------------
// Reorders

std::vector<QString> Playlist::column(int which) const
{
    std::vector<QString> texts;
    texts.reserve(size_t(model_.Count()));
    for (int n = 1; n <= model_.Count(); ++n)
        texts.push_back(which == PlaylistModel::TitleColumn ? model_.Title(n) : model_.Artist(n));
    return texts;
}

void Playlist::SortByTitle()
{
    model_.Permute(SelectionOrder(CaseInsensitiveRanks(column(PlaylistModel::TitleColumn))));
    // The songs moved under the rows' positions: what follows the current song is chosen again.
    order_.rowsMoved();
}

void Playlist::SortByArtist()
{
    model_.Permute(SelectionOrder(
        CaseInsensitiveRanks(column(PlaylistModel::ArtistColumn), column(PlaylistModel::TitleColumn))));
    order_.rowsMoved();
}

void Playlist::SortByFilename()
{
    const QStringList paths = model_.Filenames();
    rebuild(paths, [&] { return SelectionOrder(CaseInsensitiveRanks({paths.begin(), paths.end()})); });
}

void Playlist::Randomize()
{
    // Each position swaps with one drawn from the whole list; the generator is not reseeded, so the
    // order follows from the generator's state alone.
    const QStringList paths = model_.Filenames();
    rebuild(paths, [&] {
        std::vector<int> order(size_t(paths.size()));
        std::iota(order.begin(), order.end(), 0);
        const int n = int(order.size());
        for (int i = 0; i < n; ++i) {
            const int a = RandomIndex(int16_t(n - 1));
            std::swap(order[size_t(a)], order[size_t(i)]);
        }
        return order;
    });
}

void Playlist::ReverseOrder()
{
    const QStringList paths = model_.Filenames();
    rebuild(paths, [&] {
        std::vector<int> order(size_t(paths.size()));
        std::iota(order.rbegin(), order.rend(), 0);
        return order;
    });
}

void Playlist::rebuild(const QStringList &paths, const std::function<std::vector<int>()> &arrange)
{
    // Every path was accepted when it was added, so every one comes back as a row; titles and
    // artists are read afresh (a tag edited meanwhile shows its new text). A row depends on its path
    // alone, so the reads start before the new order is worked out and run beside it; the rows then
    // take their new places.
    RowReader reader(rowMaker());
    reader.add(paths);
    const std::vector<int> order = arrange();  // position i gets the song that stood at order[i]
    std::vector<PlaylistSong> read;
    read.reserve(size_t(paths.size()));
    while (std::optional<PlaylistSong> song = reader.next())
        read.push_back(std::move(*song));
    std::vector<PlaylistSong> songs;
    songs.reserve(read.size());
    for (int from : order)
        songs.push_back(std::move(read[size_t(from)]));
    model_.ReplaceAll(std::move(songs));
}

// ---------------------------------------------------------------------------------------------
// Removing

void Playlist::DeleteSong(int n)
{
    if (n < 1 || n > model_.Count())
        return;
    if (host_.confirmDelete()) {
        const QString text = QStringLiteral("Are you sure you want to remove this song from your playlist?\r\n"
                                            "The song will still be on your computer at:\r\n")
                             + model_.Path(n);
        if (!host_.AskYesNo(QStringLiteral("Are you sure?"), text))
            return;
    }
    model_.RemoveSong(n);
}

void Playlist::DeleteSongs(std::vector<int> ns)
{
    std::erase_if(ns, [this](int n) { return n < 1 || n > model_.Count(); });
    std::sort(ns.begin(), ns.end());
    ns.erase(std::unique(ns.begin(), ns.end()), ns.end());
    if (ns.size() <= 1) {
        if (!ns.empty())
            DeleteSong(ns.front());
        return;
    }
    if (host_.confirmDelete()) {
        const QString text = QStringLiteral("Are you sure you want to remove these %1 songs from your playlist?\r\n"
                                            "The songs will still be on your computer.")
                                 .arg(ns.size());
        if (!host_.AskYesNo(QStringLiteral("Are you sure?"), text))
            return;
    }
    model_.RemoveSongs(std::move(ns));
}

void Playlist::Clear()
{
    model_.Clear();
}

// ---------------------------------------------------------------------------------------------
// Commands

void Playlist::OpenCommand(Then then)
{
    // What the dialog gives goes in as a drop of the same names would: songs added (a refused type
    // without a word), playlists loaded, folders walked.
    const QStringList names = host_.OpenFileNames(file_kinds::OpenFilter(moreFormats_));
    if (!names.isEmpty())
        DropFiles(names, std::move(then));
    else if (then)
        then();
}

common::Outcome<QString> Playlist::StationAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const common::LocalPath read = common::ReadLocalPath(trimmed, {}, {.plainPaths = false, .fileUris = false, .streams = true});
    if (!read.ok() || !file_kinds::IsStreamUrl(read.path))
        return common::Failure{QStringLiteral("\"%1\" is not a station's address. An internet radio station is opened by "
                                              "its http:// or https:// address.")
                                   .arg(common::boundedText(trimmed))};
    return read.path;
}

void Playlist::SaveCommand()
{
    const QString name = host_.SaveFileName(kSaveFilter);
    if (name.isEmpty())
        return;
    if (const common::Outcome<> saved = SavePlaylist(name); !saved)
        host_.showMessage(saved.message());
}
