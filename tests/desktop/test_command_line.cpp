// The command line as a user types it or a file manager passes it: names resolved against the
// starting folder, file:// URIs, what is refused with one line on standard error, and the options.
#include "player/desktop/CommandLine.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using desktop::CommandLine;
using desktop::ParseCommandLine;

// Each test gets its own temporary tree and hands argument lists to ParseCommandLine, with
// root/music as the working folder unless it names another. Most go through parse(), which fails
// the test when the line as a whole is refused; the tests of a refused line call read() and look
// at the message. A name that is refused does not refuse the line: it stays among the names with
// its message, which leftOut() collects, while paths() gives what was resolved. The name table
// tries one argument at a time, and the tests after it try order, options and errors.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test resolves names
        // against a half-made tree.
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        ASSERT_TRUE(QDir().mkpath(root + "/music/rock"));
        ASSERT_TRUE(QDir().mkpath(root + "/elsewhere/deep"));
        // The awkward names matter: a space, a leading dash and a percent sign. Every file holds
        // just "x", so a name has to be accepted for being there, not for its contents.
        for (const char *name : {"/music/a.mp3", "/music/b c.wav", "/music/rock/d.mid", "/music/list.mpl",
                                 "/music/-dash.mp3", "/music/100%.mp3", "/elsewhere/e.mp3"})
            ASSERT_TRUE(fixtures::writeAll(root + name, "x"));
        // A link to a folder: "link/.." is where the link leads, not the folder holding the link.
        ASSERT_TRUE(QFile::link(root + "/elsewhere/deep", root + "/music/link"));
    }

    // An empty workingFolder means root/music, so a truly empty working folder cannot be asked for
    // through here.
    common::Outcome<CommandLine> read(const QStringList &args, const QString &workingFolder = {})
    {
        // The program's own path comes first, as in argv; without it the first real argument would
        // stand in its place.
        return ParseCommandLine(QStringList{"/usr/bin/quenlo"} + args,
                                workingFolder.isEmpty() ? root + "/music" : workingFolder);
    }
    // A command line that is read; one that is not fails the test.
    CommandLine parse(const QStringList &args, const QString &workingFolder = {})
    {
        // The expectation is not fatal in a function that returns a value, so a refused line
        // yields a default CommandLine and the caller's checks still run without reading a failed
        // outcome.
        const common::Outcome<CommandLine> line = read(args, workingFolder);
        EXPECT_TRUE(line.ok()) << line.message().toStdString();
        return line ? *line : CommandLine{};
    }
    // The lines for standard error of the names left out.
    static QStringList leftOut(const CommandLine &line)
    {
        QStringList said;
        // Names are walked in command-line order, so the messages come out in that order too.
        for (const common::Outcome<QString> &name : line.names)
            if (!name)
                said << name.message();
        return said;
    }

    QTemporaryDir dir;
    QString root;
};

struct NameCase
{
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters
    // and digits.
    const char *name;
    const char *argument;  // relative to the working folder root/music; %R is the root
    const char *expected;  // the path the player gets, %R the root; empty: refused
    const char *error;     // what the one line on standard error says
};

class CommandLineNames : public CommandLineTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(CommandLineNames, ResolvesOrRefusesTheName)
{
    const NameCase &c = GetParam();
    const CommandLine line = parse({QString::fromUtf8(c.argument).replace("%R", root)});
    EXPECT_FALSE(line.exit);
    const QString expected = QString::fromUtf8(c.expected).replace("%R", root);
    // An empty expected path picks the refusal checks: no path for the player and exactly one
    // message.
    if (expected.isEmpty()) {
        EXPECT_TRUE(line.paths().isEmpty()) << line.paths().join('|').toStdString();
        const QStringList said = leftOut(line);
        // Fatal, because the next lines index said[0].
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith("quenlo: ")) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.error))) << said[0].toStdString();
    } else {
        EXPECT_EQ(line.paths(), QStringList{expected});
        EXPECT_TRUE(leftOut(line).isEmpty()) << leftOut(line).join('|').toStdString();
    }
}

// Some rows differ from their neighbours in one point. "link/../e.mp3" must end in elsewhere,
// since link leads to elsewhere/deep; tidying the text alone would give music/e.mp3, which does
// not exist. "100%.mp3" is a plain name and is not decoded, while the same file as a URI needs
// %25. For a station the scheme and host become lower case, the space becomes %20 and ä its two
// UTF-8 bytes, %C3%A4.
INSTANTIATE_TEST_SUITE_P(
    Names, CommandLineNames,
    ::testing::Values(
        NameCase{"Relative", "a.mp3", "%R/music/a.mp3", ""},
        NameCase{"DotSlash", "./rock/../a.mp3", "%R/music/a.mp3", ""},
        NameCase{"Folder", "rock/", "%R/music/rock", ""},
        NameCase{"Absolute", "%R/elsewhere/e.mp3", "%R/elsewhere/e.mp3", ""},
        NameCase{"ThroughLink", "link/../e.mp3", "%R/elsewhere/e.mp3", ""},
        NameCase{"FileUri", "file://%R/music/b%20c.wav", "%R/music/b c.wav", ""},
        NameCase{"LocalhostUri", "file://localhost%R/music/a.mp3", "%R/music/a.mp3", ""},
        NameCase{"PercentInName", "100%.mp3", "%R/music/100%.mp3", ""},
        NameCase{"PercentEncodedPercent", "file://%R/music/100%25.mp3", "%R/music/100%.mp3", ""},
        NameCase{"PlaylistFile", "list.mpl", "%R/music/list.mpl", ""},
        NameCase{"Missing", "gone.mp3", "", "no such file or folder: gone.mp3"},
        NameCase{"MissingUri", "file://%R/music/gone.mp3", "", "no such file or folder"},
        NameCase{"NulInUri", "file://%R/music/a.mp3%00.txt", "", "cannot contain a NUL character"},
        NameCase{"OtherHost", "file://example.org/music/a.mp3", "", "not a file on this computer"},
        NameCase{"OtherScheme", "ftp://example.org/a.mp3", "", "only files on this computer and http or https stations"},
        // A station's address is kept as an address, encoded, whatever a file of the name would be.
        NameCase{"Station", "http://example.org/a.mp3", "http://example.org/a.mp3", ""},
        NameCase{"StationEncoded", "HTTPS://Example.org:8000/live stream?x=ä", "https://example.org:8000/live%20stream?x=%C3%A4", ""},
        NameCase{"StationWithoutHost", "http:///a.mp3", "", "not a station's address"},
        NameCase{"StationWithALineBreak", "http://example.org/a\nb", "", "not a station's address"},
        NameCase{"Empty", "", "", "empty file name"}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, KeepsTheOrderAndSkipsOnlyWhatIsMissing)
{
    // "--" ends the options, so "-dash.mp3" after it is a name. "--" itself is no name: five names
    // remain, of which four resolve.
    const CommandLine line = parse({"rock", "gone.mp3", "a.mp3", "--", "-dash.mp3", "list.mpl"});
    EXPECT_FALSE(line.exit);
    EXPECT_FALSE(line.enqueue);
    EXPECT_EQ(line.paths(), (QStringList{root + "/music/rock", root + "/music/a.mp3", root + "/music/-dash.mp3",
                                         root + "/music/list.mpl"}));
    EXPECT_EQ(leftOut(line), QStringList{"quenlo: no such file or folder: gone.mp3"});
    ASSERT_EQ(line.names.size(), 5u);
    EXPECT_FALSE(line.names[1].ok()) << "in its place among the names";
}

TEST_F(CommandLineTest, ResolvesAgainstTheGivenFolderNotTheProcesss)
{
    // e.mp3 is in elsewhere and not in music, so resolving against the wrong folder would refuse
    // it.
    const CommandLine line = parse({"e.mp3"}, root + "/elsewhere");
    EXPECT_EQ(line.paths(), QStringList{root + "/elsewhere/e.mp3"});
}

TEST_F(CommandLineTest, EnqueueOnlyAdds)
{
    for (const char *option : {"-e", "--enqueue"}) {
        const CommandLine line = parse({option, "a.mp3"});
        EXPECT_FALSE(line.exit) << option;
        EXPECT_TRUE(line.enqueue) << option;
        EXPECT_EQ(line.paths(), QStringList{root + "/music/a.mp3"}) << option;
    }
}

TEST_F(CommandLineTest, HelpAndVersionPrintAndEndWell)
{
    for (const char *option : {"-h", "--help"}) {
        // The missing file is there on purpose: with help asked for, names stay empty and nothing
        // is said about gone.mp3.
        const CommandLine line = parse({option, "gone.mp3"});
        EXPECT_TRUE(line.exit);
        EXPECT_TRUE(line.output.startsWith("Usage: quenlo [OPTION]... [FILE|FOLDER|PLAYLIST]...\n"))
            << line.output.toStdString();
        for (const char *listed : {"--enqueue", "--help", "--version"})
            EXPECT_TRUE(line.output.contains(listed)) << listed;
        EXPECT_TRUE(line.names.empty());
    }
    for (const char *option : {"-v", "--version"}) {
        const CommandLine line = parse({option});
        EXPECT_TRUE(line.exit);
        // Pins just the major version, so minor releases need no change here.
        EXPECT_TRUE(line.output.startsWith("Quenlo 1.")) << line.output.toStdString();
    }
}

TEST_F(CommandLineTest, AnUnknownOptionIsOneLineAndAUsageError)
{
    // Unlike a missing file, an unknown option refuses the whole line, although a.mp3 exists. That
    // is why this calls read(): parse() would fail the test.
    const common::Outcome<CommandLine> line = read({"--shuffle-all", "a.mp3"});
    ASSERT_FALSE(line.ok());
    EXPECT_EQ(line.message(), "quenlo: unknown option 'shuffle-all' (quenlo --help lists the options)");
    EXPECT_FALSE(line.message().contains('\n'));
}

TEST_F(CommandLineTest, AToolkitOptionIsNotTakenForAFile)
{
    // The toolkit never sees the arguments; "-platform" is an unknown option of ours.
    const common::Outcome<CommandLine> line = read({"-platform", "a.mp3"});
    ASSERT_FALSE(line.ok());
    // After a single dash each letter counts as an option of its own, so the message starts
    // listing p, l and so on instead of "platform".
    EXPECT_TRUE(line.message().startsWith("quenlo: unknown options: p, l")) << line.message().toStdString();
}

} // namespace
