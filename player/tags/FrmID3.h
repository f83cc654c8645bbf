#pragma once
// The tag editor "ID3 Editor (ID3v1 tag)": shows a song file's title, artist, album, year, genre and comment,
// and on "Save" writes the five editable ones into the file's ID3v1 tag. The genre is shown only,
// and a save keeps it. Shown modally by the "&File Info" command.
//
// Save refuses, with a message, a file whose tag the player would never read back (anything that
// the tag reader does not take for an MP3 file), a text the tag cannot hold (a character beyond
// Latin-1; the message names the field) and a file that cannot be written; the dialog then stays
// open and the file is as it was.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class FrmID3 : public QDialog
{
    Q_OBJECT
public:
    explicit FrmID3(QWidget *parent = nullptr);

    // The file to edit. Setting it fills the boxes from the file's tag, read afresh. Throws the tag
    // reader's std::runtime_error when the file exists but cannot be read.
    void setFilename(const QString &sPassFilename);
    QString Filename() const { return filename_; }

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLineEdit *txtFilename, *txtSong, *txtArtist, *txtAlbum, *txtYear, *txtGenre, *txtComments;
    QPushButton *cmdSave, *cmdCancel;

private:
    void cmdSave_Click();
    void refuse(const QString &reason);

    QString filename_;
};
