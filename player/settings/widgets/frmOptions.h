#pragma once
// The options dialog "Player Options": the player title, seven switches and the ReplayGain choice,
// edited on the controller's options record through an OptionsHost. Not modal. It is filled from
// the record when it opens, "Scroll Title" and the typed title act at once, and closing it (its
// close button, Esc, or the main window closing) copies every control back. It has no OK or Cancel: closing applies.
#include <QPointer>
#include <QWidget>

#include <functional>

class OptionsHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class frmOptions : public QWidget
{
    Q_OBJECT
public:
    // The host must outlive the dialog. The dialog deletes itself once closed.
    explicit frmOptions(OptionsHost &host, QWidget *parent = nullptr);

    // The "&Options" command: shows the dialog that `open` tracks, brought to the front and left as
    // it is when it is already open, or a new one filled from the host. Returns the dialog shown.
    // `placeNew` places a new dialog before it is first shown; the window system's choice without it.
    static frmOptions *ShowOptions(QPointer<frmOptions> &open, OptionsHost &host, QWidget *parent,
                                   const std::function<void(QWidget &)> &placeNew = {});

    QLineEdit *Text1 = nullptr;
    QLabel *Label1 = nullptr;
    QCheckBox *cbSave = nullptr;
    QCheckBox *cbSavePlaylist = nullptr;
    QCheckBox *cbScroll = nullptr;
    QCheckBox *cbDelete = nullptr;
    QCheckBox *cbPreferID3v2 = nullptr;
    QCheckBox *cbMoreFormats = nullptr;
    QCheckBox *cbGapless = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cboReplayGain = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();

    OptionsHost &host_;
    bool unloaded_ = false;
};
