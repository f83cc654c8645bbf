#pragma once
// The playlist menu's "&File Info" command: the tag editor for the selected song, refused for the
// file the media engine has open, and every row of that file read afresh from it afterwards. The
// window hands over what it needs through a FileInfoHost; no widget here.
#include <QString>

class FileInfoHost
{
public:
    virtual ~FileInfoHost() = default;

    // The selected row's "Number" as an integer; 0 when no row is selected.
    virtual int SelectedSong() const = 0;
    // The number of rows; the path beside row n (lstFilenames entry n - 1), and the row's texts.
    virtual int SongCount() const = 0;
    virtual QString SongPath(int n) const = 0;
    virtual void SetSongTexts(int n, const QString &title, const QString &artist) = 0;
    // "Prefer ID3v2 tags", which the row's refresh follows as the playlist does.
    virtual bool PreferID3v2() const = 0;
    // The media engine's open file (MediaFile), empty when none.
    virtual QString MediaFile() const = 0;
    // A modal message box with an error icon and an OK button.
    virtual void ShowError(const QString &title, const QString &text) = 0;
    // Shows the tag editor for path modally and returns when it has closed, saved or cancelled.
    virtual void EditTag(const QString &path) = 0;
};

namespace fileinfo {
inline const QString kInUseTitle = QStringLiteral("Dumbass");
inline const QString kInUseText = QStringLiteral("Unable to write ID3 tag.\r\nThe file might be in use.");
inline const QString kNoFileTitle = QStringLiteral("Quenlo");
inline const QString kNulText =
    QStringLiteral("Unable to write ID3 tag.\r\nThe song's name holds a NUL character, so it names no file.");
// FLAC, Ogg, Opus and M4A files keep their texts in tags of their own, which the ID3v1 editor
// cannot edit; an ID3v1 tag written into them would be read by nothing (%1: the file).
inline const QString kOwnTagsText = QStringLiteral(
    "The tag editor edits ID3v1 tags of MP3 files, and cannot edit the tags of this file:\r\n%1\r\n"
    "FLAC, Ogg, Opus and M4A files keep their titles in tags of their own, so it is left as it is.");
} // namespace fileinfo

// Without a selected row there is no song to edit and nothing happens. A path holding a NUL byte names
// no file (the system would see another one, cut at the NUL): it is refused with a message, as a
// FLAC, Ogg, Opus or M4A file is (kOwnTagsText), whose tags the editor cannot edit. A file that exists but cannot
// be read when the row is refreshed throws std::runtime_error (the reader's); the row then keeps
// its texts.
void mnuFileInfo_Click(FileInfoHost &host);
