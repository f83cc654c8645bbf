#include "player/playlist/Playlist.h"

#include "player/common/AtomicWrite.h"
#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/playlist/FolderListing.h"
#include "player/playlist/PlaylistFormats.h"
#include "player/playlist/RandomIndex.h"
#include "player/playlist/RowReader.h"
#include "player/playlist/SelectionOrder.h"
#include "player/playlist/SongRow.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <numeric>
#include <set>
#include <unistd.h>
#include <utility>

const QString Playlist::kOpenFilter = file_kinds::OpenFilter();
const QString Playlist::kSaveFilter = file_kinds::SaveFilter();
const QString Playlist::kFullMessage = QStringLiteral(
    "The playlist is full: it holds at most %1 songs, so the rest were not added.")
                                           .arg(PlaylistModel::kMaxSongs);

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

} // namespace

// The songs one operation adds, appended to the model in one go when it ends. Their rows are made
// by a RowReader, in parallel, and come back here in the order the paths were found; the progress
// hears of every row as it arrives, so a Cancel keeps exactly the rows taken up to then.
struct Playlist::Batch
{
    explicit Batch(RowReader::MakeRow makeRow) : reader(std::move(makeRow)) {}

    RowReader reader;
    std::vector<PlaylistSong> songs;
    std::unique_ptr<PlaylistProgress> progress;
    int queued = 0;  // paths handed to the reader, rows taken included
    bool full = false;
    bool stopped = false;
    int undecodable = 0;  // names a folder walk had to leave out
    // FLAC, Ogg, Opus and M4A files passed over while the option is off; mutable, as admits() is a
    // question that also counts what it turned away.
    mutable int passedOver = 0;

    // Takes the rows made so far (all of them when waitForAll), telling the progress of each.
    void collect(bool waitForAll)
    {
        while (!stopped) {
            std::optional<PlaylistSong> row = waitForAll ? reader.next() : reader.tryNext();
            if (!row)
                return;
            songs.push_back(std::move(*row));
            if (progress && !progress->KeepGoing(int(songs.size())))
                stopped = true;
        }
    }

    // False once the walk or load should end: the playlist filled up or the user cancelled.
    bool keepGoing()
    {
        const size_t before = songs.size();
        collect(false);
        // The progress is visited also while no row arrives (a long listing), so Cancel still works.
        if (!stopped && songs.size() == before && progress && !progress->KeepGoing(int(songs.size())))
            stopped = true;
        return !stopped && !full;
    }
};

Playlist::Playlist(PlaylistHost &host) : host_(host) {}

Playlist::~Playlist() = default;

// ---------------------------------------------------------------------------------------------
// Adding

RowReader::MakeRow Playlist::rowMaker() const
{
    // The option as it is now: a change while the readers run reaches the next operation.
    return [prefer = preferId3v2_](const QString &path) { return MakeSong(path, prefer); };
}

bool Playlist::admits(Batch &batch, const QString &path, int pending, bool named) const
{
    const file_kinds::Kind kind = file_kinds::KindOf(path);  // None for every name holding a NUL
    if (!file_kinds::IsSong(kind))
        return false;
    if (!named && !file_kinds::Takes(kind, moreFormats_)) {
        ++batch.passedOver;
        return false;
    }
    if (model_.Count() + batch.queued + pending >= PlaylistModel::kMaxSongs) {
        batch.full = true;
        return false;
    }
    return true;
}

bool Playlist::addSong(Batch &batch, const QString &path, bool named)
{
    if (!admits(batch, path, 0, named))
        return false;
    batch.reader.add(path);
    ++batch.queued;
    return true;
}

void Playlist::finish(Batch &batch)
{
    batch.collect(true);
    model_.Append(std::move(batch.songs));
    batch.songs.clear();
    batch.progress.reset();
    // One box says everything the operation left out. The list is told full only when it really
    // is: a Cancel may have ended the rows before that.
    QStringList notices;
    if (batch.full && model_.Count() >= PlaylistModel::kMaxSongs)
        notices << kFullMessage;
    if (batch.undecodable > 0)
        notices << SkippedNamesMessage(batch.undecodable);
    if (batch.passedOver > 0)
        notices << PassedOverMessage(batch.passedOver);
    if (!notices.isEmpty())
        host_.ShowMessage(notices.join(QStringLiteral("\n\n")));
}

QString Playlist::SkippedNamesMessage(int count)
{
    return count == 1 ? QStringLiteral("1 song or folder was skipped: its name is not valid UTF-8 text, so the "
                                       "player cannot name it.")
                      : QStringLiteral("%1 songs or folders were skipped: their names are not valid UTF-8 text, "
                                       "so the player cannot name them.")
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
    Batch batch(rowMaker());
    const bool added = addSong(batch, path);
    finish(batch);
    return added;
}

void Playlist::walkFolder(Batch &batch, const QString &path)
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
        // A folder that cannot be read lists nothing and so adds nothing.
        FolderListing listing = ListFolder(folder);
        if (!listing.opened || !walked.insert({listing.device, listing.inode}).second)
            return;
        batch.undecodable += listing.undecodable;
        stack.push_back(Frame{std::move(folder), sortedEntries(listing.folders), sortedEntries(listing.files), 0});
    };

    enter(path);
    while (!stack.empty() && batch.keepGoing()) {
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
            if (SongTypeOf(name) != SongType::None)
                addSong(batch, joinPath(folder, name));
            if (!batch.keepGoing())
                return;
        }
    }
}

void Playlist::AddFolder(const QString &path)
{
    Batch batch(rowMaker());
    batch.progress = host_.StartProgress(QStringLiteral("Adding songs..."));
    walkFolder(batch, path);
    finish(batch);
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
// Playlist files

bool Playlist::IsPlaylistFile(const QString &path)
{
    return file_kinds::IsPlaylistName(path);
}

common::Outcome<bool> Playlist::readPlaylist(Batch &batch, const QString &path)
{
    if (common::holdsNul(path))
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return common::Failure{QStringLiteral("Unable to open the playlist \"%1\": %2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return common::Failure{QStringLiteral("Unable to read the playlist \"%1\": %2").arg(path, file.errorString())};
    file.close();

    const QStringList entries =
        playlist_formats::ReadPlaylist(playlist_formats::FormatOf(path), bytes, info.absolutePath());
    // Every accepted entry becomes a row, so the songs to read are known before any is read: they go
    // to the reader in one go, and its threads start on all of them at once. The rows still come
    // one by one, each told to the progress, so a Cancel keeps the same rows as before.
    QStringList songs;
    for (const QString &entry : entries) {
        if (admits(batch, entry, int(songs.size())))
            songs.append(entry);
        else if (batch.full)
            break;
    }
    batch.reader.add(songs);
    batch.queued += int(songs.size());
    return true;
}

common::Outcome<> Playlist::LoadPlaylist(const QString &path)
{
    Batch batch(rowMaker());
    batch.progress = host_.StartProgress(QStringLiteral("Loading the playlist..."));
    const common::Outcome<bool> read = readPlaylist(batch, path);
    if (!read)
        return common::Failure{read.message()};  // nothing was taken: the batch goes unfinished
    finish(batch);
    if (*read && model_.Count() >= 1)
        host_.ShowCurrentSong(1);
    return common::Done;
}

common::Outcome<> Playlist::SavePlaylist(const QString &path) const
{
    const auto fail = [&](const QString &reason) {
        return common::Failure{QStringLiteral("Unable to save the playlist \"%1\": %2").arg(path, reason)};
    };
    if (common::holdsNul(path))
        return fail(QStringLiteral("the name holds a NUL character"));
    const playlist_formats::Format format = playlist_formats::FormatOf(path);
    const playlist_formats::Written written =
        playlist_formats::WritePlaylist(format, model_.Filenames(), QFileInfo(path).absolutePath());
    // The save replaces the file by renaming a new one over it, which the folder's permissions
    // allow even when the file itself is read-only; a read-only playlist must stay as it is.
    if (QFileInfo::exists(path)
        && ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0)
        return fail(QStringLiteral("the file is read-only"));
    if (const common::Outcome<> saved = common::WriteFileAtomically(path, written.bytes); !saved)
        return fail(saved.message());
    if (written.leftOut > 0) {
        const QString text = written.leftOut == 1
                                 ? QStringLiteral("%1 song was left out of the playlist \"%2\": its name holds %3.")
                                 : QStringLiteral("%1 songs were left out of the playlist \"%2\": their names hold %3.");
        host_.ShowMessage(text.arg(QString::number(written.leftOut), path, playlist_formats::LeftOutReason(format)));
    }
    return common::Done;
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
}

void Playlist::SortByArtist()
{
    model_.Permute(SelectionOrder(
        CaseInsensitiveRanks(column(PlaylistModel::ArtistColumn), column(PlaylistModel::TitleColumn))));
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
    if (host_.bConfirmDelete()) {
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
    if (host_.bConfirmDelete()) {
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

void Playlist::OpenCommand()
{
    // What the dialog gives goes in as a drop of the same names would: songs added (a refused type
    // without a word), playlists loaded, folders walked.
    const QStringList names = host_.OpenFileNames(file_kinds::OpenFilter(moreFormats_));
    if (!names.isEmpty())
        DropFiles(names);
}

void Playlist::SaveCommand()
{
    const QString name = host_.SaveFileName(kSaveFilter);
    if (name.isEmpty())
        return;
    if (const common::Outcome<> saved = SavePlaylist(name); !saved)
        host_.ShowMessage(saved.message());
}

void Playlist::DropFiles(const QStringList &paths)
{
    dropFiles(paths, false);
}

void Playlist::NamedPaths(const QStringList &paths)
{
    dropFiles(paths, true);
}

void Playlist::dropFiles(const QStringList &paths, bool named)
{
    Batch batch(rowMaker());
    batch.progress = host_.StartProgress(QStringLiteral("Adding songs..."));
    bool playlistRead = false;
    QStringList failures;
    for (const QString &path : paths) {
        if (common::holdsNul(path))
            continue;
        if (QFileInfo(path).isDir()) {
            walkFolder(batch, path);
        } else if (IsPlaylistFile(path)) {
            // A dropped playlist opens as the open command opens it; one that cannot be read
            // is reported and the rest of the drop still goes in.
            if (const common::Outcome<bool> read = readPlaylist(batch, path); !read)
                failures << read.message();
            else
                playlistRead = *read || playlistRead;
        } else {
            addSong(batch, path, named);
        }
        if (!batch.keepGoing())
            break;
    }
    finish(batch);
    if (playlistRead && model_.Count() >= 1)
        host_.ShowCurrentSong(1);
    if (!failures.isEmpty())
        host_.ShowMessage(failures.join(QLatin1Char('\n')));
}
