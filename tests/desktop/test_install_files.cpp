// What an install gives the desktop, installed from this build into temporary prefixes and checked
// by the desktop's own tools: the desktop entry (desktop-file-validate, the program it names), the
// playlist file type (xdg-mime, through the desktop's MIME database), the AppStream data
// (appstreamcli) and the manual page (groff).
#include "player/desktop/OpenRequest.h"
#include "player/desktop/SingleInstance.h"
#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Runs the build's own install step three times before the first test: into a plain prefix, into
// one with a space, a dollar and quotes, and staged under DESTDIR. The tests then read the
// installed files and run outside tools on them through run(), which turns a tool's end into a
// ToolRun. The trees and the base environment are static and shared, so tests must leave them as
// they find them. A test that needs other variables changes a copy of that environment. This id
// names both the desktop entry and the metainfo file.
const QString kAppId = "org.quenlo.Quenlo";

struct ToolRun
{
    // Stays -1 when the tool did not start, ran out of time or crashed, so a comparison with 0
    // fails in those cases too.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ToolRun result;
    // Two minutes at most. A program that cannot be started, an empty name from tool() included,
    // also ends here, with empty output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString tool(const char *name)
{
    // Searches the PATH of the test process and gives an empty string when nothing is found; the
    // tests assert on that first, so a missing checker shows as such.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The value of one key of the entry's main group, with the entry's string escapes undone.
QString entryValue(const QString &entry, const QString &key)
{
    const QString text = QString::fromUtf8(fixtures::readAll(entry));
    // The line anchors keep "Exec" from matching inside "TryExec=". The first match in the file is
    // taken, so the main group has to come before any other group with the same key.
    const QRegularExpression line("^" + QRegularExpression::escape(key) + "=(.*)$",
                                  QRegularExpression::MultilineOption);
    // A key that is not there gives an empty string, not a failure.
    QString value = line.match(text).captured(1);
    // Undoes the doubled backslash: a dollar written in the file as \\$ comes out as \$, which is
    // the quoting the Exec line itself asks for.
    value.replace("\\\\", "\\");
    return value;
}

class InstalledFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the folder can be deleted when the suite ends, not at some point
        // during the exit of the process.
        root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root->isValid());
        env = QProcessEnvironment::systemEnvironment();
        // An inherited DESTDIR would send the unstaged installs somewhere else.
        env.remove("DESTDIR");
        // The install registers its folder for the user: a private one.
        env.insert("HOME", root->filePath("home"));
        env.insert("XDG_CONFIG_HOME", root->filePath("config"));
        plain = root->filePath("prefix");
        // Characters that need care in an Exec line, to show that the install quotes and escapes
        // the prefix.
        spaced = root->filePath("my $pecial \"prefix\"");
        install(plain);
        install(spaced);
        // A staged install for a package: the entry names the prefix, not the staging folder.
        QProcessEnvironment staging = env;
        // CMake puts DESTDIR in front of the prefix: the files land in stage/opt/quenlo while the
        // prefix they were configured with stays /opt/quenlo.
        staging.insert("DESTDIR", root->filePath("stage"));
        install("/opt/quenlo", staging);
    }

    // Deletes the three installs together with the private home and config folders.
    static void TearDownTestSuite() { root.reset(); }

    // The default argument is evaluated at each call, so it picks up env as it is by then; the
    // variables have to be set before the first install.
    static void install(const QString &prefix, const QProcessEnvironment &with = env)
    {
        // The build folder is taken to be the parent of the folder holding the test program. If
        // the test program moves to another depth, this path has to follow.
        const QString build = QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath();
        const ToolRun result = run(tool("cmake"), {"--install", build, "--prefix", prefix}, with);
        // A fatal failure here leaves just this function; SetUpTestSuite goes on to the next
        // install.
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    static QString entry(const QString &prefix) { return prefix + "/share/applications/" + kAppId + ".desktop"; }

    // The environment of a desktop whose data folders start with the prefix's.
    static QProcessEnvironment desktopOf(const QString &prefix)
    {
        // A copy, so the other tests keep the plain environment.
        QProcessEnvironment desktop = env;
        // Pointing the user's data folder at the prefix keeps entries and types from the real home
        // out of the answers.
        desktop.insert("XDG_DATA_HOME", prefix + "/share");
        desktop.insert("XDG_DATA_DIRS", prefix + "/share:/usr/local/share:/usr/share");
        // xdg-mime asks the desktop's own tool (gio), which reads the shared MIME database.
        desktop.insert("XDG_CURRENT_DESKTOP", "GNOME");
        return desktop;
    }

    // Null before the suite is set up and again after it is torn down.
    static inline std::unique_ptr<QTemporaryDir> root;
    static inline QProcessEnvironment env;
    static inline QString plain;
    static inline QString spaced;
};

TEST_F(InstalledFiles, TheEntryPassesTheChecker)
{
    ASSERT_FALSE(tool("desktop-file-validate").isEmpty());
    // The staged entry sits under the staging folder plus its prefix, hence stage/opt/quenlo.
    for (const QString &file : {entry(plain), entry(spaced), root->filePath("stage/opt/quenlo/share/applications/")
                                                                 + kAppId + ".desktop"}) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        const ToolRun result = run(tool("desktop-file-validate"), {file}, env);
        EXPECT_EQ(result.exitCode, 0) << file.toStdString();
        // Warnings count as well: anything the checker prints fails the test, even with exit code
        // 0.
        EXPECT_EQ(result.out + result.err, QByteArray()) << file.toStdString();
    }
}

TEST_F(InstalledFiles, TheEntryStartsTheInstalledProgramWithTheFiles)
{
    EXPECT_EQ(entryValue(entry(plain), "Exec"), plain + "/bin/quenlo %F");
    EXPECT_EQ(entryValue(entry(plain), "TryExec"), plain + "/bin/quenlo");
    EXPECT_TRUE(QFileInfo(plain + "/bin/quenlo").isExecutable());
    // A path with a space, a dollar and quotes is quoted, with its quotes and dollar escaped.
    EXPECT_EQ(entryValue(entry(spaced), "Exec"),
              "\"" + QString(spaced).replace("\"", "\\\"").replace("$", "\\$") + "/bin/quenlo\" %F");
    // TryExec holds a bare path, not a command line, so the same prefix appears here without
    // quotes or escapes.
    EXPECT_EQ(entryValue(entry(spaced), "TryExec"), spaced + "/bin/quenlo");
    EXPECT_TRUE(QFileInfo(spaced + "/bin/quenlo").isExecutable());
    const QString staged = root->filePath("stage/opt/quenlo/share/applications/") + kAppId + ".desktop";
    // The value must not mention the staging folder, which is gone once the package is on its
    // target.
    EXPECT_EQ(entryValue(staged, "Exec"), "/opt/quenlo/bin/quenlo %F");
    // The staging folder is a package's: its caches are made on the target.
    EXPECT_FALSE(QFileInfo::exists(root->filePath("stage/opt/quenlo/share/mime/mime.cache")));
}

TEST_F(InstalledFiles, TheInstalledProgramFindsItsPlayerAndRuns)
{
    // The program loads the player from the install's library folder; the install registered the
    // folder, so it starts without a prompt, listens, and ends on a signal as Exit does.
    const QString runtime = root->filePath("run-installed");
    ASSERT_TRUE(QDir().mkpath(runtime));
    // Mode 700 is needed: a runtime folder open to others is passed over for the fallback, and the
    // socket would not be where this test looks.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment player = env;
    player.insert("XDG_RUNTIME_DIR", runtime);
    // Lets the program run without a display.
    player.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(player);
    process.start(plain + "/bin/quenlo", {});
    ASSERT_TRUE(process.waitForStarted(60000));
    const QString socket = desktop::InstanceFiles::In(runtime).socket;
    // Ends on either outcome, delivery or exit, so a program that dies at once does not use up the
    // whole minute; the state check below tells the two apart. The request carries no paths and
    // just enqueues, so trying it repeatedly adds nothing to play. One try waits up to a second
    // for an answer.
    const bool listening = QTest::qWaitFor(
        [&] {
            return process.state() != QProcess::Running
                   || desktop::HandOver(socket, desktop::EncodeOpenRequest({{}, true}), 1000)
                          == desktop::HandOverResult::Delivered;
        },
        60000);
    ASSERT_TRUE(listening);
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    // A signal that is not handled would kill the process and show as a crash exit here.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST_F(InstalledFiles, TheEntryOpensEveryNameOfTheSongTypesButNoFolder)
{
    // The list may end in a semicolon, which would otherwise give an empty last type.
    QStringList types = entryValue(entry(plain), "MimeType").split(';', Qt::SkipEmptyParts);
    for (const char *type : {"audio/mpeg", "audio/x-mp3", "audio/mp3", "audio/x-mpeg", "audio/mpeg3",
                             "audio/x-mpeg-3", "audio/x-wav", "audio/wav", "audio/vnd.wave", "audio/wave",
                             "audio/midi", "audio/x-midi", "audio/sp-midi", "audio/x-quenlo-playlist",
                             "audio/x-mpegurl", "application/vnd.apple.mpegurl", "audio/x-scpls"})
        EXPECT_TRUE(types.contains(type)) << type;
    EXPECT_FALSE(types.contains("inode/directory"));
    // removeDuplicates() returns how many it took out, so 0 means no type is listed twice. It
    // changes the list, so checks on the original list belong above it.
    EXPECT_EQ(types.removeDuplicates(), 0);
}

TEST_F(InstalledFiles, PlaylistFilesAreTheirOwnTypeAndOpenInQuenlo)
{
    ASSERT_FALSE(tool("xdg-mime").isEmpty());
    ASSERT_TRUE(QFileInfo::exists(plain + "/share/mime/mime.cache")) << "the install refreshes the database";
    const QString folder = root->filePath("lists");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The upper-case name checks that the type does not depend on the case of the suffix.
    for (const char *name : {"/list.mpl", "/SHOUTED.MPL"}) {
        ASSERT_TRUE(fixtures::writeAll(folder + name, "/music/a.mp3\r\n"));
        const ToolRun type = run(tool("xdg-mime"), {"query", "filetype", folder + name}, desktopOf(plain));
        EXPECT_EQ(type.out.trimmed(), "audio/x-quenlo-playlist") << name << type.err.toStdString();
    }
    for (const char *type : {"audio/x-quenlo-playlist", "audio/mpeg", "audio/x-wav", "audio/midi", "audio/x-mpegurl",
                             "audio/x-scpls"}) {
        // The answer is the file name of the entry, not its path. The prefix's data folder comes
        // first in the search, ahead of whatever the system has installed.
        const ToolRun program = run(tool("xdg-mime"), {"query", "default", type}, desktopOf(plain));
        EXPECT_EQ(program.out.trimmed(), (kAppId + ".desktop").toUtf8()) << type;
    }
}

TEST_F(InstalledFiles, TheAppStreamDataIsValidAndMatchesTheEntry)
{
    const QString metainfo = plain + "/share/metainfo/" + kAppId + ".metainfo.xml";
    ASSERT_TRUE(QFileInfo::exists(metainfo));
    ASSERT_FALSE(tool("appstreamcli").isEmpty());
    // Without the network the result does not hang on whether the addresses in the file can be
    // reached.
    const ToolRun check = run(tool("appstreamcli"), {"validate", "--no-net", metainfo}, env);
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();

    QXmlStreamReader xml(fixtures::readAll(metainfo));
    QString id, launchable, summary;
    QStringList mediatypes;
    bool description = false, screenshot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A view into the reader, good until it moves on; after a match reads the element's text,
        // the name is not looked at again.
        const auto name = xml.name();
        if (name == QLatin1String("id"))
            id = xml.readElementText();
        else if (name == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (name == QLatin1String("summary"))
            summary = xml.readElementText();
        else if (name == QLatin1String("mediatype"))
            mediatypes << xml.readElementText();
        else if (name == QLatin1String("description"))
            description = true;
        else if (name == QLatin1String("screenshot"))
            screenshot = true;
    }
    // The loop also ends when the XML is broken, so this tells a complete read from one cut short.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, kAppId);
    EXPECT_EQ(launchable, kAppId + ".desktop");
    EXPECT_FALSE(summary.isEmpty());
    // The description and the screenshot are merely noted, since readElementText() raises an error
    // on an element with children.
    EXPECT_TRUE(description);
    EXPECT_TRUE(screenshot);
    // Compared as lists, so both files must name the same types in the same order.
    EXPECT_EQ(mediatypes, entryValue(entry(plain), "MimeType").split(';', Qt::SkipEmptyParts));
}

TEST_F(InstalledFiles, TheManualPageRendersAndListsTheOptionsAndKeys)
{
    const QString compressed = plain + "/share/man/man1/quenlo.1.gz";
    ASSERT_TRUE(QFileInfo::exists(compressed));
    ASSERT_FALSE(tool("groff").isEmpty());
    const ToolRun unpacked = run(tool("gzip"), {"-dc", compressed}, env);
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.toStdString();
    const QString page = root->filePath("quenlo.1");
    ASSERT_TRUE(fixtures::writeAll(page, unpacked.out));
    // -ww turns on all of groff's warnings. The options after -P go to the terminal driver and
    // stop it from overstriking bold and underlined text, which would break up the words searched
    // for below.
    const ToolRun rendered = run(tool("groff"), {"-man", "-Tutf8", "-ww", "-P-cbou", page}, env);
    EXPECT_EQ(rendered.exitCode, 0);
    // Warnings leave the exit code at 0, so the empty error output is what shows there were none.
    EXPECT_EQ(rendered.err, QByteArray()) << rendered.err.toStdString();
    const QString text = QString::fromUtf8(rendered.out);
    for (const char *listed : {"--enqueue", "--help", "--version", "file://", "Space", "Ctrl+Left", "Ctrl+Right", "Ctrl+O", "Ctrl+S",
                               "Ctrl+Q", "Delete", "SIGTERM", "quenlo.socket"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(listed))) << listed;
    // A single capital is easily found in running text, so the key has to stand at the start of an
    // indented line, followed by white space.
    for (const char *key : {"Z", "X", "C", "V", "B"})
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n\\s+%1\\s").arg(key)))) << key;
}

} // namespace
