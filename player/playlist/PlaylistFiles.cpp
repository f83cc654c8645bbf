// The playlist's reading and writing of playlist files: a list opened by the user, the list the
// player saved coming back at start-up (its first rows at once, the rest by name until
// ReadRestoredRows), and a save. Apart from the adds and reorders because it is the playlist's one
// door to files on disk that other programs write too.
#include "player/playlist/Playlist.h"

#include "player/common/AtomicWrite.h"
#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/playlist/PlaylistFormats.h"
#include "player/playlist/RowReader.h"
#include "player/playlist/SongRow.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

bool Playlist::IsPlaylistFile(const QString &path)
{
    return file_kinds::IsPlaylistName(path);
}

common::Outcome<> Playlist::LoadPlaylist(const QString &path)
{
    return loadList(path, false);
}

common::Outcome<> Playlist::RestorePlaylist(const QString &path)
{
    return loadList(path, true);
}

common::Outcome<> Playlist::loadList(const QString &path, bool everySong)
{
    const common::Outcome<std::optional<QStringList>> read = AddJob::ReadEntries(path);
    if (!read)
        return common::Failure{read.message()};
    const std::optional<QStringList> &entries = *read;
    if (!entries)
        return common::Done;
    QStringList songs;
    bool full = false;
    int passedOver = 0;
    for (const QString &entry : *entries) {
        if (!AddJob::TakesSong(entry, everySong, moreFormats_, passedOver))
            continue;
        if (model_.Count() + songs.size() >= PlaylistModel::kMaxSongs) {
            full = true;
            break;
        }
        songs.append(entry);
    }
    // The list the player saved comes back at once: the rows the window can show first are read
    // now, the others stand by their names until ReadRestoredRows, so a long list does not hold up
    // the window's first paint.
    const qsizetype readNow = everySong ? std::min<qsizetype>(songs.size(), kRestoredAtOnce) : songs.size();
    // Every row is known before any is read: the reader's threads start on all of them at once.
    RowReader reader(rowMaker());
    reader.add(songs.mid(0, readNow));
    std::vector<PlaylistSong> rows;
    rows.reserve(size_t(songs.size()));
    while (std::optional<PlaylistSong> row = reader.next())
        rows.push_back(std::move(*row));
    for (qsizetype k = readNow; k < songs.size(); ++k)
        rows.push_back(UnreadSong(songs[k]));
    model_.Append(std::move(rows));
    tellLeftOut(full, 0, passedOver);
    if (model_.Count() >= 1)
        host_.ShowCurrentSong(1);
    restoredUnread_ = restoredUnread_ || readNow < songs.size();
    return common::Done;
}

void Playlist::ReadRestoredRows()
{
    if (!restoredUnread_)
        return;
    restoredUnread_ = false;
    RereadTexts();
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
        host_.showMessage(text.arg(QString::number(written.leftOut), path, playlist_formats::LeftOutReason(format)));
    }
    return common::Done;
}
