/*
 * Holds the playlist's rows in one vector and answers the view from it, turning the 1-based song
 * numbers of its own calls into Qt's 0-based rows. Rows and columns come and go between Qt's begin
 * and end calls, while texts and marks are changed in place and announced by dataChanged
 * afterwards. Lengths sit outside the rows, keyed by path, so clearing or rebuilding the list does
 * not lose them. The bold row is not stored either: it is read from the play order at each
 * question, and that order's signal prompts the repaint.
 */
#include "player/playlist/PlaylistModel.h"

#include "player/common/SpokenText.h"
#include "player/playlist/PlayOrder.h"

#include <QHash>

#include <algorithm>
#include <utility>

PlaylistModel::PlaylistModel(QObject *parent) : QAbstractTableModel(parent) {}

void PlaylistModel::showMarkOf(const PlayOrder &order)
{
    order_ = &order;
    connect(&order, &PlayOrder::MarkMoved, this, &PlaylistModel::markMoved);
}

void PlaylistModel::markMoved(int from, int to)
{
    // Either number may lie outside the list, such as 0 or the number of a row since removed;
    // valid() drops it before an index is built. The notice spans the whole row because bold
    // applies to each of its cells.
    for (const int n : {from, to})
        if (valid(n))
            Q_EMIT dataChanged(index(n - 1, NumberColumn), index(n - 1, lastColumn()), {BoldRole, Qt::AccessibleDescriptionRole});
}

QString PlaylistModel::LengthText(qint64 ms)
{
    // Whole seconds, as a clock shows them: m:ss, and h:mm:ss from an hour on.
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const QChar zero(u'0');
    // 3723999 ms is 3723 whole seconds, shown as 1:02:03; 187000 ms stays under the hour and gives
    // 3:07. A negative length was raised to zero above and reads 0:00.
    if (total >= 3600)
        return QStringLiteral("%1:%2:%3").arg(total / 3600).arg((total / 60) % 60, 2, 10, zero).arg(total % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, zero);
}

QString PlaylistModel::Number(int n) const
{
    return valid(n) ? QString::number(n) : QString();
}

QString PlaylistModel::Title(int n) const
{
    return valid(n) ? rows_[size_t(n - 1)].song.title : QString();
}

QString PlaylistModel::Artist(int n) const
{
    return valid(n) ? rows_[size_t(n - 1)].song.artist : QString();
}

QString PlaylistModel::Path(int n) const
{
    return valid(n) ? rows_[size_t(n - 1)].song.path : QString();
}

bool PlaylistModel::IsBold(int n) const
{
    return valid(n) && order_ && order_->Marked() == n;
}

QString PlaylistModel::UnplayableReason(int n) const
{
    return valid(n) ? rows_[size_t(n - 1)].unplayable : QString();
}

void PlaylistModel::setExtraColumns(int shown)
{
    // Unknown bits are dropped before the comparison, so a value differing from the present one
    // only in those changes nothing.
    shown &= kAlbumShown | kLengthShown;
    if (shown == extras_)
        return;
    // The columns beyond the three go, and those asked for come, each change announced as such so
    // the rows, their selection and the current row stay as they are.
    if (columnCount() > FixedColumns) {
        // columnCount() is worked out from extras_, so extras_ must change between the begin and
        // end calls: the view then finds the old count before and the new one after.
        beginRemoveColumns({}, FixedColumns, lastColumn());
        extras_ = 0;
        endRemoveColumns();
    }
    if (shown) {
        // With both columns asked for, count is 2 and columns 3 to 4 are inserted; with one,
        // column 3 alone.
        const int count = (shown & kAlbumShown ? 1 : 0) + (shown & kLengthShown ? 1 : 0);
        beginInsertColumns({}, FixedColumns, FixedColumns + count - 1);
        extras_ = shown;
        endInsertColumns();
    }
}

QString PlaylistModel::Album(int n) const
{
    return valid(n) ? rows_[size_t(n - 1)].song.album : QString();
}

std::optional<qint64> PlaylistModel::LengthMs(int n) const
{
    if (!valid(n))
        return std::nullopt;
    // A path not looked up and one recorded as -1 both come out as no length; LengthLooked() tells
    // the two apart.
    const qint64 ms = lengths_.value(rows_[size_t(n - 1)].song.path, -1);
    return ms >= 0 ? std::optional<qint64>(ms) : std::nullopt;
}

PlaylistModel::Total PlaylistModel::TotalLength() const
{
    Total total;
    // Counts by row, not by file: a path that stands on two rows adds its length twice, or two to
    // unknown.
    for (const Row &row : rows_) {
        const qint64 ms = lengths_.value(row.song.path, -1);
        if (ms >= 0)
            total.ms += ms;
        else
            ++total.unknown;
    }
    return total;
}

void PlaylistModel::setScannedLengths(const std::vector<std::pair<QString, qint64>> &lengths)
{
    bool changed = false;
    for (const auto &[path, ms] : lengths) {
        // The default of -2 differs from the recorded -1, so a first finding that a file tells no
        // length still counts as news and is stored.
        if (played_.contains(path) || lengths_.value(path, -2) == ms)
            continue;
        lengths_.insert(path, ms);
        changed = true;
    }
    if (changed)
        lengthsArrived();
}

void PlaylistModel::setPlayedLength(const QString &path, qint64 ms)
{
    // Negative lengths are turned away, so a path in played_ has a real length in lengths_. A path
    // known only from a scan goes on even when the length is equal, since it must still be entered
    // in played_ to be kept from later scans.
    if (ms < 0 || (played_.contains(path) && lengths_.value(path) == ms))
        return;
    played_.insert(path);
    lengths_.insert(path, ms);
    lengthsArrived();
}

void PlaylistModel::lengthsArrived()
{
    // An empty list or a hidden length column has no cells to announce, but lengthsChanged is sent
    // regardless, as the total and LengthMs() do not depend on the column.
    if (!rows_.empty())
        if (LengthColumn() >= 0)
            Q_EMIT dataChanged(index(0, LengthColumn()), index(Count() - 1, LengthColumn()), {Qt::DisplayRole});
    Q_EMIT lengthsChanged();
}

QStringList PlaylistModel::Filenames() const
{
    QStringList paths;
    paths.reserve(Count());
    for (const Row &row : rows_)
        paths.append(row.song.path);
    return paths;
}

void PlaylistModel::Append(std::vector<PlaylistSong> songs)
{
    if (songs.empty())
        return;
    const int first = Count();
    // Qt takes an inclusive range: three songs added to ten rows are rows 10 to 12. An empty list
    // of songs has returned above, as its range would end before it began.
    beginInsertRows({}, first, first + int(songs.size()) - 1);
    rows_.reserve(rows_.size() + songs.size());
    for (PlaylistSong &song : songs)
        rows_.push_back(Row{std::move(song), {}});
    endInsertRows();
}

void PlaylistModel::RemoveSong(int n)
{
    if (!valid(n))
        return;
    beginRemoveRows({}, n - 1, n - 1);
    rows_.erase(rows_.begin() + (n - 1));
    endRemoveRows();
    // The "Number" texts of the rows below changed with their positions.
    if (n <= Count())
        Q_EMIT dataChanged(index(n - 1, NumberColumn), index(Count() - 1, NumberColumn), {Qt::DisplayRole});
}

void PlaylistModel::RemoveSongs(std::vector<int> ns)
{
    // Sorted and without repeats, the numbers show adjacent songs as a step of exactly one, which
    // the run search below relies on.
    std::erase_if(ns, [this](int n) { return !valid(n); });
    std::sort(ns.begin(), ns.end());
    ns.erase(std::unique(ns.begin(), ns.end()), ns.end());
    if (ns.empty())
        return;
    // From the last run up, so that the numbers of the runs still to go stay as they were.
    size_t end = ns.size();
    while (end > 0) {
        size_t begin = end - 1;
        // For songs 2, 3 and 7 the first pass removes row 6 and the second rows 1 to 2; every
        // removal lies above those still to come in row number, so their rows have not shifted.
        while (begin > 0 && ns[begin - 1] == ns[begin] - 1)
            --begin;
        const int first = ns[begin] - 1;
        const int last = ns[end - 1] - 1;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
    // Rows before the first removed one keep their numbers. If the removal reached the end of the
    // list, nothing is left to renumber.
    const int firstMoved = ns.front() - 1;
    if (firstMoved < Count())
        Q_EMIT dataChanged(index(firstMoved, NumberColumn), index(Count() - 1, NumberColumn), {Qt::DisplayRole});
}

void PlaylistModel::Clear()
{
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void PlaylistModel::ReplaceAll(std::vector<PlaylistSong> songs)
{
    // A reset makes attached views drop their selection and current row. The new rows start
    // without unplayable marks, while lengths already known for their paths show again at once.
    beginResetModel();
    rows_.clear();
    rows_.reserve(songs.size());
    for (PlaylistSong &song : songs)
        rows_.push_back(Row{std::move(song), {}});
    endResetModel();
}

void PlaylistModel::Permute(const std::vector<int> &order)
{
    // Only the size is checked; that the entries form a permutation is the caller's part. With
    // order 2, 0, 1 the songs A, B, C become C, A, B.
    if (order.size() != rows_.size() || rows_.empty())
        return;
    // A song's unplayable mark is about its file, so it travels with the song.
    std::vector<std::pair<PlaylistSong, QString>> moved;
    // Everything is moved aside first, because writing straight into rows_ would overwrite songs
    // that a later position still has to fetch.
    moved.reserve(rows_.size());
    for (int from : order)
        moved.emplace_back(std::move(rows_[size_t(from)].song), std::move(rows_[size_t(from)].unplayable));
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].song = std::move(moved[i].first);
        rows_[i].unplayable = std::move(moved[i].second);
    }
    Q_EMIT dataChanged(index(0, NumberColumn), index(Count() - 1, lastColumn()),
                     {Qt::DisplayRole, UnplayableRole, Qt::ToolTipRole});
}

void PlaylistModel::SetSongTexts(int n, const QString &title, const QString &artist)
{
    if (!valid(n))
        return;
    rows_[size_t(n - 1)].song.title = title;
    rows_[size_t(n - 1)].song.artist = artist;
    Q_EMIT dataChanged(index(n - 1, TitleColumn), index(n - 1, ArtistColumn), {Qt::DisplayRole});
}

void PlaylistModel::UpdateTexts(const std::vector<PlaylistSong> &songs)
{
    // Holds pointers into songs, which outlives the call. When a path occurs twice there, the
    // later entry wins.
    QHash<QString, const PlaylistSong *> byPath;
    byPath.reserve(qsizetype(songs.size()));
    for (const PlaylistSong &song : songs)
        byPath.insert(song.path, &song);
    int first = -1;
    int last = -1;
    for (int i = 0; i < Count(); ++i) {
        PlaylistSong &row = rows_[size_t(i)].song;
        const PlaylistSong *read = byPath.value(row.path);
        // Rows with equal texts are skipped, so reading the same tags again sends no notice. If
        // only rows 2 and 9 change, the one notice covers 2 to 9, with the unchanged rows between
        // them.
        if (!read || (read->title == row.title && read->artist == row.artist && read->album == row.album))
            continue;
        row.title = read->title;
        row.artist = read->artist;
        row.album = read->album;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(first, TitleColumn), index(last, lastColumn()), {Qt::DisplayRole});
}

void PlaylistModel::setSongUnplayable(int n, const QString &reason)
{
    if (!valid(n) || rows_[size_t(n - 1)].unplayable == reason)
        return;
    rows_[size_t(n - 1)].unplayable = reason;
    // The whole row is announced, since an unplayable song is dimmed in every column, not just
    // where its text stands.
    Q_EMIT dataChanged(index(n - 1, NumberColumn), index(n - 1, lastColumn()), {UnplayableRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

int PlaylistModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a song, and songs have no children; only the root has rows.
    return parent.isValid() ? 0 : Count();
}

int PlaylistModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FixedColumns + (extras_ & kAlbumShown ? 1 : 0) + (extras_ & kLengthShown ? 1 : 0);
}

QVariant PlaylistModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || index.column() >= columnCount())
        return {};
    const Row &row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NumberColumn: return QString::number(index.row() + 1);
        case TitleColumn: return row.song.title;
        case ArtistColumn: return row.song.artist;
        }
        // These two columns have no fixed position, so they cannot be cases of the switch. A
        // hidden one is -1, which no valid index matches.
        if (index.column() == AlbumColumn())
            return row.song.album;
        if (index.column() == LengthColumn()) {
            const qint64 ms = lengths_.value(row.song.path, -1);
            return ms >= 0 ? LengthText(ms) : QString();
        }
        return {};
    case Qt::AccessibleTextRole:
        return common::spokenText(data(index, Qt::DisplayRole).toString());
    case Qt::AccessibleDescriptionRole:
        // The current song's mark takes precedence: a screen reader hears the reason only on rows
        // that are not marked, though the tooltip gives it on both.
        if (IsBold(index.row() + 1))
            return QString::fromLatin1(kNowPlaying);
        return row.unplayable.isEmpty() ? QVariant() : QVariant(row.unplayable);
    case BoldRole:
        return IsBold(index.row() + 1);
    case UnplayableRole:
        return !row.unplayable.isEmpty();
    case Qt::ToolTipRole:
        return row.unplayable.isEmpty() ? QVariant() : QVariant(row.unplayable);
    default:
        return {};
    }
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The title column's heading is a program name; a screen reader says the word.
    if (role == Qt::AccessibleTextRole && section == TitleColumn)
        return QStringLiteral("Title");
    // The empty answer for other columns makes PlaylistHeader fall back to the full heading, even
    // if it does not fit.
    if (role == ShortHeadingRole)
        return section == NumberColumn ? QVariant(QStringLiteral("#")) : QVariant();
    // The whole heading, for a column too narrow to show it.
    if (role == Qt::ToolTipRole)
        return headerData(section, orientation, Qt::DisplayRole);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NumberColumn: return QStringLiteral("Number");
    case TitleColumn: return QStringLiteral("SongTitle");
    case ArtistColumn: return QStringLiteral("Artist");
    }
    if (section == AlbumColumn())
        return QStringLiteral("Album");
    if (section == LengthColumn())
        return QStringLiteral("Length");
    return {};
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the list as a whole, which takes drops; the songs themselves do
    // not carry the flag.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
