// The running player's socket and the election, with real sockets in a private folder: what a
// well-formed request brings, what is dropped, a socket left by a killed player, the lock.
#include "player/desktop/InstanceServer.h"
#include "player/desktop/SingleInstance.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <future>
#include <memory>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace desktop;

// Exercises the player's server and the claims of later starts over real UNIX sockets, in a new
// temporary folder per test. A request goes in through a raw peer, HandOver() or a claim, and
// comes out as the server's requested signal, which a QSignalSpy records. The server works in the
// event loop of the test's thread. So a blocking call that needs its answer runs in another thread
// while the test keeps events going with qWaitFor; calls that expect no answer run directly. The
// second half tries which folder the socket and the lock go to.
constexpr int kLong = 20000; // generous: the machine may be busy
// A waiting start's patience is renewed by each heartbeat of the player coming up. On a busy
// machine a heartbeat comes late, so the patience spans several of them: a start gives up only
// when the player stops beating, never because one beat was scheduled late.
constexpr int kPatienceOverHeartbeatMs = 4 * InstanceClaim::kHeartbeatMs;

// How a claim ended: its role, or "fails: " and what it said.
std::string ended(const common::Outcome<InstanceClaim::Role> &claimed)
{
    // A failure becomes text too, so a failed comparison prints the reason and not just that the
    // roles differ.
    if (!claimed)
        return "fails: " + claimed.message().toStdString();
    switch (*claimed) {
    case InstanceClaim::Role::Player: return "Player";
    case InstanceClaim::Role::HandedOver: return "HandedOver";
    case InstanceClaim::Role::Unguarded: return "Unguarded";
    }
    // Reached just for a value outside the roles above; leaving out a default lets the compiler
    // warn when a role is added.
    return "?";
}

// A socket file that refuses connections, as a killed player leaves it.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Leaves room for the closing NUL: with the 108 bytes Linux has for the path, 107 is the
    // longest name that passes. The zeroed struct supplies the NUL.
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind() makes the file, listen() is not called, and closing the descriptor does not delete
    // the file. A later connect therefore finds a socket and is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

class InstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is new for each test, so no socket or lock from another test can be found in
        // it.
        ASSERT_TRUE(dir.isValid());
        files = InstanceFiles::In(dir.path());
    }

    // Sends raw bytes as a peer would; returns what came back before the player closed.
    QByteArray exchange(const QByteArray &bytes, bool *closed)
    {
        QLocalSocket peer;
        peer.connectToServer(files.socket);
        // Succeeds before the server has run any code, since the kernel queues the connection for
        // a listening socket.
        EXPECT_TRUE(peer.waitForConnected(kLong));
        peer.write(bytes);
        peer.flush();
        QByteArray reply;
        *closed = QTest::qWaitFor(
            [&] {
                // The server lives in this same thread, so it gets to read and answer just while
                // this wait runs the event loop. On a timeout closed becomes false.
                reply += peer.readAll();
                return peer.state() == QLocalSocket::UnconnectedState;
            },
            kLong);
        // Picks up bytes that arrived together with the disconnect.
        reply += peer.readAll();
        return reply;
    }

    QTemporaryDir dir;
    InstanceFiles files;
};

TEST_F(InstanceTest, AWellFormedRequestIsTakenAndAnswered)
{
    InstanceServer server;
    const common::Outcome<> listening = server.listen(files.socket);
    ASSERT_TRUE(listening.ok()) << listening.message().toStdString();
    // Connected before the request is sent, as a spy records just the signals that come after it.
    QSignalSpy requests(&server, &InstanceServer::requested);
    const OpenRequest sent{{"/music/a.mp3", "/music/b c.wav"}, false};
    bool closed = false;
    EXPECT_EQ(exchange(EncodeOpenRequest(sent), &closed), QByteArray(kOpenAccepted));
    EXPECT_TRUE(closed);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].value<OpenRequest>(), sent);
}

TEST_F(InstanceTest, AMalformedRequestIsDroppedWithoutAnAnswer)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(files.socket).ok());
    QSignalSpy requests(&server, &InstanceServer::requested);
    // The first request has its length given because it ends in a NUL that a plain C string would
    // lose: 22 characters of header, the line break, five of name and the NUL make 29. Its sizes
    // add up, but the name is relative where the good requests here have absolute paths.
    for (const QByteArray &bytes : {QByteArray("QUENLO-OPEN 1 PLAY 1 6\na.mp3\0", 29),
                                    QByteArray("$(touch /tmp/owned)\n"), QByteArray(200, '\n')}) {
        bool closed = false;
        EXPECT_EQ(exchange(bytes, &closed), QByteArray()) << bytes.toStdString();
        EXPECT_TRUE(closed);
    }
    // Checked after all the bad requests, so a late signal from an earlier one would show as well.
    EXPECT_EQ(requests.size(), 0);
    // The player still listens and takes the next good request.
    bool closed = false;
    // The same server as above, not a new one: a dropped peer must not stop it from listening.
    EXPECT_EQ(exchange(EncodeOpenRequest({{"/x.mp3"}, true}), &closed), QByteArray(kOpenAccepted));
    EXPECT_EQ(requests.size(), 1);
}

TEST_F(InstanceTest, APeerThatSaysNothingIsDropped)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(files.socket).ok());
    QLocalSocket peer;
    peer.connectToServer(files.socket);
    ASSERT_TRUE(peer.waitForConnected(kLong));
    // Announces three bytes and sends two, so the request stays incomplete and the server's time
    // limit has to end it.
    peer.write("QUENLO-OPEN 1 PLAY 1 3\n/a");  // and never the rest
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; },
                                InstanceServer::kPeerTimeoutMs + kLong));
}

// Peers that connect and say nothing, as many as the player lets wait, and more keep coming: every
// start still hands over, each dropping the idle peer that waited longest.
TEST_F(InstanceTest, IdlePeersNeverKeepAStartOut)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(files.socket).ok());
    QSignalSpy requests(&server, &InstanceServer::requested);

    // Kept in the order of connecting, so the index tells who has waited longest.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    const auto connectIdle = [&] {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(files.socket);
        return idle.back()->waitForConnected(kLong);
    };
    // Fills the server up to its limit before the first start arrives.
    for (int i = 0; i < InstanceServer::kMaxPeers; ++i)
        ASSERT_TRUE(connectIdle());

    constexpr int kStarts = 5;
    // With the server full, start number n pushes out idle[n], and the idle peer added at the end
    // fills the place again. After five starts the first five are gone and kMaxPeers later ones
    // remain.
    for (int start = 0; start < kStarts; ++start) {
        const OpenRequest sent{{QStringLiteral("/music/%1.mp3").arg(start)}, false};
        // HandOver() blocks until it is answered, and the answer comes from this thread, so it has
        // to run in another one. Capturing sent by reference works because the future is declared
        // after it and, on destruction, waits for the thread.
        auto handOver = std::async(std::launch::async, [&] { return HandOver(files.socket, EncodeOpenRequest(sent), kLong); });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return handOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kLong * 2));
        EXPECT_EQ(handOver.get(), HandOverResult::Delivered) << "start " << start;
        // Fatal, because the next line reads the last signal.
        ASSERT_EQ(requests.size(), start + 1);
        EXPECT_EQ(requests.back()[0].value<OpenRequest>(), sent);
        // Another idle peer takes the freed place.
        ASSERT_TRUE(connectIdle());
    }
    // The ones dropped were the longest waiting: the first few, one per start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle[kStarts - 1]->state() == QLocalSocket::UnconnectedState; }, kLong));
    for (int i = 0; i < kStarts; ++i)
        EXPECT_EQ(idle[size_t(i)]->state(), QLocalSocket::UnconnectedState) << i;
    // Dropping more than is needed would be wrong too: the younger peers must still be connected.
    for (size_t i = kStarts; i < idle.size(); ++i)
        EXPECT_EQ(idle[i]->state(), QLocalSocket::ConnectedState) << i;
}

TEST_F(InstanceTest, ASocketLeftByAKilledPlayerIsReplaced)
{
    ASSERT_TRUE(makeStaleSocket(files.socket));
    // Can run in this thread, since a refused connection is reported without any server taking
    // part.
    EXPECT_EQ(HandOver(files.socket, EncodeOpenRequest({{}, true}), kLong), HandOverResult::NoPlayer);
    InstanceServer server;
    const common::Outcome<> listening = server.listen(files.socket);
    ASSERT_TRUE(listening.ok()) << listening.message().toStdString();
    bool closed = false;
    EXPECT_EQ(exchange(EncodeOpenRequest({{}, true}), &closed), QByteArray(kOpenAccepted));
    // Closing also takes the socket file away, so the next start finds nothing instead of a dead
    // socket.
    server.close();
    EXPECT_FALSE(QFile::exists(files.socket));
}

TEST_F(InstanceTest, AFileInTheWayIsNeverRemoved)
{
    // An ordinary file under the socket's name. A dead socket there is replaced, as the test above
    // shows; a file of another kind makes listen() fail and keeps its contents.
    ASSERT_TRUE(fixtures::writeAll(files.socket, "mine"));
    InstanceServer server;
    const common::Outcome<> listening = server.listen(files.socket);
    EXPECT_FALSE(listening.ok());
    EXPECT_TRUE(listening.message().contains("not a socket")) << listening.message().toStdString();
    EXPECT_EQ(fixtures::readAll(files.socket), "mine");
}

TEST_F(InstanceTest, NobodyAnsweringIsNotTakenForDelivery)
{
    // Listening, but never reading: the kernel takes the connection, nobody takes the request.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(files.socket);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // From here on a connect succeeds although accept() is never called, which is the difference
    // from the dead socket: the result must be NoAnswer and not NoPlayer.
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_EQ(HandOver(files.socket, EncodeOpenRequest({{"/a.mp3"}, true}), 300), HandOverResult::NoAnswer);
    ::close(fd);
}

TEST_F(InstanceTest, TheFirstClaimIsThePlayerAndLaterOnesHandOver)
{
    InstanceClaim first(files);
    // Nobody holds the lock and nobody listens, so this claim needs no other side and can run in
    // the test's thread.
    ASSERT_EQ(ended(first.claim(EncodeOpenRequest({{}, true}), kLong)), "Player");
    // Until it listens, the player holds the lock.
    common::FileLock other(files.lock);
    EXPECT_EQ(*other.tryLock(), common::FileLock::Taken::Busy);

    InstanceServer server;
    ASSERT_TRUE(server.listen(files.socket).ok());
    // Released after listen() and not before: a start that gets the lock next must already find a
    // player to hand over to.
    first.release();
    QSignalSpy requests(&server, &InstanceServer::requested);

    const OpenRequest sent{{"/music/a.mp3"}, true};
    // The second claim uses the same files but its own InstanceClaim, as a separate process would,
    // and waits in its own thread for the answer this thread's event loop gives.
    auto second = std::async(std::launch::async, [&] {
        InstanceClaim claim(files);
        return ended(claim.claim(EncodeOpenRequest(sent), kLong));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                kLong * 2));
    EXPECT_EQ(second.get(), "HandedOver");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].value<OpenRequest>(), sent);
}

// A player that takes far longer than a start's patience to come up keeps every start waiting, and
// once it listens they all hand over.
TEST_F(InstanceTest, StartsWaitForAPlayerComingUpHoweverLong)
{
    InstanceClaim player(files);
    ASSERT_EQ(ended(player.claim(EncodeOpenRequest({{}, true}), kLong)), "Player");

    constexpr int kStarts = 4;
    // Four heartbeats. The wait below is two and a half times that, ten heartbeats, so a patience
    // that was not renewed would have run out well before.
    constexpr int kPatienceMs = kPatienceOverHeartbeatMs;
    std::vector<std::future<std::string>> starts;
    // The index is captured by value, since the loop moves on while the threads run.
    for (int i = 0; i < kStarts; ++i)
        starts.push_back(std::async(std::launch::async, [this, i] {
            InstanceClaim claim(files);
            return ended(claim.claim(EncodeOpenRequest({{QStringLiteral("/music/%1.mp3").arg(i)}, false}), kPatienceMs));
        }));
    // Longer than their patience: none of them has given up.
    QTest::qWait(kPatienceMs * 5 / 2);
    // A timeout at zero seconds means the claim has not returned yet, neither with a role nor with
    // a failure.
    for (auto &start : starts)
        EXPECT_EQ(start.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    InstanceServer server;
    ASSERT_TRUE(server.listen(files.socket).ok());
    QSignalSpy requests(&server, &InstanceServer::requested);
    // Lets the waiting starts go on, now that the socket is there for them.
    player.release();
    // The starts are awaited one by one, but each wait runs the event loop, which serves whichever
    // of them connects.
    for (auto &start : starts) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    kLong * 2));
        EXPECT_EQ(start.get(), "HandedOver");
    }
    QStringList arrived;
    for (const QList<QVariant> &request : requests)
        arrived += request[0].value<OpenRequest>().paths;
    // The order in which the threads get through is not fixed, so the paths are sorted before
    // comparing.
    arrived.sort();
    EXPECT_EQ(arrived, (QStringList{"/music/0.mp3", "/music/1.mp3", "/music/2.mp3", "/music/3.mp3"}));
}

TEST_F(InstanceTest, AStartWaitsForAPlayerThatIsEnding)
{
    // The player's shut-down holds the lock and no longer listens.
    InstanceClaim player(files);
    ASSERT_EQ(ended(player.claim(EncodeOpenRequest({{}, true}), kLong)), "Player");
    player.release();
    // Takes the lock again after the release, as a player does on its way out; no server was ever
    // started here, so a start finds the lock held and nobody to answer.
    player.holdUntilExit(kLong);

    InstanceClaim late(files);
    const common::Outcome<InstanceClaim::Role> claimed = late.claim(EncodeOpenRequest({{}, true}), 300);
    // The late start neither becomes a second player nor waits without end: after its 300 ms it
    // fails. The printed text shows the role if it got one.
    ASSERT_FALSE(claimed.ok()) << ended(claimed);
    EXPECT_TRUE(claimed.message().contains("does not answer")) << claimed.message().toStdString();
}

// The runtime folder is missing when the player starts, so it chooses its own folder in the
// temporary one; then the runtime folder is made (the toolkit does so) and later starts choose it.
// A start while the player comes up waits for it, and every start hands over to it.
TEST_F(InstanceTest, APlayerInTheFolderALaterStartDidNotChooseIsFound)
{
    const QString runtime = dir.path() + "/run";
    const QString temporary = dir.path() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(temporary));
    // The runtime folder does not exist yet, so the choice falls on a folder under the temporary
    // one.
    const common::Outcome<InstanceFiles> earlyFiles = InstanceFiles::ForUser(QFile::encodeName(runtime), temporary);
    ASSERT_TRUE(earlyFiles.ok()) << earlyFiles.message().toStdString();
    const InstanceFiles early = *earlyFiles;
    ASSERT_TRUE(early.socket.startsWith(temporary + "/")) << early.socket.toStdString();
    InstanceClaim player(early);
    ASSERT_EQ(ended(player.claim(EncodeOpenRequest({{}, true}), kLong)), "Player");

    // Made with mkdir() to get mode 700 from the start; a folder open to others would be passed
    // over and the late start would choose the same place as the player.
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    const common::Outcome<InstanceFiles> lateFiles = InstanceFiles::ForUser(QFile::encodeName(runtime), temporary);
    ASSERT_TRUE(lateFiles.ok()) << lateFiles.message().toStdString();
    const InstanceFiles late = *lateFiles;
    ASSERT_EQ(late.socket, runtime + "/quenlo.socket");
    constexpr int kPatienceMs = kPatienceOverHeartbeatMs;
    // Files and song are copied into the thread, because it goes on running after this function
    // has returned.
    const auto startLate = [&](const QString &song) {
        return std::async(std::launch::async, [late, song] {
            InstanceClaim claim(late);
            return ended(claim.claim(EncodeOpenRequest({{song}, false}), kPatienceMs));
        });
    };
    auto waiting = startLate("/music/a.mp3");
    QTest::qWait(kPatienceMs * 5 / 2);
    // The lock in the late start's own folder is free, so a start that looked just there would
    // have become a player by now.
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "a second player";

    InstanceServer server;
    // Listens where the player chose at its start, not in the runtime folder that has appeared
    // since.
    ASSERT_TRUE(server.listen(early.socket).ok());
    QSignalSpy requests(&server, &InstanceServer::requested);
    player.release();
    const auto outcome = [](std::future<std::string> &start) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kLong * 2));
        return start.get();
    };
    EXPECT_EQ(outcome(waiting), "HandedOver");
    // Started when the player already listens and has let go of the lock, so this one has to find
    // the other folder through the socket.
    auto after = startLate("/music/b.mp3");
    EXPECT_EQ(outcome(after), "HandedOver");
    ASSERT_EQ(requests.size(), 2);
    // Here the order is fixed, since the second start began after the first had ended.
    EXPECT_EQ(requests[0][0].value<OpenRequest>().paths, QStringList{"/music/a.mp3"});
    EXPECT_EQ(requests[1][0].value<OpenRequest>().paths, QStringList{"/music/b.mp3"});
    // No start made a socket in the runtime folder, so none of them became a player there.
    EXPECT_FALSE(QFileInfo::exists(late.socket));
}

TEST_F(InstanceTest, WithoutAFolderForTheLockThePlayerRunsUnguarded)
{
    QStringList told;
    // The lock cannot be made in a folder that does not exist. The player still runs, and the
    // reason goes to the callback as a single line.
    InstanceClaim claim(InstanceFiles::In(dir.path() + "/missing/folder"), [&](const QString &line) { told << line; });
    EXPECT_EQ(ended(claim.claim(EncodeOpenRequest({{}, true}), 300)), "Unguarded");
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].contains("running without")) << told[0].toStdString();
}

} // namespace

namespace {

// --- the folder of the socket and the lock ---

constexpr uid_t kOtherUser = 4242;

// One row of the folder table: how to set the scene, and then either the folder expected or the
// reason for having none.
struct FolderCase
{
    const char *name;
    // Makes what the case needs in `root` and gives XDG_RUNTIME_DIR; false when this process may not.
    std::function<bool(const QString &root, QByteArray *runtime)> prepare;
    // "own" cannot be written out in the table because the fallback's name holds the user's id;
    // the test works it out when it runs.
    const char *folder;   // where the files go, under `root` ("own": the fallback); null: nowhere
    const char *problem;  // what is said when nowhere
};

class InstanceFolder : public ::testing::TestWithParam<FolderCase>
{
};

// The fallback folder: for user id 1000 it is root/tmp/quenlo-1000.
QString own(const QString &root) { return root + QStringLiteral("/tmp/quenlo-%1").arg(::geteuid()); }

bool makeFolder(const QString &path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // mkdir() has its mode cut by the umask, chmod() does not. With umask 022 a folder asked for
    // as 0777 would come out as 0755, and the case would test another mode than it names.
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Needs the right to change owners, which an ordinary user does not have; false then leads to a
// skipped case.
bool giveAway(const QString &path) { return ::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0; }

TEST_P(InstanceFolder, IsTheUsersOwnOrNone)
{
    const FolderCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // Writable by everyone and with the sticky bit, like the usual temporary folder of the system.
    ASSERT_TRUE(makeFolder(root + "/tmp", 01777));
    // Cases that leave this alone pass it on as it is here; that is how RuntimeUnset stands for a
    // missing variable.
    QByteArray runtime;
    if (!c.prepare(root, &runtime))
        GTEST_SKIP() << "this process may not give a folder to another user";

    const common::Outcome<InstanceFiles> files = InstanceFiles::ForUser(runtime, root + "/tmp");
    if (c.folder) {
        // For "run" the files are expected in root/run, for "own" in the folder own() names.
        const QString folder = QLatin1String(c.folder) == "own" ? own(root) : root + "/" + c.folder;
        ASSERT_TRUE(files.ok()) << files.message().toStdString();
        EXPECT_EQ(files->socket, folder + "/quenlo.socket");
        EXPECT_EQ(files->lock, folder + "/quenlo.lock");
        // What the files' folder is, is checked as the players' own check sees it.
        struct stat info{};
        // lstat() looks at the name itself, so a link to a good folder would fail the check that
        // follows.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        // Masked to the permission bits, so the file type and special bits do not disturb the
        // comparison.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // The rest is for the cases in which no folder will do.
        return;
    }
    ASSERT_FALSE(files.ok()) << files->socket.toStdString();
    EXPECT_TRUE(files.message().contains(QString::fromLatin1(c.problem))) << files.message().toStdString();
    // The election says why, once, and runs unguarded, making no file anywhere.
    const QString working = QDir::currentPath();
    // Files made under a relative path would land in the current folder. With that set to root,
    // the search below would find them; the old folder is put back at the end because the process
    // is shared by all tests.
    ASSERT_TRUE(QDir::setCurrent(root));
    QStringList told;
    // The claim is given the failed outcome as it is, and has to say its reason in the one line it
    // tells.
    InstanceClaim claim(files, [&](const QString &line) { told << line; });
    EXPECT_EQ(ended(claim.claim(EncodeOpenRequest({{}, true}), 300)), "Unguarded");
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].contains("running without")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QString::fromLatin1(c.problem))) << told[0].toStdString();
    // Looks in both places where a stray socket or lock could have been left.
    for (const QString &folder : {root, root + "/tmp"})
        for (const char *name : {"/quenlo.socket", "/quenlo.lock"})
            EXPECT_FALSE(QFileInfo::exists(folder + name)) << (folder + name).toStdString();
    ASSERT_TRUE(QDir::setCurrent(working));
}

// The rows go in two steps. The first ones make the runtime folder good or spoil it in one way,
// and each spoiled one must lead to the fallback. The later ones leave the runtime folder unset
// and put something at the fallback's place: a private folder of the user's is kept, anything else
// ends with no folder and the matching reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceFolder,
    ::testing::Values(
        FolderCase{"RuntimeFolderOfItsOwn",
                   [](const QString &root, QByteArray *runtime) {
                       *runtime = QFile::encodeName(root + "/run");
                       return makeFolder(root + "/run", 0700);
                   },
                   "run", nullptr},
        FolderCase{"RuntimeUnset", [](const QString &, QByteArray *) { return true; }, "own", nullptr},
        FolderCase{"RuntimeRelative",
                   [](const QString &, QByteArray *runtime) {
                       *runtime = "run";
                       return true;
                   },
                   "own", nullptr},
        FolderCase{"RuntimeMissing",
                   [](const QString &root, QByteArray *runtime) {
                       *runtime = QFile::encodeName(root + "/gone");
                       return true;
                   },
                   "own", nullptr},
        FolderCase{"RuntimeOpenToOthers",
                   [](const QString &root, QByteArray *runtime) {
                       *runtime = QFile::encodeName(root + "/run");
                       // The owner is right and others cannot write, yet being readable to them is
                       // enough to pass the folder over.
                       return makeFolder(root + "/run", 0755);
                   },
                   "own", nullptr},
        FolderCase{"RuntimeOwnedByAnother",
                   [](const QString &root, QByteArray *runtime) {
                       *runtime = QFile::encodeName(root + "/run");
                       // The mode is set before the owner changes, so ownership is the one thing
                       // wrong with this folder.
                       return makeFolder(root + "/run", 0700) && giveAway(root + "/run");
                   },
                   "own", nullptr},
        FolderCase{"RuntimeIsALink",
                   [](const QString &root, QByteArray *runtime) {
                       *runtime = QFile::encodeName(root + "/link");
                       // The folder behind the link would pass by itself, with mode 700 and the
                       // right owner; being a link is what rules it out.
                       return makeFolder(root + "/run", 0700) && QFile::link(root + "/run", root + "/link");
                   },
                   "own", nullptr},
        FolderCase{"RuntimeTooDeepForASocket",
                   [](const QString &root, QByteArray *runtime) {
                       // One component of 110 characters: short enough for mkdir(), but already
                       // longer than the 108 bytes Linux allows for a socket's path.
                       const QString deep = root + "/" + QString(110, QLatin1Char('r'));
                       *runtime = QFile::encodeName(deep);
                       return makeFolder(deep, 0700);
                   },
                   "own", nullptr},
        FolderCase{"FallbackKeptWhenPrivate",
                   [](const QString &root, QByteArray *) { return makeFolder(own(root), 0700); }, "own", nullptr},
        FolderCase{"FallbackOwnedByAnother",
                   [](const QString &root, QByteArray *) { return makeFolder(own(root), 0700) && giveAway(own(root)); },
                   nullptr, "not owned by this user"},
        FolderCase{"FallbackOpenToOthers",
                   [](const QString &root, QByteArray *) { return makeFolder(own(root), 0777); }, nullptr,
                   "has mode 777, not 700"},
        FolderCase{"FallbackIsALink",
                   [](const QString &root, QByteArray *) {
                       // Again the target is a good folder, so the refusal is down to the link at
                       // the fallback's name.
                       return makeFolder(root + "/run", 0700) && QFile::link(root + "/run", own(root));
                   },
                   nullptr, "is not a folder"},
        FolderCase{"FallbackIsAFile",
                   [](const QString &root, QByteArray *) { return fixtures::writeAll(own(root), "x"); }, nullptr,
                   "is not a folder"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
