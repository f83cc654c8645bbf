// The settings file: its exact format, the round trip, the blocks of fifteen, every error a bad file
// can cause (with the lines before it still applied), the conversions and the line ends, and a save
// that never loses the old file.
#include "FakeSettingsHost.h"
#include "player/common/FileSizeSignal.h"
#include "player/settings/SettingsFile.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The order is the file format: a setting is known by the position of its line, from 1 for the
// playlist's font colour to 15 for the player's title.
const QStringList kLabels = {
    "Playlist Font Color", "All Other Font Color", "Playlist Font Name", "Other Font Name",
    "Playlist Background Color", "All Other Background Color", "Confirm Delete", "Save Playlist",
    "Save Settings", "Scroll Title", "Repeat", "Shuffle", "Volume", "Balance", "Player Title",
};

// Values of a complete, valid file: distinct from FakeSettingsHost's defaults on every line.
const QStringList kGoodValues = {
    "255", "65280", "Courier New", "DejaVu Serif", "16711680", "-2147483633", "True", "True",
    "True", "True", "1", "1", "-1500", "250", "Quenlo Deluxe",
};

// Builds a settings file without SaveINIFile, so the reading tests do not depend on the saving
// code and can choose their own line ends. The label index wraps at 15: value 16 is labelled like
// value 1, as the first line of a second block.
QByteArray fileOf(const QStringList &values, const QByteArray &lineEnd = "\r\n")
{
    QByteArray bytes;
    for (qsizetype i = 0; i < values.size(); ++i)
        bytes += values[i].toUtf8() + " //" + kLabels[i % 15].toUtf8() + lineEnd;
    return bytes;
}

// Every test gets its own temporary folder with an images folder in it, no settings file yet, and
// a host that still has its defaults.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The slash at the end is needed, because the file's name is appended directly to this
        // path.
        imagePath = dir.path() + "/images/";
        ASSERT_TRUE(QDir().mkpath(imagePath));
    }

    QString iniPath() const { return imagePath + "skin.ini"; }
    void write(const QByteArray &bytes) { ASSERT_TRUE(fixtures::writeAll(iniPath(), bytes)); }

    QTemporaryDir dir;
    QString imagePath;
    FakeSettingsHost host;
};

// The typed counterpart of kGoodValues, line by line; change the two together. The sixth value,
// -2147483633, is the signed reading of the 32 bits 0x8000000F, which is why the check uses the
// hexadecimal form.
void expectGoodValues(const FakeSettingsHost &h)
{
    EXPECT_EQ(h.playlistFore, 255);
    EXPECT_EQ(h.otherFore, 65280);
    EXPECT_EQ(h.playlistFont, "Courier New");
    EXPECT_EQ(h.otherFont, "DejaVu Serif");
    EXPECT_EQ(h.playlistBack, 16711680);
    EXPECT_EQ(h.windowBack, qint32(0x8000000F));
    EXPECT_TRUE(h.confirm);
    EXPECT_TRUE(h.savePl);
    EXPECT_TRUE(h.saveSet);
    EXPECT_TRUE(h.scroll);
    EXPECT_EQ(h.repeat, 1);
    EXPECT_EQ(h.shuffle, 1);
    EXPECT_EQ(h.volume, -1500);
    EXPECT_EQ(h.balance, 250);
    EXPECT_EQ(h.player, "Quenlo Deluxe");
}

// Compares the whole file byte for byte, so the wording of the labels, the single space before the
// slashes and the CR LF after the last line are all fixed. Colours are written as signed decimals:
// 0x80000005 becomes -2147483643. Options are the words True and False, while check box states are
// digits.
TEST_F(SettingsFileTest, SaveWritesFifteenLabelledLinesWithCrLf)
{
    host.playlistFore = 16777215;
    host.otherFore = 255;
    host.playlistFont = "Arial";
    host.otherFont = "Small Fonts";
    host.playlistBack = 0;
    host.windowBack = qint32(0x80000005);
    host.confirm = true;
    host.saveSet = true;
    host.repeat = 1;
    host.volume = -1500;
    host.balance = -3000;
    host.player = "My Player";
    const common::Outcome<> saved = SaveINIFile(host, imagePath);
    ASSERT_TRUE(saved) << saved.message().toStdString();
    EXPECT_EQ(fixtures::readAll(iniPath()),
              QByteArray("16777215 //Playlist Font Color\r\n"
                         "255 //All Other Font Color\r\n"
                         "Arial //Playlist Font Name\r\n"
                         "Small Fonts //Other Font Name\r\n"
                         "0 //Playlist Background Color\r\n"
                         "-2147483643 //All Other Background Color\r\n"
                         "True //Confirm Delete\r\n"
                         "False //Save Playlist\r\n"
                         "True //Save Settings\r\n"
                         "False //Scroll Title\r\n"
                         "1 //Repeat\r\n"
                         "0 //Shuffle\r\n"
                         "-1500 //Volume\r\n"
                         "-3000 //Balance\r\n"
                         "My Player //Player Title\r\n"));
    // The save went through a temporary file that is gone now.
    EXPECT_EQ(QDir(imagePath).entryList(QDir::Files | QDir::Hidden), QStringList{"skin.ini"});
}

// Saves from one host and loads into another, so a setting that was never read cannot pass by
// keeping its old value in the same object.
TEST_F(SettingsFileTest, RoundTripGivesTheSameSettings)
{
    FakeSettingsHost saved;
    saved.playlistFore = 0x00123456;
    saved.otherFore = qint32(0x80000012); // a system colour comes back unchanged
    saved.playlistFont = "DejaVu Sans Mono";
    saved.otherFont = "Verdana";
    saved.playlistBack = 0x00FEDCBA;
    saved.windowBack = 0;
    saved.confirm = true;
    saved.savePl = false;
    saved.saveSet = true;
    saved.scroll = true;
    saved.repeat = 1;
    saved.shuffle = 0;
    saved.volume = -3000;
    saved.balance = 3000;
    saved.player = QStringLiteral(u"J\u00fck\u00e9box \u266b");
    ASSERT_TRUE(SaveINIFile(saved, imagePath));

    host.repeat = 2; // so that 0 read back is visible
    host.shuffle = 2;
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    // The list of applied settings shows that each line reached its setter once and in the order
    // of the file, which comparing the final values cannot show.
    EXPECT_EQ(host.applied, kLineSetters);
    EXPECT_EQ(host.playlistFore, saved.playlistFore);
    EXPECT_EQ(host.otherFore, saved.otherFore);
    EXPECT_EQ(host.playlistFont, saved.playlistFont);
    EXPECT_EQ(host.otherFont, saved.otherFont);
    EXPECT_EQ(host.playlistBack, saved.playlistBack);
    EXPECT_EQ(host.windowBack, saved.windowBack);
    EXPECT_EQ(host.confirm, saved.confirm);
    EXPECT_EQ(host.savePl, saved.savePl);
    EXPECT_EQ(host.saveSet, saved.saveSet);
    EXPECT_EQ(host.scroll, saved.scroll);
    EXPECT_EQ(host.repeat, saved.repeat);
    EXPECT_EQ(host.shuffle, saved.shuffle);
    EXPECT_EQ(host.volume, saved.volume);
    EXPECT_EQ(host.balance, saved.balance);
    EXPECT_EQ(host.player, saved.player);
}

// Saving writes the text as it is, and the loss happens on reading. "Rock/Pop" is followed by the
// label's slashes, but the cut is made at the first slash of the line, which leaves "Rock". Spaces
// around the font name cannot be told from the one before the label and go too.
TEST_F(SettingsFileTest, ReadingCutsAtTheFirstSlashAndTrimsSpaces)
{
    FakeSettingsHost saved;
    saved.playlistFont = "  Padded Font  ";
    saved.player = "Rock/Pop";
    ASSERT_TRUE(SaveINIFile(saved, imagePath));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(host.playlistFont, "Padded Font");
    EXPECT_EQ(host.player, "Rock");
}

// Saving turns a line break inside a value into a space. Left as it was, a CR would split the line
// in two, and each setting after it would be read from the wrong position; the volume, nine lines
// below the font, checks for that.
TEST_F(SettingsFileTest, LineBreaksInsideAValueDoNotShiftTheLinesAfterIt)
{
    FakeSettingsHost saved;
    saved.otherFont = "Two\nLines";
    saved.player = "Carriage\rReturn";
    saved.volume = -42;
    ASSERT_TRUE(SaveINIFile(saved, imagePath));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(host.otherFont, "Two Lines");
    EXPECT_EQ(host.volume, -42);
    EXPECT_EQ(host.player, "Carriage Return");
}

// A missing file is the normal state before the first save: loading succeeds and calls no setter,
// so the defaults stay.
TEST_F(SettingsFileTest, NoFileChangesNothingAndSaysNothing)
{
    const FakeSettingsHost before;
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(host.applied.isEmpty());
    EXPECT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(host.playlistFont, before.playlistFont);
}

// No lines means zero complete blocks, and the end of the file between blocks is no error.
TEST_F(SettingsFileTest, EmptyFileReadsWithoutError)
{
    write("");
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(host.applied.isEmpty());
    EXPECT_TRUE(read) << read.message().toStdString();
}

TEST_F(SettingsFileTest, BlocksOfFifteenApplyOneAfterAnother)
{
    QStringList second = kGoodValues;
    second[0] = "42";
    second[14] = "Second Block";
    QStringList first = kGoodValues;
    first[14] = "First Block";
    write(fileOf(first + second));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(host.applied, kLineSetters + kLineSetters);
    EXPECT_EQ(host.playlistFore, 42);
    EXPECT_EQ(host.player, "Second Block");
}

TEST_F(SettingsFileTest, AnIncompleteSecondBlockAppliesItsLinesThenReportsTheEnd)
{
    QStringList values = kGoodValues;
    values << "77"; // line 1 of a second block
    write(fileOf(values));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_EQ(host.applied, kLineSetters + QStringList{"playlistForeColor"});
    EXPECT_EQ(host.playlistFore, 77);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.message(), "Input past end of file in LoadINIFile");
}

struct BadFileCase
{
    const char *name;
    QByteArray bytes;
    int linesApplied;
    const char *message;
};

class SettingsFileErrors : public SettingsFileTest, public ::testing::WithParamInterface<BadFileCase>
{
};

// Replaces one line of a valid file, counted from 1. Splitting at LF leaves the CR at the end of
// every piece, so the new text needs a CR of its own; joining puts the LFs back. The text must
// bring its own slashes and label, or leave them out on purpose.
QByteArray withLine(int line, const QString &text)
{
    QStringList values = kGoodValues;
    QByteArray bytes = fileOf(values);
    QList<QByteArray> lines = bytes.split('\n');
    lines[line - 1] = text.toUtf8() + "\r";
    return lines.join('\n');
}

// Cuts after a whole line with its line end, so the error comes from the lines that are absent and
// not from half a line.
QByteArray firstLines(int count)
{
    return fileOf(kGoodValues.mid(0, count));
}

// Loading stops at the first bad line and undoes nothing. The setters that ran must be exactly the
// first linesApplied ones, and a setting further down must still have its default.
TEST_P(SettingsFileErrors, ReportsTheErrorAndKeepsTheLinesBeforeIt)
{
    const BadFileCase &c = GetParam();
    write(c.bytes);
    const FakeSettingsHost before;
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.message(), QString::fromUtf8(c.message));
    EXPECT_EQ(host.applied, kLineSetters.mid(0, c.linesApplied));
    if (c.linesApplied >= 1) {
        EXPECT_EQ(host.playlistFore, 255);
    }
    // The lines from the failing one on keep their earlier values.
    if (c.linesApplied < 13) {
        EXPECT_EQ(host.volume, before.volume);
    } else {
        EXPECT_EQ(host.volume, -1500);
    }
    if (c.linesApplied < 15) {
        EXPECT_EQ(host.player, before.player);
    } else {
        expectGoodValues(host);
    }
}

// The number cases sit right at the limits: 32768 and -32769 are each one step outside 16 bits,
// and 4294967296 needs 33 bits. For a check box the size is tested before the meaning, so 40000 is
// an overflow, while 3 fits but is no valid state. A blank line after a full block starts a new
// one and fails for want of a slash.
INSTANTIATE_TEST_SUITE_P(
    AllErrors, SettingsFileErrors,
    ::testing::Values(
        BadFileCase{"LineWithoutSlash", withLine(5, "16711680"), 4,
                    "Invalid procedure call or argument in LoadINIFile"},
        BadFileCase{"EmptyLineInside", withLine(3, ""), 2,
                    "Invalid procedure call or argument in LoadINIFile"},
        BadFileCase{"BlankLineAfterFifteen", fileOf(kGoodValues) + "\r\n", 15,
                    "Invalid procedure call or argument in LoadINIFile"},
        BadFileCase{"FourteenLines", firstLines(14), 14, "Input past end of file in LoadINIFile"},
        BadFileCase{"OneLine", firstLines(1), 1, "Input past end of file in LoadINIFile"},
        BadFileCase{"ColourNotANumber", withLine(2, "white //All Other Font Color"), 1,
                    "Type mismatch in LoadINIFile"},
        BadFileCase{"EmptyColour", withLine(5, " //Playlist Background Color"), 4,
                    "Type mismatch in LoadINIFile"},
        BadFileCase{"ColourBeyond32Bits", withLine(6, "4294967296 //All Other Background Color"), 5,
                    "Overflow in LoadINIFile"},
        BadFileCase{"BooleanYes", withLine(9, "yes //Save Settings"), 8,
                    "Type mismatch in LoadINIFile"},
        BadFileCase{"CheckStateThree", withLine(11, "3 //Repeat"), 10,
                    "Invalid property value in LoadINIFile"},
        BadFileCase{"CheckStateNegative", withLine(12, "-1 //Shuffle"), 11,
                    "Invalid property value in LoadINIFile"},
        BadFileCase{"CheckStateBeyond16Bits", withLine(11, "40000 //Repeat"), 10,
                    "Overflow in LoadINIFile"},
        BadFileCase{"SliderNotANumber", withLine(13, "loud //Volume"), 12,
                    "Type mismatch in LoadINIFile"},
        BadFileCase{"SliderBeyond16Bits", withLine(14, "32768 //Balance"), 13,
                    "Overflow in LoadINIFile"},
        BadFileCase{"SliderBelow16Bits", withLine(13, "-32769 //Volume"), 12,
                    "Overflow in LoadINIFile"}),
    [](const ::testing::TestParamInfo<BadFileCase> &info) { return std::string(info.param.name); });

// The text stands before the slashes exactly as given, spaces included.
struct BooleanCase
{
    const char *text;
    bool expected;
};

class SettingsFileBooleans : public SettingsFileTest, public ::testing::WithParamInterface<BooleanCase>
{
};

TEST_P(SettingsFileBooleans, ReadsWordsInAnyCaseAndNumbers)
{
    const BooleanCase &c = GetParam();
    // Starts from the opposite of the expected value, so a line that was skipped would fail the
    // test instead of passing by chance.
    host.scroll = !c.expected;
    write(withLine(10, QString::fromUtf8(c.text) + " //Scroll Title"));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(host.scroll, c.expected);
}

// The words are accepted in any letter case and with spaces around them. Any other text must be a
// number, of which only zero means false, so -1 and 2.5 both read as true.
INSTANTIATE_TEST_SUITE_P(Words, SettingsFileBooleans,
                         ::testing::Values(BooleanCase{"TRUE", true}, BooleanCase{"true", true},
                                           BooleanCase{"-1", true}, BooleanCase{"1", true},
                                           BooleanCase{"0", false}, BooleanCase{"False", false},
                                           BooleanCase{"fALSE", false}, BooleanCase{"  True  ", true},
                                           BooleanCase{"2.5", true}));

TEST_F(SettingsFileTest, BooleanYesIsATypeMismatchAndLeavesTheOption)
{
    host.confirm = true;
    write(withLine(7, "yes //Confirm Delete"));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.message(), "Type mismatch in LoadINIFile");
    EXPECT_TRUE(host.confirm);
    EXPECT_EQ(host.applied, kLineSetters.mid(0, 6));
}

// The line number chooses the conversion under test: 11 is a check box state, 13 a slider and 1 a
// colour.
struct NumberCase
{
    int line;
    const char *text;
    int expected;
};

class SettingsFileNumbers : public SettingsFileTest, public ::testing::WithParamInterface<NumberCase>
{
};

// A half goes to the nearest even number: 0.5 gives 0 and 1.5 gives 2, but 2.5 also gives 2. The
// last case is the one that tells this from ordinary rounding, which would give 3.
TEST_P(SettingsFileNumbers, ConvertsAndRoundsHalvesToEven)
{
    const NumberCase &c = GetParam();
    write(withLine(c.line, QString::fromUtf8(c.text) + " //x"));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    // Picks the setting that belongs to the line. Lines other than 11 and 13 fall through to the
    // playlist colour, so a case for a new line needs a branch here.
    const int actual = c.line == 11 ? host.repeat : c.line == 13 ? host.volume : host.playlistFore;
    EXPECT_EQ(actual, c.expected);
}

// The check box rule is looser than the others: "1abc" gives 1 and empty text gives 0, where a
// colour or a slider would be a type mismatch. The values -32768 and -2147483648 are the lowest
// that 16 and 32 bits can hold, and both must still be accepted.
INSTANTIATE_TEST_SUITE_P(
    Conversions, SettingsFileNumbers,
    ::testing::Values(
        // Check box states take the longest numeric prefix, 0 when there is none.
        NumberCase{11, "1", 1}, NumberCase{11, "2", 2}, NumberCase{11, "1abc", 1},
        NumberCase{11, "", 0}, NumberCase{11, "abc", 0}, NumberCase{11, "0.5", 0},
        NumberCase{11, "1.5", 2}, NumberCase{11, "2.5", 2}, NumberCase{11, " 1 ", 1},
        // Sliders and colours: the whole text, spaces around it allowed.
        NumberCase{13, "-1500", -1500}, NumberCase{13, "  -3000  ", -3000},
        NumberCase{13, "-32768", -32768}, NumberCase{13, "+12", 12},
        NumberCase{1, "-2147483648", qint32(0x80000000)}, NumberCase{1, "16777215", 16777215}));

struct LineEndCase
{
    const char *name;
    QByteArray lineEnd;
};

class SettingsFileLineEnds : public SettingsFileTest, public ::testing::WithParamInterface<LineEndCase>
{
};

// The same fifteen lines are written with each kind of line end. Checking the applied list as well
// as the values would reveal an extra empty line, such as one read between the CR and the LF of a
// pair.
TEST_P(SettingsFileLineEnds, EveryLineEndReadsTheSameSettings)
{
    write(fileOf(kGoodValues, GetParam().lineEnd));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(host.applied, kLineSetters);
    expectGoodValues(host);
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsFileLineEnds,
                         ::testing::Values(LineEndCase{"CrLf", "\r\n"}, LineEndCase{"Lf", "\n"},
                                           LineEndCase{"Cr", "\r"}),
                         [](const ::testing::TestParamInfo<LineEndCase> &info) {
                             // GoogleTest appends this to the test's name, so a failure names the
                             // line end instead of a number.
                             return std::string(info.param.name);
                         });

// The first seven lines end in a lone CR and the other eight in CR LF. Both kinds must be
// recognised within one file, and the last line must count although nothing ends it.
TEST_F(SettingsFileTest, MixedCrAndCrLfAndNoFinalLineEnd)
{
    QByteArray bytes = fileOf(kGoodValues.mid(0, 7), "\r") + fileOf(kGoodValues.mid(7, 8), "\r\n");
    // Labels of the later chunk restart at "Playlist Font Color"; the reader ignores labels.
    bytes.chop(2);
    write(bytes);
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    expectGoodValues(host);
}

// In a file that holds a CR, only CR LF and a lone CR end lines: a lone LF is part of a line's text,
// here of the player's title, and the lines after it keep their places.
TEST_F(SettingsFileTest, ALoneLfInAFileWithCrsStaysInTheText)
{
    QStringList values = kGoodValues;
    values[14] = "Two\nLines";
    write(fileOf(values) + fileOf(kGoodValues));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    // Two blocks of fifteen give 30 setter calls, which shows that the LF did not move the second
    // block's lines.
    EXPECT_EQ(host.applied.size(), 30);

    // The second block has replaced the title in the first host, so one block alone is loaded into
    // a fresh host to see the text with its LF.
    FakeSettingsHost first;
    write(fileOf(values));
    const common::Outcome<> firstRead = LoadINIFile(first, imagePath);
    EXPECT_TRUE(firstRead) << firstRead.message().toStdString();
    EXPECT_EQ(first.player, "Two\nLines");
}

// The LF falls behind the label, and everything from the first slash on is cut off, so it never
// reaches a value. The file holds CRs, so the LF does not end a line either, and fifteen lines
// stay fifteen.
TEST_F(SettingsFileTest, LfThenCrKeepsTheLfInTheLine)
{
    QByteArray bytes = fileOf(kGoodValues);
    bytes.replace("\r\n", "\n\r"); // every line ended by a CR, with a LF at the end of its text
    write(bytes);
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    EXPECT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(host.applied, kLineSetters);
    expectGoodValues(host);
}

TEST_F(SettingsFileTest, AFolderNamedLikeTheFileIsSkippedLikeAMissingFile)
{
    // A folder named skin.ini is no settings file: skipped like a missing one.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    const common::Outcome<> read = LoadINIFile(host, imagePath);
    // Loading stays silent as well: success, with no setter called, just as when there is no file.
    EXPECT_TRUE(host.applied.isEmpty());
    EXPECT_TRUE(read) << read.message().toStdString();
}

TEST_F(SettingsFileTest, SaveReplacesTheOldFile)
{
    write("old contents\r\n");
    host.player = "New";
    ASSERT_TRUE(SaveINIFile(host, imagePath));
    // Only the end of the file is compared: the title is the last line, so finding the new one
    // there shows that the save got through to its final setting.
    EXPECT_TRUE(fixtures::readAll(iniPath()).endsWith("New //Player Title\r\n"));
}

// Saving has to return its failure as a message that names both the file and the function, and
// must leave the regular file in its way as it was.
TEST_F(SettingsFileTest, SaveIntoAFolderThatCannotExistReportsAndReturns)
{
    // The skin folder's parent is a regular file, so nothing can be created there (even as root).
    ASSERT_TRUE(fixtures::writeAll(dir.path() + "/plain-file", "x"));
    const QString badImagePath = dir.path() + "/plain-file/images/";
    const common::Outcome<> saved = SaveINIFile(host, badImagePath);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.message().endsWith(" in SaveINIFile")) << saved.message().toStdString();
    EXPECT_TRUE(saved.message().contains("skin.ini")) << saved.message().toStdString();
    EXPECT_EQ(fixtures::readAll(dir.path() + "/plain-file"), QByteArray("x"));
}

TEST_F(SettingsFileTest, AWriteThatFailsPartWayKeepsTheOldFile)
{
    const QByteArray old = fileOf(kGoodValues);
    write(old);
    // The title alone is longer than the 64 bytes the child may write, so the save is bound to hit
    // the limit. The child works on its own copy of the process, so neither the limit nor the
    // signal setting reaches the tests after it.
    host.player = QString(400, QLatin1Char('p'));
    // In a child that starts with the file-size signal at its default action and then sets what the
    // player's main() sets: the limit must fail the save with a message, not end the program.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            common::IgnoreFileSizeSignal();
            fixtures::FileSizeLimit limit(64);
            const common::Outcome<> saved = SaveINIFile(host, imagePath);
            const bool told = saved.message().endsWith(" in SaveINIFile");
            std::_Exit(limit.ok() && !saved && told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The old file survives because the new text goes to a temporary file first and takes the old
    // one's place only once it is complete.
    EXPECT_EQ(fixtures::readAll(iniPath()), old);
    // No half-written temporary file is left beside it.
    EXPECT_EQ(QDir(imagePath).entryList(QDir::Files | QDir::Hidden), QStringList{"skin.ini"});
    // And the old file still reads as before.
    FakeSettingsHost reader;
    // Loads into a fresh host, since the fixture's own already has the long title and would not
    // show what came from the file.
    const common::Outcome<> readerRead = LoadINIFile(reader, imagePath);
    EXPECT_TRUE(readerRead) << readerRead.message().toStdString();
    expectGoodValues(reader);
}

} // namespace
