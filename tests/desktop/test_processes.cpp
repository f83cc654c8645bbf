// The built player as real processes, each in a private home, configuration and runtime folder
// with a registered install folder: a second start hands its songs to the running player and ends,
// starts at the same moment end with one player, a killed player's socket and lock do not stop the
// next start, and an end signal saves the playlist as Exit does. What the running player holds is
// read from outside: the playlist it saves at its end, the file it has open (/proc), and GStreamer's
// own log of the playback pipeline's states.
#include "player/desktop/InstanceServer.h"
#include "player/desktop/SingleInstance.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PlayerHome.h"
#include "tests/support/RadioServer.h"
#include "tests/support/SessionBus.h"
#include "tests/support/SlowDisk.h"
#include "tests/support/TaggedFixtures.h"
#include "tests/shell/ChildProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <pwd.h>
#include <memory>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr int kPatience = 60000; // the machine may be busy; nothing here depends on speed

class PlayerProcesses : public ::testing::Test
{
protected:
    static QString program() { return fixtures::PlayerHome::program(); }

    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(root.make(&why)) << why.toStdString();
        for (const char *sub : {"music/album", "elsewhere"})
            ASSERT_TRUE(QDir().mkpath(root.filePath(sub)));
        installFolder = root.installFolder;
        env = root.env;

        music = root.filePath("music") + "/";
        // Long enough that the song that plays is still playing when it is looked at.
        ASSERT_TRUE(fixtures::makeToneWav(music + "long.wav", 300, 440, 8000, 1));
        ASSERT_TRUE(fixtures::makeMp3(music + "album/two.mp3", 1.0));
        ASSERT_TRUE(fixtures::makeToneWav(music + "album/three.wav", 1.0));
        ASSERT_TRUE(fixtures::makeToneWav(root.filePath("elsewhere") + "/own.wav", 1.0));
        files = desktop::InstanceFiles::In(root.filePath("run"));
    }

    void TearDown() override
    {
        for (auto &process : processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kPatience);
            }
    }

    // Starts the player in `workingFolder` with `args`; GStreamer logs to `name`.log what `gstDebug`
    // asks for (by default its state changes).
    QProcess *start(const QStringList &args, const QString &workingFolder, const QString &name,
                    const QString &gstDebug = "GST_STATES:4")
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment processEnv = env;
        processEnv.insert("GST_DEBUG", gstDebug);
        processEnv.insert("GST_DEBUG_NO_COLOR", "1");
        processEnv.insert("GST_DEBUG_FILE", root.filePath(name + ".log"));
        process->setProcessEnvironment(processEnv);
        process->setWorkingDirectory(workingFolder);
        process->start(program(), args);
        EXPECT_TRUE(process->waitForStarted(kPatience));
        processes.push_back(std::move(process));
        return processes.back().get();
    }

    // True once the running player listens (a bare request only raises its window).
    bool listening()
    {
        return QTest::qWaitFor(
            [&] {
                return desktop::HandOver(files.socket, desktop::EncodeOpenRequest({{}, true}), 1000)
                       == desktop::HandOverResult::Delivered;
            },
            kPatience);
    }

    static bool finished(QProcess *process) { return process->waitForFinished(kPatience); }

    // Ends the player as a logout does and gives back the playlist its shut-down saved.
    QStringList endAndReadPlaylist(QProcess *player, int signal = SIGTERM)
    {
        ::kill(pid_t(player->processId()), signal);
        EXPECT_TRUE(finished(player));
        // What the player said is read only when the end went wrong, so a test that reads it
        // afterwards still finds it whole.
        const bool ended = player->exitStatus() == QProcess::NormalExit && player->exitCode() == 0;
        const std::string said = ended ? std::string() : player->readAllStandardError().toStdString();
        EXPECT_EQ(player->exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(player->exitCode(), 0) << said;
        return savedPlaylist();
    }

    // The playlist the last shut-down saved, one path a line.
    QStringList savedPlaylist() const
    {
        QString text = QString::fromUtf8(fixtures::readAll(installFolder + "/playlist.mpl"));
        text.replace("\r\n", "\n");
        QStringList lines = text.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // The songs the process has open.
    static QStringList openSongs(QProcess *process)
    {
        QStringList open;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(process->processId());
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System))
            open << QFileInfo(fds + "/" + fd).symLinkTarget();
        return open;
    }

    // The playback pipeline of the process named `name` has reached the playing state.
    bool playbackStarted(const QString &name)
    {
        return fixtures::readAll(root.filePath(name + ".log")).contains("completed state change to PLAYING");
    }

    // A folder `slow` of kSlowSongs tagged MP3 files on a slow disk, every open and read of which
    // waits: a walk of it, which reads each one for its row, takes seconds. Their paths, in name
    // order, in `songs`; the disk is mounted while the object lives (see mounted()).
    static constexpr int kSlowSongs = 100;
    // With a `gate` (a file the test makes and a GateKeeper removes), every open and read also
    // waits for as long as it exists.
    std::unique_ptr<fixtures::SlowDisk> slowSongs(const QString &slow, QStringList *songs, const QString &gate = {})
    {
        const QString source = slow + "-source";
        if (!QDir().mkpath(source) || !QDir().mkpath(slow)
            || !fixtures::makeMp3(source + "/tone.mp3", 0.1, 440, {"--tt", "Tone"}))
            return std::make_unique<fixtures::SlowDisk>(source, slow, 200, gate);
        for (int i = 0; i < kSlowSongs; ++i) {
            const QString name = QStringLiteral("/%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(source + "/tone.mp3").constData(), QFile::encodeName(source + name).constData()) == 0)
                *songs << slow + name;
        }
        QFile::remove(source + "/tone.mp3");
        return std::make_unique<fixtures::SlowDisk>(source, slow, 200, gate);
    }

    fixtures::PlayerHome root;
    QString installFolder;
    QString music;
    QProcessEnvironment env;
    desktop::InstanceFiles files;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(PlayerProcesses, ASecondStartHandsItsSongsToTheRunningPlayerAndEnds)
{
    QProcess *player = start({"-e", "own.wav"}, root.filePath("elsewhere"), "player");
    ASSERT_TRUE(listening());

    // Relative names, resolved in the second start's own folder, not the player's.
    QProcess *second = start({"long.wav", "album", "missing.mp3"}, music, "second");
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains("quenlo: no such file or folder: missing.mp3"));
    // It never got as far as the media engine.
    EXPECT_FALSE(QFile::exists(root.filePath("second.log")));
    EXPECT_EQ(player->state(), QProcess::Running);

    // The first handed-over song is the one open, and it plays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openSongs(player).contains(music + "long.wav"); }, kPatience))
        << openSongs(player).join(' ').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return playbackStarted("player"); }, kPatience));

    EXPECT_EQ(endAndReadPlaylist(player),
              (QStringList{root.filePath("elsewhere") + "/own.wav", music + "long.wav", music + "album/three.wav",
                           music + "album/two.mp3"}));
    EXPECT_FALSE(QFile::exists(files.socket));
    EXPECT_FALSE(QFile::exists(files.lock));
}

// What a start cannot take is told on standard error, a whole line each, in the order given: an
// option it does not know ends it with the usage status before any player is looked for; names it
// leaves out leave the others be.
TEST_F(PlayerProcesses, WhatAStartCannotTakeIsALineEachOnStandardError)
{
    QProcess *unknown = start({"--shuffle-all", "long.wav"}, music, "unknown");
    ASSERT_TRUE(finished(unknown));
    EXPECT_EQ(unknown->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(unknown->exitCode(), 2);
    EXPECT_EQ(unknown->readAllStandardError(), "quenlo: unknown option 'shuffle-all' (quenlo --help lists the options)\n");
    EXPECT_FALSE(QFileInfo::exists(files.socket));

    QProcess *player = start({"-e", "own.wav"}, root.filePath("elsewhere"), "player");
    ASSERT_TRUE(listening());
    QProcess *second = start({"-e", "gone.mp3", "long.wav", "album/gone.wav"}, music, "second");
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardError(),
              "quenlo: no such file or folder: gone.mp3\nquenlo: no such file or folder: album/gone.wav\n");
    EXPECT_EQ(endAndReadPlaylist(player), (QStringList{root.filePath("elsewhere") + "/own.wav", music + "long.wav"}));
}

TEST_F(PlayerProcesses, WithoutSoundTheUserIsToldOnceAndWhyAndTheSongsPlayOn)
{
    // No sound server and no device, on any machine: a server address where nothing listens and
    // a sound library configuration that names no card.
    ASSERT_TRUE(fixtures::writeAll(root.filePath("no-cards.conf"), ""));
    env.insert("PULSE_SERVER", "unix:" + root.filePath("run/no-sound-server"));
    env.insert("ALSA_CONFIG_PATH", root.filePath("no-cards.conf"));
    QProcess *player = start({"album"}, music, "player");
    ASSERT_TRUE(listening());
    // Both songs play, one after the other, in real time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openSongs(player).contains(music + "album/two.mp3"); }, kPatience))
        << openSongs(player).join(' ').toStdString();
    endAndReadPlaylist(player);
    const QString said = QString::fromLocal8Bit(player->readAllStandardError());
    EXPECT_EQ(said.count("there is no sound output"), 1) << said.toStdString();
    // With the sound library's reason.
    const qsizetype at = said.indexOf("there is no sound output (");
    ASSERT_GE(at, 0) << said.toStdString();
    EXPECT_NE(said.mid(at + 26, 1), ")") << said.toStdString();
}

TEST_F(PlayerProcesses, EnqueueAddsWithoutPlaying)
{
    QProcess *player = start({}, root.filePath("elsewhere"), "player");
    ASSERT_TRUE(listening());
    QProcess *second = start({"--enqueue", music + "long.wav"}, music, "second");
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitCode(), 0);
    QProcess *third = start({"album/three.wav"}, music, "third");
    ASSERT_TRUE(finished(third));
    // The third start plays its song; the enqueued one before it never opened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openSongs(player).contains(music + "album/three.wav"); }, kPatience));
    EXPECT_FALSE(openSongs(player).contains(music + "long.wav"));
    EXPECT_EQ(endAndReadPlaylist(player), (QStringList{music + "long.wav", music + "album/three.wav"}));
}

TEST_F(PlayerProcesses, AStationOnTheCommandLineAndInAHandOverIsPlayedAndKept)
{
    fixtures::RadioServer server(music + "album/two.mp3");
    ASSERT_TRUE(server.ok());
    const QString station = server.url("/station.mp3");
    QProcess *player = start({station}, music, "player");
    ASSERT_TRUE(listening());
    // Played: the station is asked for its stream, and the pipeline plays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests("/station.mp3") >= 1; }, kPatience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return playbackStarted("player"); }, kPatience));
    // A later start hands its station over as an address, not as a file of its folder.
    const QString other = server.url("/drop.mp3");
    QProcess *second = start({"-e", other, "ftp://example.org/x.mp3"}, music, "second");
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains("only files on this computer and http or https stations"));
    EXPECT_EQ(endAndReadPlaylist(player), (QStringList{station, other}));
}

TEST_F(PlayerProcesses, StartsAtTheSameMomentEndWithOnePlayer)
{
    const QStringList songs{music + "long.wav", music + "album/two.mp3", music + "album/three.wav",
                            root.filePath("elsewhere") + "/own.wav"};
    std::vector<QProcess *> started;
    for (int i = 0; i < songs.size(); ++i)
        started.push_back(start({"-e", songs[i]}, music, QStringLiteral("start%1").arg(i)));

    // All but one hand over and end well; the one left is the player.
    QProcess *player = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int ended = 0;
            for (QProcess *process : started)
                ended += process->state() == QProcess::NotRunning;
            return ended == songs.size() - 1;
        },
        kPatience));
    for (QProcess *process : started) {
        if (process->state() != QProcess::NotRunning) {
            player = process;
            continue;
        }
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(listening());
    QStringList saved = endAndReadPlaylist(player);
    QStringList expected = songs;
    saved.sort();
    expected.sort();
    EXPECT_EQ(saved, expected);
}

// Ten starts at once with no player: one becomes the player and every other hands over; no song is
// lost however long the player takes to come up on a busy machine.
TEST_F(PlayerProcesses, TenStartsAtOnceLoseNoSong)
{
    constexpr int kStarts = 10;
    QStringList songs;
    for (int i = 0; i < kStarts; ++i) {
        songs << music + QStringLiteral("song%1.wav").arg(i);
        ASSERT_TRUE(fixtures::makeToneWav(songs.back(), 0.2, 300 + 20 * i));
    }
    std::vector<QProcess *> started;
    for (int i = 0; i < kStarts; ++i)
        started.push_back(start({"-e", songs[i]}, music, QStringLiteral("start%1").arg(i)));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int ended = 0;
            for (QProcess *process : started)
                ended += process->state() == QProcess::NotRunning;
            return ended == kStarts - 1;
        },
        kPatience * 2));
    QProcess *player = nullptr;
    for (QProcess *process : started) {
        if (process->state() != QProcess::NotRunning) {
            player = process;
            continue;
        }
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(listening());
    QStringList saved = endAndReadPlaylist(player);
    saved.sort();
    songs.sort();
    EXPECT_EQ(saved, songs);
}

TEST_F(PlayerProcesses, AKilledPlayerDoesNotStopTheNextStart)
{
    QProcess *killed = start({"-e", "own.wav"}, root.filePath("elsewhere"), "killed");
    ASSERT_TRUE(listening());
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(finished(killed));
    ASSERT_TRUE(QFileInfo::exists(files.socket)) << "a killed player leaves its socket";
    // And a lock left by a process killed while it held it.
    const pid_t holder = ::fork();
    if (holder == 0) {
        common::FileLock lock(files.lock);
        const common::Outcome<common::FileLock::Taken> taken = lock.tryLock();
        if (taken && *taken == common::FileLock::Taken::Held)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFileInfo::exists(files.lock));

    QProcess *player = start({"long.wav"}, music, "player");
    ASSERT_TRUE(listening());
    EXPECT_EQ(player->state(), QProcess::Running);
    QProcess *second = start({"-e", "album/two.mp3"}, music, "second");
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return playbackStarted("player"); }, kPatience));
    EXPECT_EQ(endAndReadPlaylist(player), (QStringList{music + "long.wav", music + "album/two.mp3"}));
}

// Connections that say nothing, as many as the player lets wait, never keep a start out.
TEST_F(PlayerProcesses, IdleConnectionsDoNotShutOutAStart)
{
    QProcess *player = start({"-e", "own.wav"}, root.filePath("elsewhere"), "player");
    ASSERT_TRUE(listening());
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < desktop::InstanceServer::kMaxPeers; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(files.socket);
        ASSERT_TRUE(idle.back()->waitForConnected(kPatience));
    }
    const QStringList songs{"long.wav", "album/two.mp3", "album/three.wav"};
    for (const QString &song : songs) {
        QProcess *next = start({"-e", song}, music, "next");
        ASSERT_TRUE(finished(next));
        EXPECT_EQ(next->exitCode(), 0) << next->readAllStandardError().toStdString();
    }
    EXPECT_EQ(endAndReadPlaylist(player), (QStringList{root.filePath("elsewhere") + "/own.wav", music + "long.wav",
                                                       music + "album/two.mp3", music + "album/three.wav"}));
}

// Without a runtime folder, and with the temporary folder's shared names taken by another user,
// the player keeps to a folder of its own there; when even that is another's, it runs without the
// check and says why once. Never a name in the working folder or a shared one.
TEST_F(PlayerProcesses, WithoutARuntimeFolderOfItsOwnTheCheckStaysPrivate)
{
    const QString temporary = root.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    ASSERT_TRUE(QFile::setPermissions(temporary, QFileDevice::Permissions(0x7777)));
    // Qt's own fallback folder, made by someone else.
    const passwd *user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const QString qtFallback = temporary + "/runtime-" + QString::fromLocal8Bit(user->pw_name);
    ASSERT_TRUE(QDir().mkpath(qtFallback));
    if (::chown(QFile::encodeName(qtFallback).constData(), 4242, 4242) != 0)
        GTEST_SKIP() << "this process may not give a folder to another user";
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", temporary);
    const QString working = music;
    const auto noSharedNames = [&] {
        for (const QString &folder : {temporary, working, root.filePath("elsewhere")})
            for (const char *name : {"/quenlo.socket", "/quenlo.lock"})
                EXPECT_FALSE(QFileInfo::exists(folder + name)) << (folder + name).toStdString();
    };

    files = desktop::InstanceFiles::In(temporary + QStringLiteral("/quenlo-%1").arg(::geteuid()));
    QProcess *player = start({"-e", "long.wav"}, working, "player");
    ASSERT_TRUE(listening());
    const QFileInfo own(temporary + QStringLiteral("/quenlo-%1").arg(::geteuid()));
    EXPECT_EQ(own.ownerId(), ::geteuid());
    EXPECT_EQ(int(own.permissions() & 0x0777), 0x0700);
    QProcess *second = start({"-e", "album/two.mp3"}, working, "second");
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    noSharedNames();
    EXPECT_EQ(endAndReadPlaylist(player), (QStringList{music + "long.wav", music + "album/two.mp3"}));
    ASSERT_TRUE(QFile::remove(installFolder + "/playlist.mpl"));

    // Now the folder of its own is someone else's too.
    ASSERT_EQ(::chown(QFile::encodeName(own.filePath()).constData(), 4242, 4242), 0);
    QProcess *unguarded = start({"album/three.wav"}, working, "unguarded");
    EXPECT_TRUE(QTest::qWaitFor([&] { return playbackStarted("unguarded"); }, kPatience));
    EXPECT_EQ(unguarded->state(), QProcess::Running);
    noSharedNames();
    EXPECT_EQ(endAndReadPlaylist(unguarded), QStringList{music + "album/three.wav"});
    const QString said = QString::fromLocal8Bit(unguarded->readAllStandardError());
    EXPECT_EQ(said.count("running without"), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("is not owned by this user")) << said.toStdString();
}

// The runtime folder named does not exist when the player starts; it is made while the player
// runs (the toolkit makes it). A later start finds the running player all the same, and the one
// playlist keeps every song.
TEST_F(PlayerProcesses, ARuntimeFolderMadeAfterThePlayerStartedLeadsToTheSamePlayer)
{
    const QString runtime = root.filePath("made-later");
    const QString temporary = root.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("TMPDIR", temporary);
    files = desktop::InstanceFiles::In(temporary + QStringLiteral("/quenlo-%1").arg(::geteuid()));
    QProcess *player = start({"-e", "own.wav"}, root.filePath("elsewhere"), "player");
    ASSERT_TRUE(listening());
    if (!QFileInfo(runtime).isDir()) {
        ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    }
    ASSERT_EQ(int(QFileInfo(runtime).permissions() & 0x0777), 0x0700);

    QProcess *second = start({"-e", "album/two.mp3"}, music, "second");
    ASSERT_TRUE(finished(second)) << "the second start runs as a player of its own";
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(root.filePath("second.log")));
    EXPECT_FALSE(QFileInfo::exists(runtime + "/quenlo.socket"));
    EXPECT_EQ(endAndReadPlaylist(player), (QStringList{root.filePath("elsewhere") + "/own.wav", music + "album/two.mp3"}));
}

TEST_F(PlayerProcesses, EachEndSignalSavesWhatChangedSinceStartUp)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess *player = start({"-e", music + "album/three.wav"}, music, "player");
        ASSERT_TRUE(listening());
        QProcess *second = start({"-e", "album/two.mp3"}, music, "second");
        ASSERT_TRUE(finished(second));
        EXPECT_EQ(endAndReadPlaylist(player, signal), (QStringList{music + "album/three.wav", music + "album/two.mp3"}))
            << signal;
        // The next round starts from an empty playlist.
        ASSERT_TRUE(QFile::remove(installFolder + "/playlist.mpl"));
    }
}

// The display's connection breaks under the running player (its X server ends, as at a logout or
// when the server refuses a request): the toolkit ends the program at once from inside its event
// handling, and what changed since start-up is kept first, as an end signal keeps it.
TEST_F(PlayerProcesses, ALostDisplayKeepsWhatChangedSinceStartUp)
{
    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    QProcess *player = start({"-e", music + "album/three.wav"}, music, "player");
    ASSERT_TRUE(listening());
    QProcess *second = start({"long.wav"}, music, "second");
    ASSERT_TRUE(finished(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openSongs(player).contains(music + "long.wav"); }, kPatience))
        << openSongs(player).join(' ').toStdString();
    ASSERT_FALSE(QFile::exists(installFolder + "/playlist.mpl")) << "nothing saved before the end";

    x.server.process.kill();
    ASSERT_TRUE(finished(player));
    const QString said = QString::fromLocal8Bit(player->readAllStandardError());
    EXPECT_TRUE(said.contains("The X11 connection broke")) << said.toStdString();
    EXPECT_TRUE(said.contains("quenlo: the display's connection broke; the playlist and settings were kept"))
        << said.toStdString();
    EXPECT_EQ(savedPlaylist(), (QStringList{music + "album/three.wav", music + "long.wav"}));
}

// A song whose tag repeats its title hundreds of times at the largest size a field may have (19.5
// million characters, were they joined) plays on a real X server: the window's caption, its row and
// its label show the bounded start of the first title, the player goes on answering, and its end
// keeps the song.
TEST_F(PlayerProcesses, AFloodOfTitlesIsShownBoundedAndThePlayerGoesOn)
{
    const QString song = music + "flood.ogg";
    ASSERT_TRUE(fixtures::makeTaggedSong(song, 30));
    QByteArray fields;
    for (int i = 0; i < 300; ++i)
        fields += "TITLE=" + QByteArray(65'000, char('A' + i % 26)) + "\n";
    ASSERT_TRUE(fixtures::writeAll(root.filePath("fields.txt"), fields));
    ASSERT_TRUE(fixtures::run("vorbiscomment", {"-w", "-c", root.filePath("fields.txt"), song}));

    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    QProcess *player = start({song}, music, "player");
    ASSERT_TRUE(listening());
    ASSERT_TRUE(QTest::qWaitFor([&] { return openSongs(player).contains(song); }, kPatience));
    // The caption as the X server holds it: the song's title, bounded.
    QByteArray caption;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QByteArray id;
            return x.xdotool({"search", "--pid", QString::number(player->processId())}, &id)
                   && x.xdotool({"getwindowname", QString::fromLatin1(id.split('\n').first())}, &caption)
                   && caption.contains("AAAA");
        },
        kPatience))
        << caption.left(200).toStdString();
    EXPECT_LT(caption.size(), 2 * 1024) << "the caption is bounded";
    EXPECT_FALSE(caption.contains("B")) << "the first title's start alone";
    ASSERT_TRUE(listening()) << "the player still answers";
    EXPECT_EQ(endAndReadPlaylist(player), QStringList{song});
}

// An end signal while the walk of a handed-over folder reads a slow disk, its progress box up for
// a while: the shut-down keeps every song the player had accepted, the whole folder and the song
// of a later hand-over that waits behind the walk, in order.
TEST_F(PlayerProcesses, AnEndSignalDuringAWalkKeepsEverySongAccepted)
{
    const QString slow = root.filePath("slow");
    QStringList walked;
    const std::unique_ptr<fixtures::SlowDisk> disk = slowSongs(slow, &walked);
    ASSERT_EQ(walked.size(), kSlowSongs);
    if (!disk->mounted())
        GTEST_SKIP() << disk->problem().toStdString();

    QProcess *player = start({"-e", music + "album/three.wav"}, music, "player");
    ASSERT_TRUE(listening());
    QProcess *folder = start({"-e", slow}, music, "folder");
    ASSERT_TRUE(finished(folder));
    ASSERT_EQ(folder->exitCode(), 0);
    QProcess *later = start({"-e", music + "album/two.mp3"}, music, "later");
    ASSERT_TRUE(finished(later));
    ASSERT_EQ(later->exitCode(), 0);
    // The walk reads (on a fast machine it may be over already, which changes nothing of what must
    // be saved); its progress box comes up half a second in.
    [[maybe_unused]] const bool reading = QTest::qWaitFor(
        [&] {
            const QStringList open = openSongs(player);
            return std::any_of(open.begin(), open.end(), [&](const QString &path) { return path.startsWith(slow); });
        },
        10000);
    QTest::qWait(1500);
    ASSERT_EQ(player->state(), QProcess::Running);

    QStringList expected{music + "album/three.wav"};
    expected << walked << music + "album/two.mp3";
    EXPECT_EQ(endAndReadPlaylist(player), expected);
}

// The window manager's close (its close button; here openbox's answer to a close request) while
// the songs of a hand-over are read from a disk held shut, the walk's progress box up: the one close
// asked for is taken, the player ends as Exit ends it once the walk is in, and its playlist holds
// every song it was handed, in order. (A box modal to the window would have the toolkit drop the
// close, and the player would run on.)
TEST_F(PlayerProcesses, TheWindowManagersCloseDuringAWalkKeepsEverySongHandedOver)
{
    if (child_process::programPath("openbox").isEmpty() || child_process::programPath("wmctrl").isEmpty())
        GTEST_SKIP() << "openbox and wmctrl are needed (scripts/setup installs them)";
    const QString slow = root.filePath("slow");
    const QString gate = root.filePath("reads-wait");
    ASSERT_TRUE(fixtures::writeAll(gate, ""));
    QStringList handed;
    const std::unique_ptr<fixtures::SlowDisk> disk = slowSongs(slow, &handed, gate);
    ASSERT_EQ(handed.size(), kSlowSongs);
    if (!disk->mounted())
        GTEST_SKIP() << disk->problem().toStdString();
    fixtures::GateKeeper keeper(gate, std::chrono::seconds(90));
    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();
    ASSERT_TRUE(x.startWindowManager(root.filePath("home"))) << "openbox did not start";
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);

    QProcess *player = start({"-e", music + "album/three.wav"}, music, "player");
    ASSERT_TRUE(listening());
    const auto windows = [&] {
        QByteArray ids;
        x.xdotool({"search", "--onlyvisible", "--pid", QString::number(player->processId())}, &ids);
        return QString::fromLatin1(ids).split('\n', Qt::SkipEmptyParts);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().size() == 1; }, kPatience));
    const QString window = windows().first();
    QProcess *handOver = start(QStringList{"-e"} + handed, music, "hand-over");
    ASSERT_TRUE(finished(handOver));
    ASSERT_EQ(handOver->exitCode(), 0);
    // The walk waits at the gate; its progress box comes up beside the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows().size() == 2; }, kPatience)) << "no progress box";

    // The close is asked of the window manager once, which asks the window (WM_DELETE_WINDOW).
    QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
    wmEnv.insert("DISPLAY", x.display);
    QProcess wmctrl;
    wmctrl.setProcessEnvironment(wmEnv);
    wmctrl.start(child_process::programPath("wmctrl"), {"-i", "-c", window});
    ASSERT_TRUE(wmctrl.waitForFinished(kPatience));
    ASSERT_EQ(wmctrl.exitCode(), 0) << wmctrl.readAllStandardError().toStdString();
    // It has reached the player when the player lets the rest of the walk go by names alone; the
    // reads it waits for end with the gate.
    QTest::qWait(1000);
    EXPECT_EQ(player->state(), QProcess::Running) << "the window waits for the walk";
    keeper.open();
    EXPECT_TRUE(player->waitForFinished(kPatience)) << "the close ends the player";
    ASSERT_EQ(player->state(), QProcess::NotRunning);
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player->exitCode(), 0) << player->readAllStandardError().toStdString();
    EXPECT_EQ(savedPlaylist(), QStringList{music + "album/three.wav"} + handed);
}

// On an X server with no session bus (none named, none in the runtime folder), the player asks the
// D-Bus library to launch none: dbus-launch would start a bus of its own for it that outlives it.
// strace watches every program the player's process tree runs, to its end.
TEST_F(PlayerProcesses, WithoutASessionBusNoneIsLaunched)
{
    if (child_process::programPath("strace").isEmpty() || child_process::programPath("Xvfb").isEmpty())
        GTEST_SKIP() << "strace and Xvfb are needed (scripts/setup installs them)";
    child_process::XServer x;
    QString why;
    ASSERT_TRUE(x.start(&why)) << why.toStdString();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(QFileInfo::exists(env.value("XDG_RUNTIME_DIR") + "/bus"));
    const QString trace = root.filePath("programs.trace");
    QProcess traced;
    traced.setProcessEnvironment(env);
    traced.setWorkingDirectory(music);
    traced.start(child_process::programPath("strace"),
                 {"-f", "-qq", "-e", "trace=execve", "-o", trace, program(), "-e", music + "album/three.wav"});
    ASSERT_TRUE(traced.waitForStarted(kPatience));
    ASSERT_TRUE(listening()) << traced.readAllStandardError().toStdString();
    // The player is strace's child; its end signal ends the trace with it.
    QByteArray children;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            children = fixtures::readAll(QStringLiteral("/proc/%1/task/%1/children").arg(traced.processId()));
            return !children.trimmed().isEmpty();
        },
        kPatience));
    ::kill(pid_t(children.trimmed().split(' ').first().toLongLong()), SIGTERM);
    ASSERT_TRUE(traced.waitForFinished(kPatience));
    const QByteArray programs = fixtures::readAll(trace);
    ASSERT_TRUE(programs.contains(QFile::encodeName(program()))) << "the trace saw the player start";
    EXPECT_FALSE(programs.contains("dbus-launch")) << programs.toStdString();
    EXPECT_EQ(savedPlaylist(), QStringList{music + "album/three.wav"});
}

// An end signal ends the player, within a few seconds, whatever waits for a click. Signals are
// caught from before GStreamer starts; the player is signalled once GStreamer has said so in its
// log (a signal that comes before the box waits in the player's pipe until the box runs).
class SignalWhileWaiting : public PlayerProcesses
{
protected:
    static constexpr int kEndsWithin = 5000;

    // The player in the music folder; its log tells when GStreamer has started (gstreamerUp).
    QProcess *startLogged(const QStringList &args, const QString &name) { return start(args, music, name, "GST_INIT:4"); }

    // The player started on 400 songs, a playlist far longer than it may write (it inherits a limit
    // on the size of the files it writes), with settings far shorter, dated long ago so that their
    // save shows in their date. Null, and the test failed, when that cannot be set up.
    QProcess *startUnableToSaveThePlaylist(const QString &name)
    {
        constexpr rlim_t kWriteLimit = 16 * 1024;
        EXPECT_LT(QFileInfo(settings()).size(), qint64(kWriteLimit) / 2);
        QStringList songs{"-e"};
        for (int i = 0; i < 400; ++i)
            songs << music + "album/three.wav";
        QFile dated(settings());
        if (!dated.open(QIODevice::ReadWrite)
            || !dated.setFileTime(QDateTime::fromSecsSinceEpoch(kLongAgo), QFileDevice::FileModificationTime)) {
            ADD_FAILURE() << "cannot date " << settings().toStdString();
            return nullptr;
        }
        dated.close();
        const fixtures::FileSizeLimit limit(kWriteLimit);
        if (!limit.ok()) {
            ADD_FAILURE() << "no limit on the size of files written";
            return nullptr;
        }
        return startLogged(songs, name);
    }

    QString settings() const { return installFolder + "/images/skin.ini"; }
    bool settingsSaved() const { return QFileInfo(settings()).lastModified().toSecsSinceEpoch() > kLongAgo; }

    static constexpr qint64 kLongAgo = 946684800;

    bool gstreamerUp(const QString &name)
    {
        return QTest::qWaitFor(
            [&] { return fixtures::readAll(root.filePath(name + ".log")).contains("initialized GStreamer"); },
            kPatience);
    }

    // Signals the player and waits a bounded time for its end; what it said on standard error.
    QString signalAndEnd(QProcess *player)
    {
        ::kill(pid_t(player->processId()), SIGTERM);
        EXPECT_TRUE(player->waitForFinished(kEndsWithin)) << "still running after the signal";
        EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
        return QString::fromLocal8Bit(player->readAllStandardError());
    }
};

TEST_F(SignalWhileWaiting, TheInstallFolderPromptClosesAsCancelAndNothingIsStored)
{
    // Nothing registered and no shared skin beside the program: start-up asks for the folder.
    for (const char *sub : {"fresh/config", "fresh/data"})
        ASSERT_TRUE(QDir().mkpath(root.filePath(sub)));
    env.insert("XDG_CONFIG_HOME", root.filePath("fresh/config"));
    env.insert("XDG_DATA_HOME", root.filePath("fresh/data"));
    QProcess *player = startLogged({}, "prompt");
    ASSERT_TRUE(gstreamerUp("prompt"));
    const QString said = signalAndEnd(player);
    EXPECT_EQ(player->exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("ended by a signal during start-up")) << said.toStdString();
    // No answer stored, no folder made: the next start asks again.
    EXPECT_EQ(QDir(root.filePath("fresh/config")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
    EXPECT_EQ(QDir(root.filePath("fresh/data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
}

TEST_F(SignalWhileWaiting, AStartUpNoticeHoldsNothingUpAndTheEndSavesAsExitDoes)
{
    // A picture of the skin that is none: start-up has something to say, and says it beside the
    // window once that shows, holding up neither the start nor what comes from outside.
    const QStringList pictures =
        QDir(installFolder + "/images").entryList({"*.bmp", "*.png", "*.gif", "*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(pictures.isEmpty());
    ASSERT_TRUE(fixtures::writeAll(installFolder + "/images/" + pictures.first(), "not a picture"));
    QProcess *player = startLogged({"-e", music + "album/three.wav"}, "box");
    ASSERT_TRUE(listening());
    QProcess *second = start({"-e", "album/two.mp3"}, music, "second");
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->exitCode(), 0);
    const QString said = signalAndEnd(player);
    EXPECT_EQ(player->exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("during start-up")) << said.toStdString();
    QString text = QString::fromUtf8(fixtures::readAll(installFolder + "/playlist.mpl"));
    text.replace("\r\n", "\n");
    EXPECT_EQ(text.split('\n', Qt::SkipEmptyParts), (QStringList{music + "album/three.wav", music + "album/two.mp3"}));
}

TEST_F(SignalWhileWaiting, AShutDownMessageGoesToStandardErrorAndTheRestIsSaved)
{
    QProcess *player = startUnableToSaveThePlaylist("shutdown");
    ASSERT_TRUE(player);
    ASSERT_TRUE(listening());
    const QString said = signalAndEnd(player);
    // The playlist the user had is not kept: the program says so and fails.
    EXPECT_EQ(player->exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("playlist.mpl")) << said.toStdString(); // what the box would have said
    EXPECT_TRUE(settingsSaved());
}

TEST_F(SignalWhileWaiting, AShutDownMessageThatWaitsClosesAndTheRestIsSaved)
{
    // The shut-down begins by the desktop's Quit, on a bus of this test's own; the playlist cannot
    // be written, and the box that says so waits for a click.
    fixtures::SessionBus bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << why.toStdString();
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QProcess *player = startUnableToSaveThePlaylist("quit");
    ASSERT_TRUE(player);
    ASSERT_TRUE(listening());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.callPlayer("org.mpris.MediaPlayer2.Quit"); }, kPatience))
        << "the desktop's Quit got no answer";
    // A shut-down without a box is over in far less: the player still running means the box waits.
    QTest::qWait(2000);
    ASSERT_EQ(player->state(), QProcess::Running) << "the shut-down did not wait for its box";
    const QString said = signalAndEnd(player);
    EXPECT_EQ(player->exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(settingsSaved()) << said.toStdString();
}

} // namespace
