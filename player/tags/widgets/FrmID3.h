#pragma once
// The tag editor "ID3 Editor": shows the title, artist, album, year, genre and comment of the tag
// that the song's playlist row shows (the ID3v2 tag of an MP3 where the row takes it, else its ID3v1
// tag or what its name gives; a FLAC, Ogg, Opus or M4A file's own tag), and on "Save" writes the
// five editable ones into the file's tags (SongTagWriter: an MP3's ID3v2.4 and ID3v1 tags, the
// others' own tags). The genre is shown only, and a save keeps it. Shown modally by the "&File Info"
// command, which refuses files without a tag to edit before it opens.
//
// The save runs beside the window's thread; a refused one (a file that cannot be written, that
// changed, ...) is told in a message, the dialog then stays open and the file is as it was.
#include "player/common/Outcome.h"
#include "player/tags/FileInfo.h"
#include "player/tags/SongTagWriter.h"

#include <QDialog>

#include <atomic>
#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;

class FrmID3 : public QDialog
{
    Q_OBJECT
public:
    explicit FrmID3(QWidget *parent = nullptr);
    // A save still running is cancelled and waited for.
    ~FrmID3() override;

    // The file to edit. Setting it fills the boxes from the tag its row shows, read afresh
    // (preferId3v2 being "Prefer ID3v2 tags", as the row follows it). A failure, the tag reader's
    // message, when the file exists but cannot be read; the dialog then stays as it was.
    common::Outcome<> setFilename(const QString &sPassFilename, bool preferId3v2 = false);
    // The same with the texts read already (fileinfo::ReadTextsToEdit), so the caller can read them
    // beside the window's thread.
    void setFilename(const QString &sPassFilename, const fileinfo::TextsToEdit &shown);
    QString Filename() const { return filename_; }

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLineEdit *txtFilename, *txtSong, *txtArtist, *txtAlbum, *txtYear, *txtGenre, *txtComments;
    QPushButton *cmdSave, *cmdCancel;

    // While a save runs beside the window's thread.
    bool saving() const { return saving_; }

    // Cancel, Esc and the close button; while a save runs, the dialog closes once it has ended.
    void reject() override;

private:
    void cmdSave_Click();
    void saveEnded(const common::Outcome<> &written);
    void setControlsEnabled(bool on);
    void refuse(const QString &reason);

    QString filename_;
    TagHome home_ = TagHome::None;
    std::thread writer_;
    std::atomic<bool> cancel_{false};
    bool saving_ = false;
    bool closeWhenSaved_ = false;
};
