#include "player/tags/FileInfo.h"

#include "player/common/PathCheck.h"
#include "player/tags/SongTexts.h"
#include "player/tags/clsMP3Info.h"

fileinfo::TextsToEdit fileinfo::ReadTextsToEdit(const QString &path, bool preferId3v2)
{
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

void mnuFileInfo_Click(FileInfoHost &host)
{
    const int n = host.SelectedSong();
    if (n < 1)
        return;
    const QString path = host.SongPath(n);
    if (common::holdsNul(path)) {
        host.ShowError(fileinfo::kNoFileTitle, fileinfo::kNulText);
        return;
    }
    if (path.compare(host.MediaFile(), Qt::CaseInsensitive) == 0) {
        host.ShowError(fileinfo::kInUseTitle, fileinfo::kInUseText);
        return;
    }
    // The file's first bytes tell its kind; the disk is read beside the window's thread.
    TagHome home = TagHome::None;
    if (!host.ReadBeside([&] { home = TagHomeOf(path); }))
        return;
    if (home == TagHome::None) {
        host.ShowError(fileinfo::kNoFileTitle, fileinfo::kNoTagText.arg(path));
        return;
    }
    host.EditTag(path);

    QString title, artist, album;
    host.ReadBeside([&, preferId3v2 = host.PreferID3v2()] {
        if (home == TagHome::Mp3) {
            // Saved or cancelled, the row shows what the file's tag says now, with no file-name
            // fallback: the ID3v2 tag where the playlist takes it, else the ID3v1 tag.
            clsMP3Info info;
            info.setFilename(path);
            const std::optional<SongTexts> id3v2 = Id3v2RowTexts(path, preferId3v2);
            title = id3v2 ? id3v2->title : info.Title();
            artist = id3v2 ? id3v2->artist : info.Artist();
            album = id3v2 ? id3v2->album : info.Album();
        } else {
            const SongTexts row = TaggedSongTexts(path);
            title = row.title;
            artist = row.artist;
            album = row.album;
        }
    });
    // Every row of the file shows what it holds now, not only the one that was edited. The editor
    // was modal, but rows are matched by their path afresh: one whose song has gone meanwhile must
    // not take another's texts.
    for (int row = 1; row <= host.SongCount(); ++row)
        if (host.SongPath(row) == path)
            host.SetSongTexts(row, title, artist, album);
}
