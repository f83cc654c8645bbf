#include "player/tags/FileInfo.h"

#include "player/common/PathCheck.h"
#include "player/tags/SongTexts.h"
#include "player/tags/clsMP3Info.h"

#include <optional>
#include <stdexcept>

namespace {

// The tag reader throws std::runtime_error for a file that exists but cannot be read; here that
// becomes the failure the caller is given.
template <typename Read>
common::Outcome<> readFailure(const Read &read)
{
    try {
        read();
        return common::Done;
    } catch (const std::runtime_error &error) {
        return common::Failure{QString::fromUtf8(error.what())};
    }
}

fileinfo::TextsToEdit readTextsToEdit(const QString &path, bool preferId3v2)
{
    using namespace fileinfo;
    TextsToEdit shown;
    shown.home = TagHomeOf(path);
    if (shown.home == TagHome::Mp3) {
        if (const std::optional<SongTexts> id3v2 = Id3v2RowTexts(path, preferId3v2)) {
            // The row shows the ID3v2 tag: its three texts exactly as the row has them, the others
            // from the same tag.
            const std::optional<OwnTagTexts> own = ReadOwnTagTexts(path, shown.home);
            shown.texts = own ? own->texts : SongTagTexts{};
            shown.genre = own ? own->genre : QString();
            shown.texts.title = id3v2->title;
            shown.texts.artist = id3v2->artist;
            shown.texts.album = id3v2->album;
            return shown;
        }
        // Else the ID3v1 tag, or for a file without one what its name gives, as the row has it.
        clsMP3Info info;
        info.setFilename(path);
        shown.texts = {info.Title(), info.Artist(), info.Album(), info.Year(), info.Comment()};
        shown.genre = info.Genre();
        return shown;
    }
    if (shown.home == TagHome::None)
        return shown;
    // The row's three texts (from the tag, else from the name), the others from the tag.
    if (const std::optional<OwnTagTexts> own = ReadOwnTagTexts(path, shown.home)) {
        shown.texts = own->texts;
        shown.genre = own->genre;
    }
    const SongTexts row = TaggedSongTexts(path);
    shown.texts.title = row.title;
    shown.texts.artist = row.artist;
    shown.texts.album = row.album;
    return shown;
}

// What the row of a file shows once its editor has closed, saved or cancelled: what the file's tag
// says now, with no file-name fallback for an MP3 (the ID3v2 tag where the playlist takes it, else
// the ID3v1 tag), the others as the playlist reads them.
SongTexts rowTexts(const QString &path, TagHome home, bool preferId3v2)
{
    if (home != TagHome::Mp3)
        return TaggedSongTexts(path);
    clsMP3Info info;
    info.setFilename(path);
    if (const std::optional<SongTexts> id3v2 = Id3v2RowTexts(path, preferId3v2))
        return *id3v2;
    SongTexts texts;
    texts.title = info.Title();
    texts.artist = info.Artist();
    texts.album = info.Album();
    return texts;
}

} // namespace

common::Outcome<fileinfo::TextsToEdit> fileinfo::ReadTextsToEdit(const QString &path, bool preferId3v2)
{
    TextsToEdit shown;
    if (const common::Outcome<> read = readFailure([&] { shown = readTextsToEdit(path, preferId3v2); }); !read)
        return common::Failure{read.message()};
    return shown;
}

common::Outcome<> mnuFileInfo_Click(FileInfoHost &host)
{
    const int n = host.SelectedSong();
    if (n < 1)
        return common::Done;
    const QString path = host.SongPath(n);
    if (common::holdsNul(path)) {
        host.ShowError(fileinfo::kNoFileTitle, fileinfo::kNulText);
        return common::Done;
    }
    if (path.compare(host.MediaFile(), Qt::CaseInsensitive) == 0) {
        host.ShowError(fileinfo::kInUseTitle, fileinfo::kInUseText);
        return common::Done;
    }
    // The file's first bytes tell its kind; the disk is read beside the window's thread.
    TagHome home = TagHome::None;
    if (!host.ReadBeside([&] { home = TagHomeOf(path); }))
        return common::Done;
    if (home == TagHome::None) {
        host.ShowError(fileinfo::kNoFileTitle, fileinfo::kNoTagText.arg(path));
        return common::Done;
    }
    // The whole tag (pictures too) is read for the texts the editor shows.
    std::optional<common::Outcome<fileinfo::TextsToEdit>> shown;
    if (!host.ReadBeside([&, preferId3v2 = host.PreferID3v2()] { shown = fileinfo::ReadTextsToEdit(path, preferId3v2); }))
        return common::Done; // the program is ending: no editor opens
    if (!*shown)
        return common::Failure{shown->message()};
    host.EditTag(path, **shown);

    SongTexts now;
    common::Outcome<> refreshed = common::Done;
    host.ReadBeside([&, preferId3v2 = host.PreferID3v2()] {
        refreshed = readFailure([&] { now = rowTexts(path, home, preferId3v2); });
    });
    if (!refreshed)
        return refreshed;
    // Every row of the file shows what it holds now, not only the one that was edited. The editor
    // was modal, but rows are matched by their path afresh: one whose song has gone meanwhile must
    // not take another's texts.
    for (int row = 1; row <= host.SongCount(); ++row)
        if (host.SongPath(row) == path)
            host.SetSongTexts(row, now.title, now.artist, now.album);
    return common::Done;
}
