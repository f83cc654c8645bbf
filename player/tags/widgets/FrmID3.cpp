#include "player/tags/widgets/FrmID3.h"

#include "player/tags/FileInfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The dialog's layout is given in twips; 15 twips make one device-independent pixel.
QRect rectOf(int left, int top, int width, int height)
{
    const auto px = [](int twips) { return static_cast<int>(std::lround(twips / 15.0)); };
    return {px(left), px(top), px(width), px(height)};
}

QLabel *makeLabel(QWidget *parent, const char *name, const char *caption, QRect where)
{
    auto *label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(where);
    return label;
}

// A limit on typing only. A song named by its file can bring a longer text than its field holds
// (the field is cut only when saved): the box shows it whole, and the user may shorten it but never
// lengthen it while it stays above the limit. The box's own maxLength keeps the usual case (and cuts
// pastes); this catches growth of a text shown above it.
class TypingLimit : public QValidator
{
public:
    TypingLimit(QLineEdit *box, int limit) : QValidator(box), limit_(limit), allowed_(limit)
    {
        box->setMaxLength(limit);
        connect(box, &QLineEdit::textChanged, this,
                [this](const QString &text) { allowed_ = std::max<qsizetype>(limit_, text.size()); });
    }

    int limit() const { return limit_; }

    State validate(QString &input, int &) const override { return input.size() > allowed_ ? Invalid : Acceptable; }

private:
    int limit_;
    qsizetype allowed_; // the longest text that an edit may leave: the limit, or the text as it stands
};

// maxLength 0: no limit.
QLineEdit *makeBox(QWidget *parent, const char *name, QRect where, int maxLength, bool editable = true)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(where);
    if (maxLength > 0)
        box->setValidator(new TypingLimit(box, maxLength));
    box->setEnabled(editable);
    return box;
}

// Most other writers end a field with NUL bytes, which a box would show as nothing yet count
// against the typing limit: the user could not add a word to such a title. The text ends at the
// first NUL (behind a comment, an ID3v1.1 track number follows it, which a save keeps), and the
// padding spaces go.
QString withoutPadding(QString text)
{
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
        text.truncate(nul);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// The real tags hold texts of any length: only the ID3v1 fields of an MP3 have widths to type to.
void liftLimit(QLineEdit *box)
{
    if (dynamic_cast<const TypingLimit *>(box->validator()))
        box->setValidator(nullptr);
    box->setMaxLength(32767);
}

// Puts a text into a box whole, however long: a box's maxLength would cut it.
void showWhole(QLineEdit *box, const QString &text)
{
    if (const auto *limit = dynamic_cast<const TypingLimit *>(box->validator()))
        box->setMaxLength(std::max(limit->limit(), static_cast<int>(text.size())));
    box->setText(text);
}

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption, QRect where)
{
    auto *button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    // Enter in a box neither saves nor cancels; Esc cancels (QDialog's own reject).
    button->setAutoDefault(false);
    return button;
}

} // namespace

FrmID3::FrmID3(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmID3"));
    setWindowTitle(QStringLiteral("ID3 Editor"));
    setModal(true);
    setFixedSize(rectOf(0, 0, 6990, 2790).size());
    // The captions were measured for a narrow face; a narrower cut of the desktop's font keeps them
    // whole in their fixed boxes ("Filename:", "Comments:").
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);

    Label1 = makeLabel(this, "Label1", "Filename:", rectOf(120, 120, 735, 255));
    txtFilename = makeBox(this, "txtFilename", rectOf(960, 120, 5895, 285), 0, false);
    Label2 = makeLabel(this, "Label2", "Song:", rectOf(120, 480, 735, 255));
    txtSong = makeBox(this, "txtSong", rectOf(960, 480, 3255, 285), 30);
    Label3 = makeLabel(this, "Label3", "Artist:", rectOf(120, 840, 735, 255));
    txtArtist = makeBox(this, "txtArtist", rectOf(960, 840, 3255, 285), 30);
    Label4 = makeLabel(this, "Label4", "Album:", rectOf(120, 1200, 735, 255));
    txtAlbum = makeBox(this, "txtAlbum", rectOf(960, 1200, 3255, 285), 30);
    Label5 = makeLabel(this, "Label5", "Year:", rectOf(120, 1560, 735, 255));
    txtYear = makeBox(this, "txtYear", rectOf(960, 1560, 615, 285), 4);
    Label6 = makeLabel(this, "Label6", "Genre: ", rectOf(2160, 1560, 855, 255));
    txtGenre = makeBox(this, "txtGenre", rectOf(3120, 1560, 1095, 285), 0, false);
    Label7 = makeLabel(this, "Label7", "Comments:", rectOf(0, 1920, 855, 255));
    txtComments = makeBox(this, "txtComments", rectOf(960, 1920, 3255, 285), 30);
    cmdSave = makeButton(this, "cmdSave", "Save", rectOf(960, 2400, 855, 375));
    cmdCancel = makeButton(this, "cmdCancel", "Cancel", rectOf(2040, 2400, 855, 375));

    // Each box is named by the caption beside it, for screen readers (the label-for relation, and
    // the caption without its colon as the box's name).
    const std::pair<QLabel *, QLineEdit *> captioned[] = {
        {Label1, txtFilename}, {Label2, txtSong}, {Label3, txtArtist}, {Label4, txtAlbum},
        {Label5, txtYear},     {Label6, txtGenre}, {Label7, txtComments}};
    for (const auto &[label, box] : captioned) {
        label->setBuddy(box);
        box->setAccessibleName(label->text().remove(QLatin1Char(':')).trimmed());
    }

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

FrmID3::~FrmID3()
{
    if (writer_.joinable()) {
        cancel_ = true;
        writer_.join();
    }
}

common::Outcome<> FrmID3::setFilename(const QString &sPassFilename, bool preferId3v2)
{
    const common::Outcome<fileinfo::TextsToEdit> shown = fileinfo::ReadTextsToEdit(sPassFilename, preferId3v2);
    if (!shown)
        return common::Failure{shown.message()};
    setFilename(sPassFilename, *shown);
    return common::Done;
}

void FrmID3::setFilename(const QString &sPassFilename, const fileinfo::TextsToEdit &shown)
{
    filename_ = sPassFilename;
    home_ = shown.home;
    if (home_ != TagHome::Mp3) {
        setWindowTitle(QStringLiteral("Tag Editor"));
        for (QLineEdit *box : {txtSong, txtArtist, txtAlbum, txtYear, txtComments})
            liftLimit(box);
    }
    showWhole(txtFilename, sPassFilename);
    showWhole(txtSong, withoutPadding(shown.texts.title));
    showWhole(txtArtist, withoutPadding(shown.texts.artist));
    showWhole(txtAlbum, withoutPadding(shown.texts.album));
    showWhole(txtYear, withoutPadding(shown.texts.year));
    showWhole(txtGenre, shown.genre);
    showWhole(txtComments, withoutPadding(shown.texts.comment));
}

void FrmID3::cmdSave_Click()
{
    if (saving_)
        return;
    const SongTagTexts texts{txtSong->text(), txtArtist->text(), txtAlbum->text(), txtYear->text(),
                             txtComments->text()};
    // The copy and the disk may take a while: the window's thread goes on meanwhile, with the
    // dialog's controls held until the save has ended.
    saving_ = true;
    cancel_ = false;
    setControlsEnabled(false);
    writer_ = std::thread([this, path = filename_, texts] {
        common::Outcome<> written = WriteSongTags(path, texts, &cancel_);
        QMetaObject::invokeMethod(this, [this, written] { saveEnded(written); }, Qt::QueuedConnection);
    });
}

void FrmID3::saveEnded(const common::Outcome<> &written)
{
    writer_.join();
    saving_ = false;
    setControlsEnabled(true);
    if (closeWhenSaved_) {
        QDialog::reject();
        return;
    }
    if (!written) {
        // The writer leaves the file as it was; the user keeps the typed texts and may cancel.
        refuse(written.message());
        return;
    }
    accept();
}

void FrmID3::reject()
{
    // Cancel while a save runs stops it where it can (the file then stays as it was) and closes
    // the dialog once it has ended.
    if (saving_) {
        cancel_ = true;
        closeWhenSaved_ = true;
        return;
    }
    QDialog::reject();
}

void FrmID3::setControlsEnabled(bool on)
{
    for (QWidget *control : std::initializer_list<QWidget *>{txtSong, txtArtist, txtAlbum, txtYear, txtComments,
                                                             cmdSave})
        control->setEnabled(on);
}

void FrmID3::refuse(const QString &reason)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quenlo"),
                    (home_ == TagHome::Mp3 ? QStringLiteral("Unable to write ID3 tag.\n%1")
                                           : QStringLiteral("Unable to write the tag.\n%1"))
                        .arg(reason),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ID3Refusal"));
    box.exec();
}
