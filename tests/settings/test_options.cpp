// The options dialog, driven as the user drives it: real widgets under the offscreen platform, keys
// typed into the title box, boxes clicked, the close button. The record behind it is a small host
// with a three-song playlist.
#include "tests/support/Fixtures.h"
#include "tests/support/OptionWindows.h"
#include "player/settings/OptionsHost.h"
#include "player/settings/OptionsLogic.h"
#include "player/settings/widgets/frmOptions.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Record = PlayerOptions;

} // namespace

// Where the test's expectations find it when they print a record.
std::ostream &operator<<(std::ostream &out, const PlayerOptions &r)
{
    // The switches print as 1 or 0, and the title stands in quotes so that spaces at its ends can
    // be seen in a failure message.
    return out << "{save " << r.saveSettings << ", playlist " << r.savePlaylist << ", scroll " << r.scrollTitle
               << ", confirm " << r.confirmDelete << ", \"" << r.playerName.toStdString() << "\", prefer "
               << r.preferId3v2 << ", more " << r.moreFormats << ", gapless " << r.gapless << ", gain "
               << r.replayGain << "}";
}

namespace {

// Keeps the options in a plain record that a test can set before opening the dialog and look at
// while it is open, to tell what is written at once from what waits for the close.
class FakeOptionsHost : public OptionsHost
{
public:
    // Returns a copy, so changes the dialog makes to it reach the record only through setOptions.
    PlayerOptions options() const override { return record; }
    void setOptions(const PlayerOptions &options) override { record = options; }
    void setFormTitleAndCaption(const QString &text) override
    {
        // The last caption and the list of all of them are both kept: the list shows that each key
        // rebuilt the caption once, which the last text alone could not.
        sFormTitle = text;
        captions << text;
    }
    std::optional<CaptionSong> selectedSong() const override
    {
        // Rows count from 1 and 0 means no selection, so row 3 is songs[2], "Song" by "Band". A
        // row past the end, or any row of an empty list, gives no song.
        if (selected < 1 || selected > int(songs.size()))
            return std::nullopt;
        return songs[std::size_t(selected - 1)];
    }

    // These three switches start off whatever PlayerOptions itself defaults to. A test that
    // assigns a whole Record with fewer values puts the defaults back for the members it leaves
    // out.
    FakeOptionsHost() { record.preferId3v2 = record.moreFormats = record.gapless = false; }

    Record record;
    // A text no caption rebuild would produce, so a test can tell "never called" from "called with
    // an empty caption".
    QString sFormTitle = QStringLiteral("untouched");
    QStringList captions;
    std::vector<CaptionSong> songs = {{"Intro", "Nobody"}, {"Second", "Someone"}, {"Song", "Band"}};
    int selected = 0;
};

using option_windows::clickBox;

// Holds one host and at most one dialog per test. A test sets up the host first, then calls
// open(), because the controls are filled from the record at opening.
class OptionsDialogTest : public ::testing::Test
{
protected:
    // ShowOptions puts the new dialog into the pointer it is given. The check is an EXPECT because
    // an ASSERT returns without a value and cannot stand in a function that returns a reference.
    frmOptions &open()
    {
        frmOptions::ShowOptions(dialog, host, nullptr);
        EXPECT_TRUE(dialog);
        return *dialog;
    }

    // A failed ASSERT here leaves only this helper; the test that called it goes on.
    void closeDialog() { ASSERT_TRUE(option_windows::closedAndGone(dialog)); }

    // Removes a dialog that a test left open while the host it uses still exists. After a close
    // the pointer is null, and deleting null does nothing.
    void TearDown() override { delete dialog.data(); }

    FakeOptionsHost host;
    // Becomes null by itself when the dialog is destroyed, so it never dangles after a close. It
    // does not own the dialog, hence the delete in TearDown.
    QPointer<frmOptions> dialog;
};

class OpenCloseTest : public OptionsDialogTest, public ::testing::WithParamInterface<Record>
{
};

TEST_P(OpenCloseTest, OpeningFillsTheControlsAndClosingUntouchedKeepsTheRecord)
{
    // A copy of its own, since closing the dialog may write to host.record and the comparison
    // afterwards needs the values from before.
    const Record start = GetParam();
    host.record = start;
    frmOptions &d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Player Options"));
    EXPECT_EQ(d.Text1->text(), start.playerName);
    EXPECT_EQ(d.cbSave->isChecked(), start.saveSettings);
    EXPECT_EQ(d.cbSavePlaylist->isChecked(), start.savePlaylist);
    EXPECT_EQ(d.cbScroll->isChecked(), start.scrollTitle);
    EXPECT_EQ(d.cbDelete->isChecked(), start.confirmDelete);
    closeDialog();
    EXPECT_EQ(host.record, start);
    EXPECT_EQ(host.sFormTitle, QStringLiteral("untouched")) << "closing does not rebuild the caption";
}

// The third and fourth records set the four switches in opposite alternation, so two boxes wired
// to each other's option would show. The last title has spaces at both ends, which must come
// through the text box and back untrimmed.
INSTANTIATE_TEST_SUITE_P(Records, OpenCloseTest,
                         ::testing::Values(Record{}, Record{true, true, true, true, "Quenlo Deluxe"},
                                           Record{true, false, true, false, "A"},
                                           Record{false, true, false, true, "  spaced / title  "}));

TEST_F(OptionsDialogTest, ControlsCarryTheirNamesAndCaptions)
{
    frmOptions &d = open();
    const std::pair<const char *, const char *> boxes[] = {{"cbSave", "Save Settings on Exit"},
                                                          {"cbSavePlaylist", "Save Playlist on Exit"},
                                                          {"cbScroll", "Scroll Title"},
                                                          {"cbDelete", "Confirm Song Deletion"},
                                                          {"cbPreferID3v2", "Prefer ID3v2 tags"},
                                                          {"cbMoreFormats", "Play FLAC, Ogg, Opus and M4A files"},
                                                          {"cbGapless", "Gapless playback"}};
    for (const auto &[name, caption] : boxes) {
        // Looks the box up by its object name, so this fails if the name is missing or belongs to
        // another kind of widget, even when the dialog's member is fine.
        auto *box = d.findChild<QCheckBox *>(QString::fromLatin1(name));
        ASSERT_TRUE(box) << name;
        EXPECT_EQ(box->text(), QString::fromLatin1(caption));
    }
    // The object name and the member have to lead to the same widget.
    EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("Text1")), d.Text1);
    // Top to bottom as laid out: the title box, then the switches.
    EXPECT_LT(d.Text1->y(), d.cbSave->y());
    EXPECT_LT(d.cbSave->y(), d.cbSavePlaylist->y());
    EXPECT_LT(d.cbSavePlaylist->y(), d.cbScroll->y());
    EXPECT_LT(d.cbScroll->y(), d.cbDelete->y());
    EXPECT_LT(d.cbDelete->y(), d.cbPreferID3v2->y());
    EXPECT_LT(d.cbPreferID3v2->y(), d.cbMoreFormats->y());
    EXPECT_LT(d.cbMoreFormats->y(), d.cbGapless->y());
}

// What a screen reader reads: the title box named by its caption (the label-for relation and the
// name); Tab visits the box and the switches in the order they stand, and comes round again.
TEST_F(OptionsDialogTest, TheTitleBoxIsNamedByItsCaptionAndTabVisitsEveryControl)
{
    frmOptions &d = open();
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(d.Text1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Player Title"));
    EXPECT_EQ(d.Label1->buddy(), d.Text1);
    const auto labels = read->relations(QAccessible::Label);
    // An ASSERT, because first() below must not be called on an empty list.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->object(), d.Label1);

    d.activateWindow();
    // Keyboard focus needs an active window; without this wait focusWidget() could be null, and
    // the next lines use its result unchecked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.Text1->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Nine controls take eight steps from the first to the last; the ninth Tab has to wrap round
    // to Text1, so ten names are collected.
    for (int i = 0; i < 9; ++i) {
        // The key goes to whatever has the focus now, so each step starts where the previous one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, (QStringList{"Text1", "cbSave", "cbSavePlaylist", "cbScroll", "cbDelete", "cbPreferID3v2",
                                    "cbMoreFormats", "cbGapless", "cboReplayGain", "Text1"}));
}

// The layout in twips (15 to a pixel): left, top, width, height, and the dialog's fixed size.
TEST_F(OptionsDialogTest, ControlsStandWhereTheLayoutPutsThem)
{
    struct Place
    {
        const char *name;
        const char *caption; // null for the text box
        int left, top, width, height;
    };
    // The combo box has a null caption like the text box: neither is a label or a check box whose
    // text could be compared below.
    const Place places[] = {
        {"Text1", nullptr, 120, 120, 1455, 285},
        {"Label1", "Player Title", 1680, 120, 855, 255},
        {"cbSave", "Save Settings on Exit", 120, 480, 2415, 255},
        {"cbSavePlaylist", "Save Playlist on Exit", 120, 840, 2415, 255},
        {"cbScroll", "Scroll Title", 120, 1200, 2415, 255},
        {"cbDelete", "Confirm Song Deletion", 120, 1560, 2415, 255},
        {"cbPreferID3v2", "Prefer ID3v2 tags", 120, 1920, 2415, 255},
        {"cbMoreFormats", "Play FLAC, Ogg, Opus and M4A files", 120, 2280, 3420, 255},
        {"cbGapless", "Gapless playback", 120, 2640, 2415, 255},
        {"cboReplayGain", nullptr, 120, 3000, 1455, 345},
        {"Label2", "ReplayGain", 1680, 3045, 1455, 255},
    };
    frmOptions &d = open();
    // Every measure in the table divides by 15 without a remainder, so nothing is rounded: Text1
    // at 120, 120 with 1455 by 285 becomes 8, 8 with 97 by 19 pixels. A new entry should keep to
    // multiples of 15.
    const auto px = [](int twips) { return twips / 15; };
    for (const Place &p : places) {
        auto *w = d.findChild<QWidget *>(QString::fromLatin1(p.name));
        ASSERT_TRUE(w) << p.name;
        EXPECT_EQ(w->geometry(), QRect(px(p.left), px(p.top), px(p.width), px(p.height))) << p.name;
        if (!p.caption)
            continue;
        const QString caption = QString::fromLatin1(p.caption);
        // A widget with a caption is either a label or a check box. The second cast is not
        // checked, so an entry of another kind with a caption would dereference null.
        if (auto *label = qobject_cast<QLabel *>(w))
            EXPECT_EQ(label->text(), caption);
        else
            EXPECT_EQ(qobject_cast<QCheckBox *>(w)->text(), caption);
    }
    EXPECT_EQ(d.size(), QSize(px(3660), px(3570)));
    // The longest caption is whole in its box.
    EXPECT_LE(d.cbMoreFormats->sizeHint().width(), d.cbMoreFormats->width());
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "fixed size";
    // The result is zero only when both hints are absent, so either button alone would fail this.
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(OptionsDialogTest, EditedControlsReachTheRecordOnlyWhenTheDialogCloses)
{
    host.record = {true, false, false, true, "Old"};
    frmOptions &d = open();
    d.show();
    // Three boxes are flipped, from on, off, on to off, on, off. The scroll box is left out
    // because it does not wait for the close.
    clickBox(d.cbSave);
    clickBox(d.cbSavePlaylist);
    clickBox(d.cbDelete);
    d.Text1->setText(QStringLiteral("Pasted")); // no character key: the record waits for the close
    EXPECT_EQ(host.record, (Record{true, false, false, true, "Old"}));
    closeDialog();
    EXPECT_EQ(host.record, (Record{false, true, false, false, "Pasted"}));
}

// "Prefer ID3v2 tags", "Play FLAC, Ogg, Opus and M4A files" and "Gapless playback" open as the host
// has them and reach it only when the dialog closes, like the other switches; each box moves its own
// option only.
TEST_F(OptionsDialogTest, TheStoredSwitchesOpenAsTheHostHasThemAndCloseIntoIt)
{
    // Pointers to members let one loop run the same steps for each switch. The second option is
    // held at false throughout, so a box that also wrote to its neighbour's option would be
    // caught.
    struct Case
    {
        const char *name;
        bool Record::*option;
        bool Record::*other;
        QCheckBox *frmOptions::*box;
    };
    const Case cases[] = {
        {"cbPreferID3v2", &Record::preferId3v2, &Record::moreFormats, &frmOptions::cbPreferID3v2},
        {"cbMoreFormats", &Record::moreFormats, &Record::preferId3v2, &frmOptions::cbMoreFormats},
        {"cbGapless", &Record::gapless, &Record::moreFormats, &frmOptions::cbGapless},
    };
    for (const Case &c : cases) {
        // Starting from both values shows that the box follows the host and is not just off at
        // every opening. Each round closes its dialog, since open() would otherwise bring back the
        // one already there.
        for (bool start : {false, true}) {
            host.record.*(c.option) = start;
            host.record.*(c.other) = false;
            frmOptions &d = open();
            d.show();
            EXPECT_EQ((d.*(c.box))->isChecked(), start) << c.name;
            clickBox(d.*(c.box));
            // The click has flipped the box but not yet the record.
            EXPECT_EQ(host.record.*(c.option), start) << c.name;
            closeDialog();
            EXPECT_EQ(host.record.*(c.option), !start) << c.name;
            EXPECT_FALSE(host.record.*(c.other)) << c.name;
        }
    }
}

// The ReplayGain choice: Off, Track, Album, named by its caption; it opens as the host has it and
// reaches the host only when the dialog closes.
TEST_F(OptionsDialogTest, TheReplayGainChoiceOpensAsTheHostHasItAndClosesIntoIt)
{
    for (int start = 0; start < 3; ++start) {
        host.record.replayGain = start;
        frmOptions &d = open();
        d.show();
        ASSERT_EQ(d.cboReplayGain->count(), 3);
        EXPECT_EQ(d.cboReplayGain->itemText(0), QStringLiteral("Off"));
        EXPECT_EQ(d.cboReplayGain->itemText(1), QStringLiteral("Track"));
        EXPECT_EQ(d.cboReplayGain->itemText(2), QStringLiteral("Album"));
        EXPECT_EQ(d.cboReplayGain->currentIndex(), start);
        EXPECT_EQ(d.Label2->buddy(), d.cboReplayGain);
        EXPECT_EQ(d.cboReplayGain->accessibleName(), QStringLiteral("ReplayGain"));
        // Each round moves to the next choice: 0 to 1, 1 to 2, and 2 back to 0.
        const int chosen = (start + 1) % 3;
        d.cboReplayGain->setFocus();
        // Down moves one row but does not wrap from Album to Off, so the last round uses Home to
        // reach the first row.
        QTest::keyClick(d.cboReplayGain, chosen == 0 ? Qt::Key_Home : Qt::Key_Down);
        EXPECT_EQ(d.cboReplayGain->currentIndex(), chosen);
        EXPECT_EQ(host.record.replayGain, start);
        closeDialog();
        EXPECT_EQ(host.record.replayGain, chosen);
    }
}

TEST_F(OptionsDialogTest, ScrollTitleActsAtOnce)
{
    frmOptions &d = open();
    d.show();
    clickBox(d.cbScroll);
    EXPECT_TRUE(host.record.scrollTitle) << "before the dialog closes";
    clickBox(d.cbScroll);
    EXPECT_FALSE(host.record.scrollTitle);
    // The third click leaves the switch on, unlike at opening, so a close that put back the value
    // read at opening would turn it off and fail the last check.
    clickBox(d.cbScroll);
    closeDialog();
    EXPECT_TRUE(host.record.scrollTitle);
}

TEST_F(OptionsDialogTest, TypingPreviewsTheCaptionWithTheSelectedSong)
{
    host.selected = 3;
    frmOptions &d = open();
    // Sends one key after another into a box that starts empty, so each letter gives a caption of
    // its own and three letters give three.
    QTest::keyClicks(d.Text1, QStringLiteral("Mix"));
    EXPECT_EQ(host.captions, (QStringList{"M - [Song-Band]  ", "Mi - [Song-Band]  ", "Mix - [Song-Band]  "}));
    EXPECT_EQ(host.sFormTitle, QStringLiteral("Mix - [Song-Band]  "));
    // The dialog is still open here: typed characters do not wait for the close, unlike text set
    // from code.
    EXPECT_EQ(host.record.playerName, QStringLiteral("Mix")) << "a typed title is taken at once";

    // Backspace counts as a character key, so the shortened title is previewed and stored like a
    // typed one.
    QTest::keyClick(d.Text1, Qt::Key_Backspace);
    EXPECT_EQ(d.Text1->text(), QStringLiteral("Mi"));
    EXPECT_EQ(host.sFormTitle, QStringLiteral("Mi - [Song-Band]  "));
    EXPECT_EQ(host.record.playerName, QStringLiteral("Mi"));

    // Enter reaches the box as a character too: the preview is rebuilt, the text stays.
    QTest::keyClick(d.Text1, Qt::Key_Return);
    // Three letters, one Backspace and Enter make five captions.
    EXPECT_EQ(host.captions.size(), 5);
    EXPECT_EQ(host.sFormTitle, QStringLiteral("Mi - [Song-Band]  "));
}

TEST_F(OptionsDialogTest, ThePreviewFollowsTheRowSelectedAtEachKey)
{
    host.record.playerName = QStringLiteral("Q");
    host.selected = 1;
    frmOptions &d = open();
    // Puts the cursor behind the Q with nothing selected, so the X is appended and does not
    // replace or precede it.
    d.Text1->end(false);
    QTest::keyClicks(d.Text1, QStringLiteral("X"));
    EXPECT_EQ(host.sFormTitle, QStringLiteral("QX - [Intro-Nobody]  "));
    // Nothing tells the dialog that the row has changed. It has to ask the host again at the next
    // key, so a song remembered from opening would give the wrong caption here.
    host.selected = 2;
    QTest::keyClicks(d.Text1, QStringLiteral("Y"));
    EXPECT_EQ(host.sFormTitle, QStringLiteral("QXY - [Second-Someone]  "));
}

TEST_F(OptionsDialogTest, TypingWithNoSelectedRowShowsThePlayerTitleAlone)
{
    // Row 0 already means no song; the empty list makes sure there is none to fall back on.
    host.selected = 0;
    host.songs.clear();
    frmOptions &d = open();
    QTest::keyClicks(d.Text1, QStringLiteral("Mix"));
    EXPECT_EQ(host.sFormTitle, QStringLiteral("Mix"));
    QTest::keyClick(d.Text1, Qt::Key_Backspace);
    QTest::keyClick(d.Text1, Qt::Key_Backspace);
    QTest::keyClick(d.Text1, Qt::Key_Backspace);
    // After three Backspaces the title is empty, and without a song the caption is empty too, with
    // no separator or brackets left over. A null QString compares equal to an empty one.
    EXPECT_EQ(host.sFormTitle, QString());
    QTest::keyClick(d.Text1, Qt::Key_Backspace); // on an empty box
    EXPECT_EQ(host.record.playerName, QString());
}

TEST_F(OptionsDialogTest, KeysThatAreNoCharactersLeaveTheCaptionAlone)
{
    host.record.playerName = QStringLiteral("Abc");
    host.selected = 3;
    frmOptions &d = open();
    // With the cursor at the start, Delete takes the "A" and leaves "bc". The text really changes,
    // yet a key that is no character must not store it or rebuild the caption.
    d.Text1->home(false);
    QTest::keyClick(d.Text1, Qt::Key_Delete);
    QTest::keyClick(d.Text1, Qt::Key_End);
    QTest::keyClick(d.Text1, Qt::Key_Left);
    // Ctrl+A selects the text and types nothing, so it stands for a letter key that is no
    // character while Ctrl is held.
    QTest::keyClick(d.Text1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(d.Text1->text(), QStringLiteral("bc"));
    EXPECT_TRUE(host.captions.isEmpty()) << host.captions.join(" | ").toStdString();
    // The box and the record differ from here until the close, which takes over the box's text.
    EXPECT_EQ(host.record.playerName, QStringLiteral("Abc"));
    closeDialog();
    EXPECT_EQ(host.record.playerName, QStringLiteral("bc")) << "the close takes what the box holds";
}

TEST_F(OptionsDialogTest, ReopeningBringsTheOpenDialogToTheFrontUnchanged)
{
    host.record = {false, false, false, false, "First"};
    frmOptions &first = open();
    // The window has to be on screen before another one can take the front from it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    clickBox(first.cbDelete);
    first.Text1->setText(QStringLiteral("Half typed"));

    // Takes the activation away from the dialog; otherwise it would still be active and the check
    // for being brought to the front would prove nothing.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other window"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // Differs from what the open dialog shows, so filling the controls again would replace the
    // half-typed title and tick the save box.
    host.record = {true, true, true, true, "Changed meanwhile"};
    frmOptions *again = frmOptions::ShowOptions(dialog, host, nullptr);
    EXPECT_EQ(again, &first) << "no second dialog";
    EXPECT_TRUE(QTest::qWaitForWindowActive(again)) << "brought to the front";
    EXPECT_EQ(again->Text1->text(), QStringLiteral("Half typed")) << "not reloaded";
    EXPECT_TRUE(again->cbDelete->isChecked());
    // This box tells kept from reloaded: it was off at opening and the host now says on. The
    // delete box would be ticked either way.
    EXPECT_FALSE(again->cbSave->isChecked());
    EXPECT_EQ(QApplication::topLevelWidgets().count(again), 1);
}

TEST_F(OptionsDialogTest, OpeningAfterAClosePassesTheNewRecord)
{
    // The first dialog shows the default record and is destroyed, so the second has to read the
    // host again.
    open();
    closeDialog();
    host.record = {true, false, true, false, "Second run"};
    frmOptions &d = open();
    EXPECT_EQ(d.Text1->text(), QStringLiteral("Second run"));
    EXPECT_TRUE(d.cbSave->isChecked());
    EXPECT_TRUE(d.cbScroll->isChecked());
    EXPECT_FALSE(d.cbSavePlaylist->isChecked());
}

TEST(OptionsLogic, CharacterKeys)
{
    // Backspace and Enter count as characters, being the control codes that still rebuild the
    // preview. Delete, Escape, Tab, other control codes and a key without text do not. This
    // matches what the dialog tests above see when those keys are pressed.
    const std::pair<QString, bool> cases[] = {
        {"a", true}, {"Z", true}, {" ", true}, {"é", true}, {"7", true}, {"\b", true}, {"\r", true},
        {"", false}, {QString(QChar(0x7f)), false}, {"\x1b", false}, {"\x01", false}, {"\t", false},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(options::IsCharacterKey(text), expected) << text.toStdString();
        // Holding Ctrl turns every case into no character, plain letters included.
        EXPECT_FALSE(options::IsCharacterKey(text, true)) << "with Ctrl: " << text.toStdString();
    }
}

TEST(OptionsLogic, PreviewCaption)
{
    // The caption is the title, then artist after song name in brackets, and two spaces at the
    // end.
    EXPECT_EQ(options::PreviewCaption("Mix", CaptionSong{"Song", "Band"}), QStringLiteral("Mix - [Song-Band]  "));
    // A song with empty names is still a song: the separator and brackets stay. Only a missing
    // song, as in the next line, leaves the title alone.
    EXPECT_EQ(options::PreviewCaption("", CaptionSong{"", ""}), QStringLiteral(" - [-]  "));
    EXPECT_EQ(options::PreviewCaption("Mix", std::nullopt), QStringLiteral("Mix"));
}

} // namespace
