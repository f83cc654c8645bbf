#include "player/tags/FileInfo.h"

#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/tags/SongTexts.h"
#include "player/tags/clsMP3Info.h"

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
    if (file_kinds::IsByOption(file_kinds::KindOf(path))) {
        host.ShowError(fileinfo::kNoFileTitle, fileinfo::kOwnTagsText.arg(path));
        return;
    }
    if (path.compare(host.MediaFile(), Qt::CaseInsensitive) == 0) {
        host.ShowError(fileinfo::kInUseTitle, fileinfo::kInUseText);
        return;
    }
    host.EditTag(path);

    // Saved or cancelled, the row shows what the file's tag says now, with no file-name fallback:
    // the ID3v2 tag where the playlist takes it (the editor leaves it alone), else the ID3v1 tag.
    clsMP3Info info;
    info.setFilename(path);
    const std::optional<SongTexts> id3v2 = Id3v2RowTexts(path, host.PreferID3v2());
    const QString title = id3v2 ? id3v2->title : info.Title();
    const QString artist = id3v2 ? id3v2->artist : info.Artist();
    // Every row of the file shows what it holds now, not only the one that was edited. The editor
    // was modal, but rows are matched by their path afresh: one whose song has gone meanwhile must
    // not take another's texts.
    for (int row = 1; row <= host.SongCount(); ++row)
        if (host.SongPath(row) == path)
            host.SetSongTexts(row, title, artist);
}
