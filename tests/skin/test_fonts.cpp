// Fonts and colours: ApplyFont's groups and order, the six commands with the choosers answered by
// the test, and the stock choosers themselves under the offscreen platform.
#include "tests/support/Fixtures.h"
#include "player/skin/widgets/CommonDialogChoosers.h"
#include "player/skin/FontsColours.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

// Turns a control into the name used in the log, so expected lists can be plain strings such as
// "bold Label1 1". A new enumerator needs a case here, or its changes are logged under "?".
const char *nameOf(TextControl c)
{
    switch (c) {
    case TextControl::lstPlayList1: return "lstPlayList1";
    case TextControl::Label1: return "Label1";
    case TextControl::Label2: return "Label2";
    case TextControl::cbRepeat: return "cbRepeat";
    case TextControl::cbShuffle: return "cbShuffle";
    }
    return "?";
}

// The background controls are a separate enum that shares some names with the text controls. In
// the log the leading word tells them apart: "back" is a background, "color" a text colour.
const char *nameOf(BackControl c)
{
    switch (c) {
    case BackControl::lstPlayList1: return "lstPlayList1";
    case BackControl::frmMain: return "frmMain";
    case BackControl::cbRepeat: return "cbRepeat";
    case BackControl::cbShuffle: return "cbShuffle";
    }
    return "?";
}

constexpr TextControl kAllText[] = {TextControl::lstPlayList1, TextControl::Label1, TextControl::Label2,
                                    TextControl::cbRepeat, TextControl::cbShuffle};

// The window's text controls as plain values, with every change written to a log.
class RecordingHost : public FontsColoursHost
{
public:
    struct Text
    {
        FontChoice font;
        qint32 color;
    };

    // The const getters depend on these entries, because at() throws for a missing key. The groups
    // have different font names, so a command that reads its start from the wrong group shows up
    // in a comparison. Writing to the maps directly leaves the log empty.
    RecordingHost()
    {
        text[TextControl::lstPlayList1] = {{"Playlist Sans", 10, false, false}, 0x000000};
        text[TextControl::Label1] = {{"Label Serif", 9, false, false}, 0xFFFFFF};
        text[TextControl::Label2] = {{"Label Serif", 9, false, false}, 0xFFFFFF};
        text[TextControl::cbRepeat] = {{"Box Mono", 7, false, false}, 0xFFFFFF};
        text[TextControl::cbShuffle] = {{"Box Mono", 7, false, false}, 0xFFFFFF};
        back[BackControl::lstPlayList1] = 0xFFFFFF;
        back[BackControl::frmMain] = 0;
        back[BackControl::cbRepeat] = 0;
        back[BackControl::cbShuffle] = 0;
    }

    FontChoice font(TextControl c) const override { return text.at(c).font; }
    // Logs before storing, like the other setters, and logs even when the value does not change. A
    // test can therefore check the order and number of calls as well as the final state.
    void setFontName(TextControl c, const QString &name) override
    {
        log << QStringLiteral("name %1 %2").arg(nameOf(c), name);
        text[c].font.name = name;
    }
    void setFontSize(TextControl c, int points) override
    {
        log << QStringLiteral("size %1 %2").arg(nameOf(c)).arg(points);
        text[c].font.size = points;
    }
    void setFontBold(TextControl c, bool bold) override
    {
        log << QStringLiteral("bold %1 %2").arg(nameOf(c)).arg(bold);
        text[c].font.bold = bold;
    }
    void setFontItalic(TextControl c, bool italic) override
    {
        log << QStringLiteral("italic %1 %2").arg(nameOf(c)).arg(italic);
        text[c].font.italic = italic;
    }
    qint32 foreColor(TextControl c) const override { return text.at(c).color; }
    void setForeColor(TextControl c, qint32 color) override
    {
        log << QStringLiteral("color %1 %2").arg(nameOf(c)).arg(color);
        text[c].color = color;
    }
    qint32 backColor(BackControl c) const override { return back.at(c); }
    void setBackColor(BackControl c, qint32 color) override
    {
        log << QStringLiteral("back %1 %2").arg(nameOf(c)).arg(color);
        back[c] = color;
    }
    // The two state fields are set without a log line, so a comparison of the log covers the
    // controls alone.
    qint32 PlaylistFontColor() const override { return playlistFontColor; }
    void setPlaylistFontColor(qint32 color) override { playlistFontColor = color; }
    qint32 OtherFontColor() const override { return otherFontColor; }
    void setOtherFontColor(qint32 color) override { otherFontColor = color; }

    std::map<TextControl, Text> text;
    std::map<BackControl, qint32> back;
    // -1 differs from the colours the tests choose, so finding it afterwards shows that no command
    // wrote the field.
    qint32 playlistFontColor = -1;
    qint32 otherFontColor = -1;
    QStringList log;
};

// Answers the choosers from queues (an empty answer is a cancel) and remembers how they started.
class ScriptedChoosers : public FontColourChoosers
{
public:
    // Takes one answer from the front of the queue per call. EXPECT_ reports an empty queue but
    // does not leave the function, so the early return is needed to keep front() off an empty
    // deque; the command then sees a cancel.
    std::optional<FontChoice> ChooseFont(const FontChoice &start) override
    {
        fontStarts.push_back(start);
        EXPECT_FALSE(fontAnswers.empty()) << "font chooser shown unexpectedly";
        if (fontAnswers.empty())
            return std::nullopt;
        auto answer = fontAnswers.front();
        fontAnswers.pop_front();
        return answer;
    }
    // Has queues of its own, so a command that opens the wrong kind of chooser fails on the empty
    // queue of that kind.
    std::optional<qint32> ChooseColor(qint32 start) override
    {
        colorStarts.push_back(start);
        EXPECT_FALSE(colorAnswers.empty()) << "colour chooser shown unexpectedly";
        if (colorAnswers.empty())
            return std::nullopt;
        auto answer = colorAnswers.front();
        colorAnswers.pop_front();
        return answer;
    }

    std::deque<std::optional<FontChoice>> fontAnswers;
    std::deque<std::optional<qint32>> colorAnswers;
    std::vector<FontChoice> fontStarts;
    std::vector<qint32> colorStarts;
};

class FontsTest : public ::testing::Test
{
protected:
    RecordingHost host;
    ScriptedChoosers choosers;
    // Built from the two members above, so it must stay below them: members are initialised in the
    // order of their declaration. One object serves the whole test, which lets a test follow what
    // the commands remember between clicks.
    FontsColours commands{host, choosers};
};

// Pins the order across the group: one property goes to the four controls before the next one
// starts, from name to colour. Setting up one control completely before the next would leave the
// same final state but a different log.
TEST_F(FontsTest, ApplyFontChangesOnePropertyAtATimeOverTheGroup)
{
    ApplyFont(host, 4, QStringLiteral("Verdana"), 7, true, true, 255);
    const QStringList expected = {
        "name Label1 Verdana", "name Label2 Verdana", "name cbRepeat Verdana", "name cbShuffle Verdana",
        "size Label1 7",       "size Label2 7",       "size cbRepeat 7",       "size cbShuffle 7",
        "bold Label1 1",       "bold Label2 1",       "bold cbRepeat 1",       "bold cbShuffle 1",
        "italic Label1 1",     "italic Label2 1",     "italic cbRepeat 1",     "italic cbShuffle 1",
        "color Label1 255",    "color Label2 255",    "color cbRepeat 255",    "color cbShuffle 255",
    };
    EXPECT_EQ(host.log, expected);

    host.log.clear();
    // Group 2 is the playlist by itself. Bold is logged as 0, so a style that is off is applied
    // and not skipped.
    ApplyFont(host, 2, QStringLiteral("Arial"), 6, false, true, 0xFF00);
    EXPECT_EQ(host.log, (QStringList{"name lstPlayList1 Arial", "size lstPlayList1 6", "bold lstPlayList1 0",
                                     "italic lstPlayList1 1", "color lstPlayList1 65280"}));
}

TEST_F(FontsTest, ApplyFontLeavesOutAnEmptyNameANonPositiveSizeAndNoColour)
{
    struct Case
    {
        QString name;
        std::int16_t size;
        qint32 color;
        QStringList expected;
    };
    // Bold and italic appear in each row, since they have no value that means "leave alone". In
    // the fourth row size 0 is dropped while colour 0 is applied: black is a real colour, so
    // "none" has to be compared with -1 and not with zero.
    const Case cases[] = {
        {"", 0, -1, {"bold lstPlayList1 0", "italic lstPlayList1 0"}},
        {"", -4, -1, {"bold lstPlayList1 0", "italic lstPlayList1 0"}},
        {"", 5, -1, {"size lstPlayList1 5", "bold lstPlayList1 0", "italic lstPlayList1 0"}},
        {"X", 0, 0, {"name lstPlayList1 X", "bold lstPlayList1 0", "italic lstPlayList1 0", "color lstPlayList1 0"}},
        // A system colour (top bit set) is a colour like any other; only -1 means none.
        {"", 0, static_cast<qint32>(0x80000008),
         {"bold lstPlayList1 0", "italic lstPlayList1 0", "color lstPlayList1 -2147483640"}},
    };
    for (const Case &c : cases) {
        host.log.clear();
        ApplyFont(host, 2, c.name, c.size, false, false, c.color);
        EXPECT_EQ(host.log, c.expected) << c.name.toStdString() << " " << c.size << " " << c.color;
    }
}

TEST_F(FontsTest, ApplyFontWithAnyOtherGroupChangesNothing)
{
    // The log is not cleared inside the loop, so once one group writes something the later ones
    // fail too; the first failure is the one to look at.
    for (std::int32_t group : {0, 1, 3, 5, -2, 42}) {
        ApplyFont(host, group, QStringLiteral("Arial"), 8, true, true, 255);
        EXPECT_TRUE(host.log.isEmpty()) << group;
    }
}

TEST(FontSizes, CappedAtEightPointsAndRoundedHalfEven)
{
    // Halves go to the even neighbour: 7.5 gives 8 and 5.5 gives 6, but 6.5 gives 6 and 4.5 gives
    // 4, where rounding half up would give 7 and 5. There is no lower bound: 0.5 gives 0 and -1
    // stays -1.
    const std::pair<double, int> cases[] = {
        {12, 8}, {72, 8}, {8.5, 8}, {8, 8}, {7.5, 8}, {6.5, 6}, {6, 6}, {5.5, 6}, {4.5, 4},
        {6.4, 6}, {6.6, 7}, {0.5, 0}, {0, 0}, {-1, -1},
    };
    for (const auto &[points, expected] : cases)
        EXPECT_EQ(fonts::CappedPoints(points), expected) << points;
}

TEST_F(FontsTest, PlaylistFontSizesAreCappedAtEight)
{
    choosers.fontAnswers = {FontChoice{"Big", 12, false, false}, FontChoice{"Small", 6, false, false},
                            FontChoice{"Half", 7.5, false, false}};
    commands.mnuFont_Click();
    EXPECT_EQ(host.text[TextControl::lstPlayList1].font, (FontChoice{"Big", 8, false, false}));
    commands.mnuFont_Click();
    EXPECT_EQ(host.text[TextControl::lstPlayList1].font, (FontChoice{"Small", 6, false, false}));
    commands.mnuFont_Click();
    EXPECT_EQ(host.text[TextControl::lstPlayList1].font.size, 8);
    // The playlist command leaves the other text alone.
    EXPECT_EQ(host.text[TextControl::cbRepeat].font, (FontChoice{"Box Mono", 7, false, false}));
}

TEST_F(FontsTest, TheChooserStartsWithTheBoldAndItalicOfItsPreviousUse)
{
    // The control is bold and italic, yet the first start is expected with both off: the styles
    // come from the chooser's memory and not from the control.
    host.text[TextControl::lstPlayList1].font = {"Playlist Sans", 10, true, true};
    choosers.fontAnswers = {FontChoice{"Bold One", 7, true, false}, FontChoice{"Italic One", 7, false, true},
                            std::nullopt};
    commands.mnuFont_Click();
    commands.mnuFont2_Click(); // one chooser for both menus
    commands.mnuFont_Click();  // cancelled
    ASSERT_EQ(choosers.fontStarts.size(), 3u);
    EXPECT_EQ(choosers.fontStarts[0], (FontChoice{"Playlist Sans", 10, false, false})) << "off the first time";
    // Name and size are the repeat box's own, but bold is on because the answer before had it on.
    // The third start likewise takes italic from the second answer, with the name and size that
    // the first click gave the playlist.
    EXPECT_EQ(choosers.fontStarts[1], (FontChoice{"Box Mono", 7, true, false}));
    EXPECT_EQ(choosers.fontStarts[2], (FontChoice{"Bold One", 7, false, true}));
    // The cancel applied the starting values: the playlist's own name and size, the chooser's style.
    EXPECT_EQ(host.text[TextControl::lstPlayList1].font, (FontChoice{"Bold One", 7, false, true}));
}

TEST_F(FontsTest, ACancelledFontCommandAppliesTheStartCappedAtEight)
{
    host.text[TextControl::lstPlayList1].font = {"Playlist Sans", 10, true, false};
    // The cancel is handled as if the start had been chosen: size 10 goes through the cap and
    // becomes 8, and the control loses its bold because the first start has it off.
    choosers.fontAnswers = {std::nullopt};
    commands.mnuFont_Click();
    EXPECT_EQ(host.text[TextControl::lstPlayList1].font, (FontChoice{"Playlist Sans", 8, false, false}));
    EXPECT_EQ(host.text[TextControl::lstPlayList1].color, 0) << "no colour chosen yet: left alone";
}

TEST_F(FontsTest, ChangingThePlaylistColourSwitchesBoldAndItalicOffEvenWhenCancelled)
{
    // Both passes share one commands object. The control is set up again in each pass, because the
    // first one leaves it with another colour and without styles.
    for (const std::optional<qint32> answer : {std::optional<qint32>(0x0000FF), std::optional<qint32>()}) {
        host.text[TextControl::lstPlayList1].font = {"Playlist Sans", 7, true, true};
        host.text[TextControl::lstPlayList1].color = 0x123456;
        choosers.colorAnswers = {answer};
        commands.mnuFontColor_Click();
        // A cancel yields the start colour, so the second pass expects 0x123456 back on the
        // control and also stored as the chosen playlist colour.
        const qint32 expected = answer.value_or(0x123456);
        EXPECT_EQ(choosers.colorStarts.back(), 0x123456);
        EXPECT_EQ(host.text[TextControl::lstPlayList1].font, (FontChoice{"Playlist Sans", 7, false, false}));
        EXPECT_EQ(host.text[TextControl::lstPlayList1].color, expected);
        EXPECT_EQ(host.playlistFontColor, expected);
        EXPECT_EQ(host.otherFontColor, -1);
    }
}

TEST_F(FontsTest, TheOtherTextColourChangesBothLabelsAndBothBoxesNotThePlaylist)
{
    host.text[TextControl::cbRepeat].color = 0x00FF00; // the start comes from cbRepeat alone
    // Another colour within the same group, so a start read from Label1 would be caught.
    host.text[TextControl::Label1].color = 0x111111;
    choosers.colorAnswers = {0x0000FF};
    commands.mnuFontColor2_Click();
    EXPECT_EQ(choosers.colorStarts, std::vector<qint32>{0x00FF00});
    for (TextControl c : {TextControl::Label1, TextControl::Label2, TextControl::cbRepeat, TextControl::cbShuffle})
        EXPECT_EQ(host.text[c].color, 0x0000FF) << nameOf(c);
    EXPECT_EQ(host.text[TextControl::lstPlayList1].color, 0x000000);
    EXPECT_EQ(host.otherFontColor, 0x0000FF);
    EXPECT_EQ(host.playlistFontColor, -1);
}

TEST_F(FontsTest, TheOtherTextFontStartsFromTheRepeatBoxAlone)
{
    host.text[TextControl::Label1].font = {"Not This", 9, false, false};
    host.text[TextControl::cbRepeat].font = {"Repeat Face", 6, false, false};
    choosers.fontAnswers = {FontChoice{"Chosen", 5, true, false}};
    commands.mnuFont2_Click();
    // Comparing the whole vector also shows that the chooser was opened exactly once.
    EXPECT_EQ(choosers.fontStarts, (std::vector<FontChoice>{FontChoice{"Repeat Face", 6, false, false}}));
    for (TextControl c : {TextControl::Label1, TextControl::Label2, TextControl::cbRepeat, TextControl::cbShuffle})
        EXPECT_EQ(host.text[c].font, (FontChoice{"Chosen", 5, true, false})) << nameOf(c);
    EXPECT_EQ(host.text[TextControl::lstPlayList1].font.name, QStringLiteral("Playlist Sans"));
}

TEST_F(FontsTest, AChosenPlaylistColourIsReappliedByEveryLaterFontCommand)
{
    choosers.fontAnswers = {FontChoice{"First", 6, false, false}};
    commands.mnuFont_Click();
    EXPECT_FALSE(host.log.filter("color").size()) << "no colour yet";

    choosers.colorAnswers = {std::nullopt}; // cancelled: the start colour becomes the chosen one
    commands.mnuFontColor_Click();
    EXPECT_EQ(host.playlistFontColor, 0);

    host.text[TextControl::lstPlayList1].color = 0xABCDEF; // e.g. the settings file changed it
    host.log.clear();
    choosers.fontAnswers = {FontChoice{"Second", 6, false, false}};
    commands.mnuFont_Click();
    // The remembered 0 overwrites 0xABCDEF: the command uses the colour chosen earlier, not the
    // one the control has now. Colour is the last property applied, which is why last() finds it.
    EXPECT_EQ(host.log.last(), QStringLiteral("color lstPlayList1 0"));
    EXPECT_EQ(host.text[TextControl::lstPlayList1].color, 0);
}

TEST_F(FontsTest, BackgroundCommands)
{
    host.back[BackControl::lstPlayList1] = 0x224466;
    host.back[BackControl::frmMain] = 0x010203;
    choosers.colorAnswers = {0x00FFFF, 0x0000FF, std::nullopt};
    commands.mnuBackColor_Click();
    EXPECT_EQ(host.log, (QStringList{"back lstPlayList1 65535"}));
    host.log.clear();
    commands.mnuBackColor2_Click();
    EXPECT_EQ(host.log, (QStringList{"back frmMain 255", "back cbRepeat 255", "back cbShuffle 255"}));
    host.log.clear();
    commands.mnuBackColor2_Click(); // cancelled: the window's colour again, for all three
    EXPECT_EQ(host.log, (QStringList{"back frmMain 255", "back cbRepeat 255", "back cbShuffle 255"}));
    // The third start is 255 and not 0x010203, because the second click had already changed
    // frmMain.
    EXPECT_EQ(choosers.colorStarts, (std::vector<qint32>{0x224466, 0x010203, 255}));
    // No state field holds a background, and the text is untouched.
    EXPECT_EQ(host.playlistFontColor, -1);
    EXPECT_EQ(host.otherFontColor, -1);
    EXPECT_EQ(host.text[TextControl::Label1].color, 0xFFFFFF);
}

// ---- the stock choosers ----

// Runs `answer` on the modal dialog as soon as it is shown.
void whenModal(const std::function<void(QDialog &)> &answer)
{
    // This has to be queued before the chooser is opened, because the chooser does not return
    // until its dialog closes. The zero timer fires from the dialog's own event loop, when
    // activeModalWidget() can find it. The answer is captured by value, since whenModal has
    // returned by then.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "no modal chooser";
        answer(*dialog);
    });
}

TEST(StockChoosers, ACancelledChooserAnswersNothing)
{
    QWidget parent;
    CommonDialogChoosers choosers(&parent, [](qint32) { return QColor(Qt::red); });
    whenModal([](QDialog &d) { d.reject(); });
    EXPECT_FALSE(choosers.ChooseFont(FontChoice{"DejaVu Sans", 7, true, false}));
    whenModal([](QDialog &d) { d.reject(); });
    EXPECT_FALSE(choosers.ChooseColor(255));
}

TEST(StockChoosers, TheFontChooserStartsAtItsStartAndShowsNoEffects)
{
    QWidget parent;
    CommonDialogChoosers choosers(&parent, {});
    const QString family = QFont(QStringLiteral("DejaVu Serif")).family();
    QFont seen;
    // Starts as true so that the check after the dialog fails if the callback did not run.
    bool effectsShown = true;
    whenModal([&](QDialog &d) {
        auto &fontDialog = static_cast<QFontDialog &>(d);
        seen = fontDialog.currentFont();
        effectsShown = false;
        // Recognises the effects box by its check boxes and not by its title, which can depend on
        // the language.
        for (QGroupBox *group : d.findChildren<QGroupBox *>())
            if (!group->findChildren<QCheckBox *>().isEmpty() && !group->isHidden())
                effectsShown = true;
        // A different font is set before accepting, so the result must come from the dialog's
        // final state and not from the start. Size 11 comes back as 11: the cap of eight belongs
        // to the commands, not to this chooser.
        QFont other(family);
        other.setPointSize(11);
        other.setItalic(true);
        fontDialog.setCurrentFont(other);
        d.accept();
    });
    const auto chosen = choosers.ChooseFont(FontChoice{family, 7, true, false});
    EXPECT_EQ(seen.family(), family);
    EXPECT_EQ(seen.pointSizeF(), 7);
    EXPECT_TRUE(seen.bold());
    EXPECT_FALSE(seen.italic());
    EXPECT_FALSE(effectsShown) << "no underline or strike-out";
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->size, 11);
    EXPECT_TRUE(chosen->italic);
}

TEST(StockChoosers, TheColourChooserStartsFromTheShownColourAndAnswersRedInTheLowByte)
{
    QWidget parent;
    qint32 askedFor = 0;
    // Turns a stored value into a colour the dialog can show. The colour returned has nothing to
    // do with the value, so the dialog can have started from it only by way of this function.
    CommonDialogChoosers choosers(&parent, [&](qint32 value) {
        askedFor = value;
        return QColor(10, 20, 30);
    });
    QColor seen;
    whenModal([&](QDialog &d) {
        auto &colorDialog = static_cast<QColorDialog &>(d);
        seen = colorDialog.currentColor();
        colorDialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        d.accept();
    });
    // As a qint32 this system colour is negative, -2147483640, and it must reach the function
    // above unchanged.
    const auto chosen = choosers.ChooseColor(static_cast<qint32>(0x80000008));
    EXPECT_EQ(askedFor, static_cast<qint32>(0x80000008));
    EXPECT_EQ(seen, QColor(10, 20, 30));
    // Red 0x12 is the low byte, green 0x34 the middle one and blue 0x56 the high one, so the
    // number reads in the reverse order of QColor's arguments.
    EXPECT_EQ(chosen, std::optional<qint32>(0x563412));
}

} // namespace
