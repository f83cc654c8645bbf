#pragma once
// The playlist menu's "&File Info" command: the tag editor for the selected song, refused for the
// file the media engine has open, and every row of that file read afresh from it afterwards. The
// window hands over what it needs through a FileInfoHost; no widget here.
#include "player/common/Outcome.h"
#include "player/tags/SongTagWriter.h"

#include <QString>

#include <functional>

namespace fileinfo {
inline const QString kInUseTitle = QStringLiteral("Dumbass");
inline const QString kInUseText = QStringLiteral("Unable to write ID3 tag.\r\nThe file might be in use.");
inline const QString kNoFileTitle = QStringLiteral("Quenlo");
inline const QString kNulText =
    QStringLiteral("Unable to write ID3 tag.\r\nThe song's name holds a NUL character, so it names no file.");
// A wave or MIDI file (or one whose bytes are none of the kinds with tags) has nowhere to keep
// texts that the player would read back (%1: the file).
inline const QString kNoTagText = QStringLiteral(
    "This file has no tag to edit:\r\n%1\r\n"
    "Only MP3, FLAC, Ogg Vorbis, Opus and M4A files keep a title and artist in a tag; the playlist "
    "shows this one by its name.");

// What the editor shows for a file: the texts of the tag its row shows (see FrmID3.h), each as
// the tag has it (the ID3v1 reader's fields trimmed of spaces).
struct TextsToEdit
{
    TagHome home = TagHome::None;
    SongTagTexts texts;
    QString genre;
};
// A failure, the tag reader's message, when the file exists but cannot be read.
common::Outcome<TextsToEdit> ReadTextsToEdit(const QString &path, bool preferId3v2);
} // namespace fileinfo

class FileInfoHost
{
public:
    virtual ~FileInfoHost() = default;

    // The selected row's "Number" as an integer; 0 when no row is selected.
    virtual int SelectedSong() const = 0;
    // The number of rows; the full path beside row n, and the row's texts
    // (the album for the album column).
    virtual int SongCount() const = 0;
    virtual QString SongPath(int n) const = 0;
    virtual void SetSongTexts(int n, const QString &title, const QString &artist, const QString &album) = 0;
    // "Prefer ID3v2 tags", which the row's refresh follows as the playlist does.
    virtual bool PreferID3v2() const = 0;
    // The media engine's open file (MediaFile), empty when none.
    virtual QString MediaFile() const = 0;
    // A modal message box with an error icon and an OK button.
    virtual void ShowError(const QString &title, const QString &text) = 0;
    // Shows the tag editor for path, filled with `shown`, modally and returns when it has closed,
    // saved or cancelled.
    virtual void EditTag(const QString &path, const fileinfo::TextsToEdit &shown) = 0;
    // Runs `read` (reads of the song file) beside the window's thread and returns once it has
    // ended; the window meanwhile paints and runs its timers but takes no input. False when the
    // program began to end meanwhile (read has ended all the same).
    virtual bool ReadBeside(const std::function<void()> &read) = 0;
};


// Without a selected row there is no song to edit and nothing happens. A path holding a NUL byte names
// no file (the system would see another one, cut at the NUL): it is refused with a message. So is,
// before the editor opens, a file without a tag to edit (kNoTagText: a wave or MIDI file), and its
// row stays as it is. Once the editor has closed, saved or cancelled, every row of the file shows
// what its tags hold now (an MP3 as the playlist reads it, with no fallback to its name; the
// others as the playlist reads them). A file that exists but cannot be read, before the editor
// opens or when its rows are refreshed, is a failure with the reader's message; the editor then
// does not open, or the rows keep their texts.
common::Outcome<> mnuFileInfo_Click(FileInfoHost &host);
