// The tag editor and the "&File Info" command on real files: the dialog under the offscreen
// platform, typed into and clicked as the user does, the files checked byte for byte and read back
// by our reader and by TagLib.
#include "player/tags/FileInfo.h"
#include "player/tags/Id3Module.h"
#include "player/tags/widgets/FrmID3.h"
#include "player/tags/clsMP3Info.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"
#include "tests/tags/TagTestSupport.h"
#include "player/common/FileSizeSignal.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace {

using tagtest::id3v1;
using tagtest::sha256;

// The genre byte of the tagged test files. The editor, clsMP3Info and TagLib are all expected to
// show it as "Rock", and since the genre box is disabled, a save has to put the same byte back.
constexpr unsigned char kRock = 17;

// What a message box showed before the test closed it.
struct SeenBox
{
    // Stays false when no box came up before the polling ran out, which keeps "no box" apart from
    // a box with empty texts.
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Closes the next message box that comes up, noting what it showed. Polls, so it may be armed
// before the box opens.
void closeNextBox(SeenBox &seen, int triesLeft = 200)
{
    // Looks every 5 ms; with the default of 200 tries left that makes 201 looks, about one second
    // in all. The timer also fires inside the box's own event loop, which is what lets it close a
    // box while the code that opened it is still blocked. `seen` is held by reference, so it must
    // outlive the polling.
    QTimer::singleShot(5, [&seen, triesLeft] {
        // The active modal widget may be the editor itself while no box is up yet; the cast then
        // gives null and the polling goes on.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // Everything is copied before accept(), because that lets the box's exec() return and
            // its owner may then destroy it.
            seen = {true, box->windowTitle(), box->text(), box->icon()};
            box->accept();
        } else if (triesLeft > 0) {
            closeNextBox(seen, triesLeft - 1);
        }
    });
}

// Runs the dialog modally; `drive` acts on it once it is up.
int runDialog(FrmID3 &dialog, const std::function<void(FrmID3 &)> &drive)
{
    // Queued before exec(), the call runs in the dialog's own event loop, once the dialog is
    // showing. `drive` must end the dialog (Save, Cancel or reject()), otherwise exec() does not
    // return and the test hangs. It is captured by copy, while the dialog is a reference that the
    // caller keeps alive.
    QTimer::singleShot(0, &dialog, [&dialog, drive] { drive(dialog); });
    return dialog.exec();
}

// The bytes an ID3v2 tag at the start takes (its header's syncsafe size, plus the header), 0 for none.
qsizetype id3v2Length(const QByteArray &file)
{
    if (!file.startsWith("ID3") || file.size() < 10)
        return 0;
    qsizetype size = 0;
    for (int i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char>(file[i]) & 0x7f);
    return size + 10;
}

// Lets a save that runs beside the window's thread end (and its message box, if any, be closed).
void waitForSave(FrmID3 &dialog)
{
    for (QDeadlineTimer patience(30000); dialog.saving() && !patience.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(dialog.saving()) << "the save never ended";
}

// Replaces the text of a box as the user would: select everything, type the new text. A character
// beyond ASCII comes as a keyboard of its script sends it: a key event carrying the text.
void retype(QLineEdit *box, const QString &text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(box, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The file's ID3v1 tag as TagLib reads it; the file must have one.
tagtest::TagLibView readWithTagLib(const QString &p)
{
    // The qualified name is needed, as a plain call would find this function and recurse without
    // end.
    const tagtest::TagLibView v = tagtest::readWithTagLib(p);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing tag is recorded
    // as a failure and a view with empty fields goes back to the caller.
    EXPECT_TRUE(v.present) << p.toStdString();
    return v;
}

class TagEditorTest : public tagtest::TagFileTest
{
protected:
    // The file is the shared audio plus one space-padded 128-byte block at its very end. Calling
    // it again with the same name writes the file afresh, dropping what a test had changed.
    QString taggedMp3(const QString &name = QStringLiteral("tagged.mp3"))
    {
        return mp3(name, id3v1("Old Title", "Old Artist", "Old Album", "1999", "old comment", kRock));
    }

    // A real wave and a real MIDI file, which have no tag.
    QStringList waveAndMidi()
    {
        const QString wav = path("tone.wav");
        const QString mid = path("tune.mid");
        EXPECT_TRUE(fixtures::makeToneWav(wav, 0.2));
        EXPECT_TRUE(fixtures::makeMidi(mid, 0.5));
        return {wav, mid};
    }
};

TEST_F(TagEditorTest, ShowsTheFilesTagWithItsControlsAsLaidOut)
{
    const QString p = taggedMp3();
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(p).ok());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("ID3 Editor"));
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.Filename(), p);

    struct Box
    {
        const char *name;
        QString text;
        bool enabled;
        int maxLength;
    };
    const Box boxes[] = {
        {"txtFilename", p, false, 32767},     {"txtSong", "Old Title", true, 30},
        {"txtArtist", "Old Artist", true, 30}, {"txtAlbum", "Old Album", true, 30},
        {"txtYear", "1999", true, 4},          {"txtGenre", "Rock", false, 32767},
        {"txtComments", "old comment", true, 30},
    };
    for (const Box &b : boxes) {
        auto *box = d.findChild<QLineEdit *>(QString::fromLatin1(b.name));
        ASSERT_TRUE(box) << b.name;
        EXPECT_EQ(box->text(), b.text) << b.name;
        EXPECT_EQ(box->isEnabled(), b.enabled) << b.name;
        EXPECT_EQ(box->maxLength(), b.maxLength) << b.name;
    }
    const std::pair<const char *, const char *> labels[] = {
        {"Label1", "Filename:"}, {"Label2", "Song:"},  {"Label3", "Artist:"},   {"Label4", "Album:"},
        {"Label5", "Year:"},     {"Label6", "Genre: "}, {"Label7", "Comments:"},
    };
    for (const auto &[name, caption] : labels) {
        auto *label = d.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->text(), QString::fromLatin1(caption));
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << name;
    }
    EXPECT_EQ(d.findChild<QPushButton *>("cmdSave")->text(), QStringLiteral("Save"));
    EXPECT_EQ(d.findChild<QPushButton *>("cmdCancel")->text(), QStringLiteral("Cancel"));
    // Rows top to bottom; year and genre side by side.
    EXPECT_LT(d.txtSong->y(), d.txtArtist->y());
    EXPECT_LT(d.txtAlbum->y(), d.txtYear->y());
    EXPECT_EQ(d.txtYear->y(), d.txtGenre->y());
    EXPECT_LT(d.txtYear->x(), d.txtGenre->x());
    EXPECT_LT(d.txtComments->y(), d.cmdSave->y());
}

// What a screen reader reads of the boxes: each named by the caption beside it (the label-for
// relation, and the caption without its colon as the name); Tab visits every control that takes
// input, in the order they stand, and comes round again.
TEST_F(TagEditorTest, EachBoxIsNamedByItsCaptionAndTabVisitsEveryControl)
{
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(taggedMp3()).ok());
    const std::pair<QLabel *, QLineEdit *> captioned[] = {
        {d.Label1, d.txtFilename}, {d.Label2, d.txtSong}, {d.Label3, d.txtArtist}, {d.Label4, d.txtAlbum},
        {d.Label5, d.txtYear},     {d.Label6, d.txtGenre}, {d.Label7, d.txtComments}};
    const char *names[] = {"Filename", "Song", "Artist", "Album", "Year", "Genre", "Comments"};
    for (std::size_t i = 0; i < std::size(captioned); ++i) {
        const auto &[label, box] = captioned[i];
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::EditableText) << names[i];
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(names[i]));
        EXPECT_EQ(label->buddy(), box) << names[i];
        const auto labels = read->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << names[i];
        EXPECT_EQ(labels.first().first->object(), label) << names[i];
    }

    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.txtSong->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // The file name and genre boxes are shown greyed, as they are not edited here.
    EXPECT_EQ(visited, (QStringList{"txtSong", "txtArtist", "txtAlbum", "txtYear", "txtComments", "cmdSave",
                                    "cmdCancel", "txtSong"}));
}

// The layout in twips (15 to a pixel): left, top, width, height of every control, and the inner area.
TEST(TagEditorLayout, ControlsStandWhereTheLayoutPutsThem)
{
    struct Place
    {
        const char *name;
        int left, top, width, height;
    };
    // The labels of the left column share one right edge, 855 twips: six of the seven stand in
    // that column, five as 120 + 735 and Label7 as 0 + 855. Label6 belongs to the genre box to the
    // right of the year.
    const Place places[] = {
        {"Label1", 120, 120, 735, 255},       {"txtFilename", 960, 120, 5895, 285},
        {"Label2", 120, 480, 735, 255},       {"txtSong", 960, 480, 3255, 285},
        {"Label3", 120, 840, 735, 255},       {"txtArtist", 960, 840, 3255, 285},
        {"Label4", 120, 1200, 735, 255},      {"txtAlbum", 960, 1200, 3255, 285},
        {"Label5", 120, 1560, 735, 255},      {"txtYear", 960, 1560, 615, 285},
        {"Label6", 2160, 1560, 855, 255},     {"txtGenre", 3120, 1560, 1095, 285},
        {"Label7", 0, 1920, 855, 255},        {"txtComments", 960, 1920, 3255, 285},
        {"cmdSave", 960, 2400, 855, 375},     {"cmdCancel", 2040, 2400, 855, 375},
    };
    FrmID3 d;
    // Every number in the table is a multiple of 15, so the integer division loses nothing.
    // txtSong, for example, goes from 960, 480, 3255, 285 to 64, 32, 217, 19 pixels, and the inner
    // area from 6990 by 2790 to 466 by 186.
    const auto px = [](int twips) { return twips / 15; };
    for (const Place &p : places) {
        auto *w = d.findChild<QWidget *>(QString::fromLatin1(p.name));
        ASSERT_TRUE(w) << p.name;
        EXPECT_EQ(w->geometry(), QRect(px(p.left), px(p.top), px(p.width), px(p.height))) << p.name;
    }
    EXPECT_EQ(d.size(), QSize(px(6990), px(2790)));
    // Equal minimum and maximum sizes are how a Qt window is kept from being resized.
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "fixed size";
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(TagEditorTest, SavingOverAnExistingTagKeepsLengthAudioAndGenre)
{
    const QString p = taggedMp3();
    const QByteArray before = fixtures::readAll(p);
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(p).ok());
    const int result = runDialog(d, [](FrmID3 &dlg) {
        retype(dlg.txtSong, QStringLiteral("Yesterday"));
        retype(dlg.txtArtist, QStringLiteral("The Beatles"));
        retype(dlg.txtAlbum, QString());
        retype(dlg.txtYear, QStringLiteral("65"));
        retype(dlg.txtComments, QStringLiteral("Remastered"));
        QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted) << "Save closes the dialog";

    // An ID3v2 tag in front, the audio as it was, the ID3v1 tag rewritten in its place at the end.
    const QByteArray after = fixtures::readAll(p);
    const qsizetype front = id3v2Length(after);
    ASSERT_GT(front, 10);
    ASSERT_EQ(after.size(), front + before.size());
    EXPECT_EQ(sha256(after.mid(front, before.size() - 128)), sha256(before.left(before.size() - 128)));
    EXPECT_EQ(after.right(128), id3v1("Yesterday", "The Beatles", "", "65", "Remastered", kRock));
    EXPECT_EQ(after.right(128).mid(3, 30), QByteArray("Yesterday") + QByteArray(21, ' '));
    EXPECT_EQ(after.right(128).mid(93, 4), QByteArray("65  "));

    clsMP3Info info;
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("Yesterday"));
    EXPECT_EQ(info.Year(), QStringLiteral("65"));
    EXPECT_EQ(info.Genre(), QStringLiteral("Rock")) << "no genre input: the genre stays";
    const tagtest::TagLibView t = readWithTagLib(p);
    EXPECT_EQ(t.title, QStringLiteral("Yesterday"));
    EXPECT_EQ(t.artist, QStringLiteral("The Beatles"));
    EXPECT_EQ(t.comment, QStringLiteral("Remastered"));
    EXPECT_EQ(t.genre, QStringLiteral("Rock"));
}

TEST_F(TagEditorTest, SavingAnUntaggedMp3AppendsOneTag)
{
    const QString p = mp3("plain.mp3");
    const QByteArray before = fixtures::readAll(p);
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(p).ok());
    EXPECT_EQ(d.txtGenre->text(), QString());
    const int result = runDialog(d, [](FrmID3 &dlg) {
        retype(dlg.txtSong, QStringLiteral("New Song"));
        retype(dlg.txtArtist, QStringLiteral("New Band"));
        retype(dlg.txtYear, QStringLiteral("2024"));
        QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const QByteArray after = fixtures::readAll(p);
    const qsizetype front = id3v2Length(after);
    ASSERT_GT(front, 10);
    ASSERT_EQ(after.size(), front + before.size() + 128);
    EXPECT_EQ(sha256(after.mid(front, before.size())), sha256(before));
    EXPECT_EQ(after.mid(after.size() - 128, 3), QByteArray("TAG"));

    clsMP3Info info;
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("New Song"));
    EXPECT_EQ(info.Artist(), QStringLiteral("New Band"));
    EXPECT_EQ(info.Year(), QStringLiteral("2024"));
    EXPECT_NE(info.Genre(), QStringLiteral("Blues")) << "a save never makes up a genre";
    EXPECT_EQ(readWithTagLib(p).title, QStringLiteral("New Song"));
}

TEST_F(TagEditorTest, TypingStopsAtEachFieldsWidth)
{
    const QString p = mp3("plain.mp3");
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(p).ok());
    runDialog(d, [](FrmID3 &dlg) {
        // An untagged MP3 shows the title worked out from its name; typing replaces it.
        EXPECT_EQ(dlg.txtSong->text(), QStringLiteral("plain"));
        retype(dlg.txtSong, QString(35, QLatin1Char('s')));
        retype(dlg.txtYear, QStringLiteral("199912"));
        retype(dlg.txtComments, QString(40, QLatin1Char('c')));
        QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
    });
    EXPECT_EQ(d.txtSong->text().size(), 30);
    EXPECT_EQ(d.txtYear->text(), QStringLiteral("1999"));
    const QByteArray tag = fixtures::readAll(p).right(128);
    EXPECT_EQ(tag.mid(3, 30), QByteArray(30, 's'));
    EXPECT_EQ(tag.mid(93, 4), QByteArray("1999"));
    EXPECT_EQ(tag.mid(97, 30), QByteArray(30, 'c'));
}

// Names of untagged MP3s can give texts longer than a field: the box shows them whole, the user may
// shorten them but not lengthen them, and a save cuts them to the field's width.
TEST_F(TagEditorTest, LongerTextsThanTheLimitAreShownWholeAndOnlyShortened)
{
    struct Case
    {
        const char *fileName;
        QLineEdit *FrmID3::*box;
        const char *shown;
        int offset; // of the field in the tag block
    };
    const Case cases[] = {
        {"An_Uncommonly_Long_Song_Title_For_A_Test.mp3", &FrmID3::txtSong,
         "An Uncommonly Long Song Title For A Test", 3},
        {"A Band Whose Name Runs Past The Limit - 01 - T.mp3", &FrmID3::txtArtist,
         "A Band Whose Name Runs Past The Limit", 33},
        {"Band - An Album Whose Name Runs Past The Limit - 01 - X.mp3", &FrmID3::txtAlbum,
         "An Album Whose Name Runs Past The Limit", 63},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString p = mp3(QString::fromLatin1(c.fileName));
        FrmID3 d;
        ASSERT_TRUE(d.setFilename(p).ok());
        QLineEdit *box = d.*c.box;
        const QString shown = QString::fromLatin1(c.shown);
        ASSERT_GT(shown.size(), 30);
        EXPECT_EQ(box->text(), shown) << "shown whole";

        box->end(false);
        QTest::keyClicks(box, QStringLiteral("z"));
        EXPECT_EQ(box->text(), shown) << "typing never lengthens it";
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), shown.chopped(1));
        QTest::keyClicks(box, QStringLiteral("z"));
        EXPECT_EQ(box->text(), shown.chopped(1)) << "still above the limit";
        box->home(false);
        QTest::keyClick(box, Qt::Key_Delete);
        EXPECT_EQ(box->text(), shown.mid(1, shown.size() - 2)) << "edits away from the end work";

        runDialog(d, [](FrmID3 &dlg) { QTest::mouseClick(dlg.cmdSave, Qt::LeftButton); });
        EXPECT_EQ(fixtures::readAll(p).right(128).mid(c.offset, 30), shown.mid(1, 30).toLatin1())
            << "the save cuts to the field's width";

        retype(box, QString(35, QLatin1Char('s')));
        EXPECT_EQ(box->text(), QString(30, QLatin1Char('s'))) << "retyped text meets the limit again";
    }
}

// Most other writers pad with NUL bytes. The boxes show the texts up to the first NUL, so the user
// can add to them; the ID3v1.1 track number behind the comment is kept by the save, so TagLib still
// finds the track.
TEST_F(TagEditorTest, NulPaddingFromOtherWritersCanBeTypedOver)
{
    QByteArray comment = QByteArray("live") + QByteArray(24, '\0');
    comment += '\0';
    comment += char(5); // track 5
    const QString p = mp3("nul.mp3", id3v1("Yesterday", "Band", "Album", "1965", comment, kRock, '\0'));
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(p).ok());
    EXPECT_EQ(d.txtSong->text(), QStringLiteral("Yesterday"));
    EXPECT_EQ(d.txtArtist->text(), QStringLiteral("Band"));
    EXPECT_EQ(d.txtAlbum->text(), QStringLiteral("Album"));
    EXPECT_EQ(d.txtYear->text(), QStringLiteral("1965"));
    EXPECT_EQ(d.txtComments->text(), QStringLiteral("live"));

    runDialog(d, [](FrmID3 &dlg) {
        dlg.txtSong->end(false);
        QTest::keyClicks(dlg.txtSong, QStringLiteral(" Remix"));
        QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
    });
    EXPECT_EQ(d.txtSong->text(), QStringLiteral("Yesterday Remix"));
    const QByteArray tag = fixtures::readAll(p).right(128);
    EXPECT_EQ(tag.mid(3, 30), QByteArray("Yesterday Remix") + QByteArray(15, ' '));
    EXPECT_EQ(tag.mid(33, 30), QByteArray("Band") + QByteArray(26, ' '));
    EXPECT_EQ(tag.mid(97, 30), QByteArray("live") + QByteArray(24, ' ') + QByteArray(1, '\0') + char(5))
        << "the track byte is kept";

    TagLib::MPEG::File file(QFile::encodeName(p).constData(), false);
    ASSERT_TRUE(file.ID3v1Tag(false));
    EXPECT_EQ(file.ID3v1Tag(false)->track(), 5u);
    EXPECT_EQ(file.ID3v1Tag(false)->title(), TagLib::String("Yesterday Remix"));
}

TEST_F(TagEditorTest, CancelAndEscapeWriteNothing)
{
    const QString p = taggedMp3();
    const QByteArray before = fixtures::readAll(p);
    for (bool escape : {false, true}) {
        FrmID3 d;
        ASSERT_TRUE(d.setFilename(p).ok());
        const int result = runDialog(d, [escape](FrmID3 &dlg) {
            retype(dlg.txtSong, QStringLiteral("Never saved"));
            if (escape)
                QTest::keyClick(dlg.txtSong, Qt::Key_Escape);
            else
                QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(fixtures::readAll(p), before) << (escape ? "Esc" : "Cancel");
    }
}

// Esc while a save runs: the dialog closes once the save has ended (cancelled, or done if it was
// past the point of no return), and the file is whole either way: its old tag or the new one.
TEST_F(TagEditorTest, EscapeDuringASaveClosesWhenItHasEnded)
{
    const QString p = taggedMp3();
    const QByteArray before = fixtures::readAll(p);
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(p).ok());
    bool wasSaving = false;
    const int result = runDialog(d, [&](FrmID3 &dlg) {
        retype(dlg.txtSong, QStringLiteral("Maybe"));
        QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
        wasSaving = dlg.saving();
        dlg.reject();
    });
    EXPECT_TRUE(wasSaving) << "the save runs beside the window's thread";
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(d.saving());
    clsMP3Info info;
    info.setFilename(p);
    const bool saved = fixtures::readAll(p) != before;
    EXPECT_EQ(info.Title(), saved ? QStringLiteral("Maybe") : QStringLiteral("Old Title")) << "changed only as a whole";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no copy left";
}

// The refusals: the file stays byte for byte as it was, the user is told why, and the dialog stays
// open with what was typed.
class RefusedSaveTest : public TagEditorTest
{
protected:
    // Clicks Save on an open dialog for p, then cancels; returns the message box seen.
    SeenBox saveRefused(const QString &p, const std::function<void()> &beforeSave = {},
                        const std::function<void()> &afterSave = {}, const QString &title = QStringLiteral("Typed"))
    {
        SeenBox seen;
        FrmID3 d;
        EXPECT_TRUE(d.setFilename(p).ok());
        bool stillOpen = false;
        QString typed;
        const int result = runDialog(d, [&](FrmID3 &dlg) {
            retype(dlg.txtSong, title);
            if (beforeSave)
                beforeSave();
            closeNextBox(seen);
            QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
            waitForSave(dlg);
            if (afterSave)
                afterSave();
            stillOpen = dlg.isVisible();
            typed = dlg.txtSong->text();
            dlg.reject();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(stillOpen) << "a refused save leaves the dialog open";
        EXPECT_EQ(typed, title);
        EXPECT_TRUE(seen.shown) << "the user is told";
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Unable to write"))) << seen.text.toStdString();
        return seen;
    }
};

TEST_F(RefusedSaveTest, WaveAndMidiFilesAreNotGivenATagNothingReads)
{
    for (const QString &p : waveAndMidi()) {
        const QByteArray before = fixtures::readAll(p);
        const SeenBox seen = saveRefused(p);
        EXPECT_TRUE(seen.text.contains(p)) << seen.text.toStdString();
        EXPECT_EQ(fixtures::readAll(p), before) << "no 128 bytes appended to " << p.toStdString();
    }
}

// Any script goes into the ID3v2 tag in UTF-8 (which the row shows, preferring it); the ID3v1 tag
// holds what Latin-1 can and "?" for the rest, in its fixed layout.
struct WorldCase
{
    const char *name;
    QLineEdit *FrmID3::*box;
    QString text;
    const char *frame;   // the ID3v2 frame it goes in
    int offset, width;   // its ID3v1 field
    QByteArray latin1;   // what that field then holds, padded
};

class WorldTexts : public TagEditorTest, public ::testing::WithParamInterface<WorldCase>
{
};

TEST_P(WorldTexts, GoIntoTheId3v2TagAndAsLatin1IntoTheId3v1Tag)
{
    const WorldCase &c = GetParam();
    for (const QString &p : {taggedMp3(), mp3("plain.mp3")}) {
        FrmID3 d;
        ASSERT_TRUE(d.setFilename(p).ok());
        const int result = runDialog(d, [&](FrmID3 &dlg) {
            retype(dlg.*c.box, c.text);
            QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
        });
        ASSERT_EQ(result, QDialog::Accepted) << p.toStdString();
        TagLib::MPEG::File file(QFile::encodeName(p).constData(), false);
        ASSERT_TRUE(file.hasID3v2Tag());
        EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 4u);
        const auto &frames = file.ID3v2Tag()->frameListMap()[c.frame];
        ASSERT_FALSE(frames.isEmpty()) << c.frame;
        EXPECT_EQ(QString::fromStdString(frames.front()->toString().to8Bit(true)), c.text);
        const QByteArray field = fixtures::readAll(p).right(128).mid(c.offset, c.width);
        EXPECT_EQ(field, c.latin1 + QByteArray(c.width - c.latin1.size(), ' '));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WorldTexts,
    ::testing::Values(
        WorldCase{"CyrillicTitle", &FrmID3::txtSong, QString::fromUtf8("Вечерний дождь"), "TIT2", 3, 30,
                  "???????? ?????"},
        WorldCase{"JapaneseArtist", &FrmID3::txtArtist, QString::fromUtf8("日本の歌"), "TPE1", 33, 30, "????"},
        WorldCase{"GreekInAlbum", &FrmID3::txtAlbum, QString::fromUtf8("Best of Ωmega"), "TALB", 63, 30,
                  "Best of ?mega"},
        WorldCase{"AccentsInComment", &FrmID3::txtComments, QString::fromUtf8("Été à Noël, 5 €"), "COMM", 97, 30,
                  "\xC9t\xE9 \xE0 No\xEBl, 5 ?"}),
    [](const auto &info) { return std::string(info.param.name); });

// Accents typed as separate marks are composed, so they fit Latin-1 and are saved as one byte.
TEST_F(TagEditorTest, ComposedAccentsAreSaved)
{
    const QString p = taggedMp3();
    FrmID3 d;
    ASSERT_TRUE(d.setFilename(p).ok());
    const int result = runDialog(d, [](FrmID3 &dlg) {
        retype(dlg.txtSong, QString::fromUtf8("Café crème"));
        QTest::mouseClick(dlg.cmdSave, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(fixtures::readAll(p).right(128).mid(3, 30), QByteArray("Caf\xE9 cr\xE8me") + QByteArray(20, ' '));
}

TEST_F(RefusedSaveTest, AFileGoneSinceTheDialogOpenedIsNotCreated)
{
    const QString p = taggedMp3();
    // The file goes after the dialog has loaded it and just before the click. A writer that
    // creates what it cannot find would leave a new file behind, which the last check would see.
    const SeenBox seen = saveRefused(p, [&] { ASSERT_TRUE(QFile::remove(p)); });
    EXPECT_TRUE(seen.text.contains(p)) << seen.text.toStdString();
    EXPECT_FALSE(QFile::exists(p));
}

// A save that cannot be written whole (here a file-size limit stops the copy part way, as a full
// disk would) is told, and the file keeps every byte.
TEST_F(RefusedSaveTest, ASaveThatCannotBeWrittenWholeLeavesTheFile)
{
    common::IgnoreFileSizeSignal();
    for (const QString &p : {taggedMp3(), mp3("plain.mp3")}) {
        const QByteArray before = fixtures::readAll(p);
        std::unique_ptr<fixtures::FileSizeLimit> limit;
        const SeenBox seen = saveRefused(
            p, [&] { limit = std::make_unique<fixtures::FileSizeLimit>(rlim_t(before.size() / 2)); },
            [&] { limit.reset(); });
        EXPECT_TRUE(seen.text.contains(QStringLiteral("File too large"))) << seen.text.toStdString();
        EXPECT_TRUE(seen.text.contains(p)) << seen.text.toStdString();
        EXPECT_EQ(fixtures::readAll(p), before) << p.toStdString();
    }
}

// ---- the "&File Info" command ----

struct Row
{
    QString path, title, artist, album = {};
};

// A playlist of rows and an engine's open file; EditTag runs the real dialog, driven by the test.
class FakeFileInfoHost : public FileInfoHost
{
public:
    int SelectedSong() const override { return selected; }
    int SongCount() const override { return int(rows.size()); }
    QString SongPath(int n) const override { return n >= 1 && n <= int(rows.size()) ? rows[n - 1].path : QString(); }
    void SetSongTexts(int n, const QString &title, const QString &artist, const QString &album) override
    {
        rows.at(std::size_t(n - 1)).title = title;
        rows.at(std::size_t(n - 1)).artist = artist;
        rows.at(std::size_t(n - 1)).album = album;
    }
    bool PreferID3v2() const override { return preferId3v2; }
    QString MediaFile() const override { return mediaFile; }
    void ShowError(const QString &title, const QString &text) override { errors << title + " | " + text; }
    bool ReadBeside(const std::function<void()> &read) override
    {
        ++readsBeside;
        read();
        return true;
    }
    void EditTag(const QString &path, const fileinfo::TextsToEdit &shown) override
    {
        edited << path;
        FrmID3 dialog;
        dialog.setFilename(path, shown);
        runDialog(dialog, drive);
    }

    std::vector<Row> rows;
    int selected = 0;
    bool preferId3v2 = false;
    QString mediaFile;
    QStringList errors;
    QStringList edited;
    int readsBeside = 0;
    // Cancels at once unless a test sets its own steps; without this default the modal dialog
    // would wait for ever.
    std::function<void(FrmID3 &)> drive = [](FrmID3 &d) { d.reject(); };
};

class FileInfoTest : public TagEditorTest
{
protected:
    FakeFileInfoHost host;
};

TEST_F(FileInfoTest, SavingRefreshesTheRowFromTheFile)
{
    const QString p = taggedMp3();
    host.rows = {{"/elsewhere/a.mp3", "A", "B"}, {p, "Old Title", "Old Artist"}};
    host.selected = 2;
    host.drive = [](FrmID3 &d) {
        retype(d.txtSong, QStringLiteral("  Fresh  "));
        retype(d.txtArtist, QStringLiteral("Band"));
        retype(d.txtAlbum, QStringLiteral("Disc"));
        QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    };
    ASSERT_TRUE(mnuFileInfo_Click(host).ok());
    EXPECT_EQ(host.edited, QStringList{p});
    EXPECT_EQ(host.readsBeside, 3) << "the file's kind, the editor's texts and the row's texts, read beside the window's thread";
    EXPECT_EQ(host.rows[1].title, QStringLiteral("Fresh")) << "as the reader gives it, trimmed";
    EXPECT_EQ(host.rows[1].artist, QStringLiteral("Band"));
    EXPECT_EQ(host.rows[1].album, QStringLiteral("Disc")) << "for the album column";
    EXPECT_EQ(host.rows[0].title, QStringLiteral("A"));
}

// The same song in the playlist more than once: every row of it shows what was saved, and after a
// refused save what the file still holds, never the typed text.
TEST_F(FileInfoTest, EveryRowOfTheFileShowsWhatWasSaved)
{
    const QString p = taggedMp3();
    const QString other = taggedMp3(QStringLiteral("other.mp3"));
    host.rows = {{p, "Old Title", "Old Artist"}, {other, "Old Title", "Old Artist"}, {p, "Old Title", "Old Artist"}};
    host.selected = 3;
    host.drive = [](FrmID3 &d) {
        retype(d.txtSong, QStringLiteral("Saved Title"));
        QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    };
    ASSERT_TRUE(mnuFileInfo_Click(host).ok());
    EXPECT_EQ(host.rows[0].title, QStringLiteral("Saved Title"));
    EXPECT_EQ(host.rows[2].title, QStringLiteral("Saved Title"));
    EXPECT_EQ(host.rows[1].title, QStringLiteral("Old Title")) << "another file's row";

    const QByteArray before = fixtures::readAll(p);
    SeenBox seen;
    host.selected = 1;
    common::IgnoreFileSizeSignal();
    host.drive = [&](FrmID3 &d) {
        retype(d.txtSong, QString::fromUtf8("Вечерний дождь"));
        closeNextBox(seen);
        fixtures::FileSizeLimit limit(rlim_t(before.size() / 2));
        QTest::mouseClick(d.cmdSave, Qt::LeftButton);
        waitForSave(d);
        d.reject();
    };
    ASSERT_TRUE(mnuFileInfo_Click(host).ok());
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.text.contains(QStringLiteral("File too large"))) << seen.text.toStdString();
    EXPECT_EQ(fixtures::readAll(p), before);
    EXPECT_EQ(host.rows[0].title, QStringLiteral("Saved Title"));
    EXPECT_EQ(host.rows[2].title, QStringLiteral("Saved Title"));
}

TEST_F(FileInfoTest, CancellingStillRefreshesTheRow)
{
    const QString tagged = taggedMp3();
    host.rows = {{tagged, "stale", "stale"}};
    host.selected = 1;
    ASSERT_TRUE(mnuFileInfo_Click(host).ok());
    EXPECT_EQ(host.rows[0].title, QStringLiteral("Old Title"));
    EXPECT_EQ(host.rows[0].artist, QStringLiteral("Old Artist"));
    EXPECT_EQ(host.edited, QStringList{tagged});
    EXPECT_TRUE(host.errors.isEmpty());
}

// A wave or MIDI file has no tag: the command says so at once, the editor never opens, and the row
// and the file stay as they were.
TEST_F(FileInfoTest, WaveAndMidiFilesAreToldAtOnceTheyHaveNoTag)
{
    for (const QString &p : waveAndMidi()) {
        const QByteArray before = fixtures::readAll(p);
        host = FakeFileInfoHost();
        host.rows = {{p, p.chopped(4), "Unknown"}};
        host.selected = 1;
        ASSERT_TRUE(mnuFileInfo_Click(host).ok());
        EXPECT_TRUE(host.edited.isEmpty());
        EXPECT_EQ(host.errors, QStringList{fileinfo::kNoFileTitle + " | " + fileinfo::kNoTagText.arg(p)});
        EXPECT_EQ(host.rows[0].title, p.chopped(4));
        EXPECT_EQ(host.rows[0].artist, QStringLiteral("Unknown"));
        EXPECT_EQ(fixtures::readAll(p), before);
    }
}

// A cancelled editor leaves the tags as they were: a row that shows the file's ID3v2 title keeps
// showing it, and with "Prefer ID3v2 tags" so does a file that has both tags.
TEST_F(FileInfoTest, RefreshKeepsTheId3v2TitleWhereThePlaylistTakesIt)
{
    const QByteArray data = "\3" + QStringLiteral("V2 \u00E9t\u00E9 title").toUtf8();
    const char size[4] = {0, 0, 0, char(data.size())};
    const QByteArray frame = "TIT2" + QByteArray(size, 4) + QByteArray(2, '\0') + data;
    const char tagSize[4] = {0, 0, 0, char(frame.size())};
    const QByteArray id3v2 = QByteArray("ID3\x04\x00\x00", 6) + QByteArray(tagSize, 4) + frame;
    const QString v2Only = mp3("v2.mp3");
    ASSERT_TRUE(fixtures::writeAll(v2Only, id3v2 + fixtures::readAll(v2Only)));
    const QString both = taggedMp3("both.mp3");
    ASSERT_TRUE(fixtures::writeAll(both, id3v2 + fixtures::readAll(both)));
    const QString title = QStringLiteral("V2 \u00E9t\u00E9 title");

    struct Case { QString path; bool prefer; QString title; };
    const Case cases[] = {{v2Only, false, title}, {v2Only, true, title}, {both, false, "Old Title"}, {both, true, title}};
    for (const Case &c : cases) {
        host.rows = {{c.path, "row", "row"}};
        host.selected = 1;
        host.preferId3v2 = c.prefer;
        ASSERT_TRUE(mnuFileInfo_Click(host).ok());
        EXPECT_EQ(host.rows[0].title, c.title) << c.path.toStdString() << " " << c.prefer;
    }
}

TEST_F(FileInfoTest, TheFileTheEngineHasOpenIsRefusedIgnoringCase)
{
    const QString p = taggedMp3(QStringLiteral("Song.mp3"));
    const QByteArray before = fixtures::readAll(p);
    const std::pair<QString, bool> cases[] = {
        {p, true},
        {p.toUpper(), true},
        {p.toLower(), true},
        {path("Other.mp3"), false},
        {QString(), false},
    };
    for (const auto &[open, refused] : cases) {
        host.rows = {{p, "row title", "row artist"}};
        host.selected = 1;
        host.mediaFile = open;
        host.errors.clear();
        host.edited.clear();
        ASSERT_TRUE(mnuFileInfo_Click(host).ok());
        if (refused) {
            EXPECT_EQ(host.errors, QStringList{"Dumbass | Unable to write ID3 tag.\r\nThe file might be in use."})
                << open.toStdString();
            EXPECT_TRUE(host.edited.isEmpty());
            EXPECT_EQ(host.rows[0].title, QStringLiteral("row title")) << "nothing refreshed";
        } else {
            EXPECT_TRUE(host.errors.isEmpty()) << open.toStdString();
            EXPECT_EQ(host.edited, QStringList{p});
            EXPECT_EQ(host.rows[0].title, QStringLiteral("Old Title"));
        }
    }
    EXPECT_EQ(fixtures::readAll(p), before);
}

TEST_F(FileInfoTest, NoSelectedRowDoesNothing)
{
    host.rows = {{taggedMp3(), "x", "y"}};
    host.selected = 0;
    ASSERT_TRUE(mnuFileInfo_Click(host).ok());
    EXPECT_TRUE(host.edited.isEmpty());
    EXPECT_TRUE(host.errors.isEmpty());
    EXPECT_EQ(host.rows[0].title, QStringLiteral("x"));
}

// "victim.txt\0.mp3" passes every test made on the whole text (it contains ".mp3"), but the system
// would read and write "victim.txt": the reader, the writer and the command all refuse it, and the
// file before the NUL keeps every byte.
TEST_F(FileInfoTest, ANameHoldingANulLeavesTheFileBeforeItAlone)
{
    const QString victim = path("victim.txt");
    const QByteArray before = QByteArray("precious words\n") + tagtest::id3v1("Looks Like A Tag");
    ASSERT_TRUE(fixtures::writeAll(victim, before));
    const QString nul = victim + QChar(u'\0') + QStringLiteral(".mp3");

    clsMP3Info info;
    info.setFilename(nul);
    EXPECT_EQ(info.Title(), QString());
    TagRecord record;
    record.Title = QStringLiteral("Overwritten");
    EXPECT_FALSE(WriteTag(nul, record).ok());

    host.rows = {{nul, "row title", "row artist"}};
    host.selected = 1;
    host.drive = [](FrmID3 &d) {
        retype(d.txtSong, QStringLiteral("Overwritten"));
        QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    };
    ASSERT_TRUE(mnuFileInfo_Click(host).ok());
    EXPECT_TRUE(host.edited.isEmpty());
    EXPECT_EQ(host.errors, QStringList{fileinfo::kNoFileTitle + " | " + fileinfo::kNulText});
    EXPECT_EQ(host.rows[0].title, QStringLiteral("row title"));
    EXPECT_EQ(fixtures::readAll(victim), before);
}

// A file that exists but cannot be read is a failure with the reader's words for the caller to
// tell: before the editor opens (the editor then stays shut), or when the rows are refreshed after
// it closed (they keep their texts). The file has no rights for anyone; the reads run on this
// thread, whose file rights become those of a user without privileges at the moment the file is
// to be unreadable.
TEST_F(FileInfoTest, AFileThatCannotBeReadIsAFailureThatNamesIt)
{
    const QString p = taggedMp3();
    const QByteArray name = QFile::encodeName(p);
    ASSERT_EQ(::chmod(name.constData(), 0), 0);
    tagtest::AtScopeEnd reopen([&] { ::chmod(name.constData(), 0644); });
    {
        fixtures::UnprivilegedFiles unprivileged;
        if (!fixtures::UnprivilegedFiles::works(p))
            GTEST_SKIP() << "file permissions cannot be put in force for this process";
    }
    host.rows = {{p, "row title", "row artist"}};
    host.selected = 1;

    for (const bool beforeTheEditor : {true, false}) {
        SCOPED_TRACE(beforeTheEditor ? "before the editor" : "after the editor");
        host.edited.clear();
        std::optional<fixtures::UnprivilegedFiles> unprivileged;
        if (beforeTheEditor)
            unprivileged.emplace();
        host.drive = [&](FrmID3 &d) {
            unprivileged.emplace();
            d.reject();
        };
        const common::Outcome<> done = mnuFileInfo_Click(host);
        unprivileged.reset();
        ASSERT_FALSE(done.ok());
        EXPECT_TRUE(done.message().contains(p)) << done.message().toStdString();
        EXPECT_TRUE(done.message().contains(QStringLiteral("Permission denied"))) << done.message().toStdString();
        EXPECT_EQ(host.edited.isEmpty(), beforeTheEditor);
        EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
        EXPECT_EQ(host.rows[0].title, QStringLiteral("row title"));
    }
    FrmID3 d;
    fixtures::UnprivilegedFiles unprivileged;
    const common::Outcome<> shown = d.setFilename(p);
    ASSERT_FALSE(shown.ok());
    EXPECT_TRUE(shown.message().contains(p)) << shown.message().toStdString();
    EXPECT_EQ(d.Filename(), QString());
}

} // namespace

// The editor shows the tag the row shows, and saves into it: an MP3 whose ID3v2 tag names the song
// (and whose folders name another artist) shows the tag's texts, not what the names give.
TEST_F(FileInfoTest, TheEditorShowsTheTagTheRowShows)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("Folder Band - Folder Album"));
    const QString p = mp3("Folder Band - Folder Album/01 - name title.mp3");
    ASSERT_TRUE(tagtest::python(QStringLiteral(R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, COMM, TCON
t = ID3()
t.add(TIT2(encoding=3, text="Тег"))
t.add(TPE1(encoding=3, text="タグの歌手"))
t.add(TALB(encoding=3, text="Tag Album"))
t.add(TDRC(encoding=3, text="2003"))
t.add(COMM(encoding=3, lang="eng", desc="", text="tag comment"))
t.add(TCON(encoding=3, text="Jazz"))
t.save(sys.argv[1])
)"), {p}));
    for (const bool prefer : {false, true}) {
        FrmID3 d;
        ASSERT_TRUE(d.setFilename(p, prefer).ok());
        EXPECT_EQ(d.txtSong->text(), QString::fromUtf8("Тег"));
        EXPECT_EQ(d.txtArtist->text(), QString::fromUtf8("タグの歌手"));
        EXPECT_EQ(d.txtAlbum->text(), QStringLiteral("Tag Album"));
        EXPECT_EQ(d.txtYear->text(), QStringLiteral("2003"));
        EXPECT_EQ(d.txtComments->text(), QStringLiteral("tag comment"));
        EXPECT_EQ(d.txtGenre->text(), QStringLiteral("Jazz"));
    }
    // The row then shows the ID3v2 tag as "Prefer ID3v2 tags" has it (without it, the ID3v1 tag that
    // the save adds comes first, in Latin-1).
    host.rows = {{p, "row", "row"}};
    host.selected = 1;
    host.preferId3v2 = true;
    host.drive = [](FrmID3 &d) {
        retype(d.txtArtist, QString::fromUtf8("Новый"));
        QTest::mouseClick(d.cmdSave, Qt::LeftButton);
    };
    ASSERT_TRUE(mnuFileInfo_Click(host).ok());
    EXPECT_EQ(host.rows[0].title, QString::fromUtf8("Тег"));
    EXPECT_EQ(host.rows[0].artist, QString::fromUtf8("Новый"));
}

// FLAC, Ogg, Opus and M4A files: the editor shows their own tag, with no typing limit (these tags
// hold texts of any length), saves into it, and the row shows what was saved.
TEST_F(FileInfoTest, FilesWithTagsOfTheirOwnAreEditedInThem)
{
    const QString title = QString::fromUtf8("Очень длинное название песни, длиннее тридцати знаков");
    for (const char *name : {"song.flac", "song.ogg", "song.oga", "song.opus", "SONG.M4A"}) {
        const QString song = path(QString::fromLatin1(name));
        ASSERT_TRUE(fixtures::makeTaggedSong(song, 0.2)) << name;
        ASSERT_TRUE(fixtures::writeTags(song, {QStringLiteral("Own Title"), QStringLiteral("Own Artist"), {}})) << name;
        host = FakeFileInfoHost();
        host.rows = {{song, "Own Title", "Own Artist"}};
        host.selected = 1;
        QString shown;
        host.drive = [&](FrmID3 &d) {
            shown = d.txtSong->text() + " / " + d.txtArtist->text();
            retype(d.txtSong, title);
            QTest::mouseClick(d.cmdSave, Qt::LeftButton);
        };
        ASSERT_TRUE(mnuFileInfo_Click(host).ok());
        EXPECT_EQ(host.edited, QStringList{song}) << name;
        EXPECT_TRUE(host.errors.isEmpty()) << name;
        EXPECT_EQ(shown, QStringLiteral("Own Title / Own Artist")) << name;
        EXPECT_EQ(host.rows[0].title, title) << name;
        EXPECT_EQ(host.rows[0].artist, QStringLiteral("Own Artist")) << name;
        const std::optional<fixtures::SongTags> back = fixtures::readTagsByMutagen(song);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->title, title) << name;
        EXPECT_EQ(back->artist, QStringLiteral("Own Artist")) << name;
    }
}
