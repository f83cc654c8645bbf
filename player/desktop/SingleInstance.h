#pragma once
// One running player per user. The running player listens on a local socket in the user's runtime
// folder; a later start connects, hands over its request (OpenRequest.h) and ends as soon as the
// player has taken it. A lock file beside the socket elects the player when several start at the
// same moment or none is listening: whoever holds it checks once more for a listener and otherwise
// becomes the player. The player holds the lock again from the start of its shut-down to its end,
// so a start during that time waits and then reads the playlist the player has just saved.
//
// A socket left behind by a player that was killed refuses connections; the next start, holding
// the lock, removes it and listens in its place.
//
// The lock is the kernel's (common/FileLock.h): a killed player's goes with it, and taking it
// costs no disk sync.
//
// Waiting for the lock, a start looks every few milliseconds both for the lock and for a player
// that listens, so the starts of one moment all hand over as soon as the first listens. A player
// coming up shows it is alive by refreshing its lock file's time until it listens; a start waits
// as long as that goes on, and gives up only on a lock that stays unchanged for its whole patience
// (a player whose shut-down does not end).
#include "player/common/FileLock.h"
#include "player/common/StandardError.h"
#include "player/desktop/OpenRequest.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace desktop {

// The socket and the lock, in one folder that only this user may reach: in a folder others may
// write to, another user could listen in the player's place or hold its lock.
//
// The folder is chosen once, before anything of the toolkit runs: the toolkit may make a missing
// runtime folder later, and a start after that would choose differently from the player that
// runs. So every start also looks in the folder it did not choose (`folders` holds both, the
// runtime folder first): it hands over to a player listening in either, and holds the lock of each
// that is private at that moment, always in that order.
struct InstanceFiles
{
    QString socket;
    QString lock;
    // Where a player of this user may listen: the chosen folder and the other one, runtime first.
    QStringList folders;

    static InstanceFiles In(const QString &folder);
    // The user's runtime folder (XDG_RUNTIME_DIR) when it is theirs alone: an absolute path to a
    // folder, not a link, owned by them, mode 0700. Otherwise "quenlo-<uid>" in the temporary
    // folder, made so when missing and checked the same way; otherwise a failure that says what
    // is wrong with each.
    static common::Outcome<InstanceFiles> ForUser();
    // The same with the environment's two values given.
    static common::Outcome<InstanceFiles> ForUser(const QByteArray &runtimeFolder, const QString &temporaryFolder);
};

enum class HandOverResult {
    Delivered, // the running player took the request
    NoPlayer,  // nobody listens (no socket, or one left by a player that ended)
    NoAnswer,  // something listens but did not take the request in time
};

// Connects, sends and waits for the player's acceptance; needs no application object.
HandOverResult HandOver(const QString &socket, const QByteArray &request, int timeoutMs);

// The election, before the application object exists.
class InstanceClaim
{
public:
    enum class Role {
        Player,     // this process is the player; it holds the lock until it listens
        HandedOver, // a running player took the request: this process is done
        Unguarded,  // no private folder, or the lock cannot be made there: run without the check
    };
    // Told once, one line, when the player is to run without the check, and why.
    using Notice = std::function<void(const QString &line)>;

    // The files, or why there are none (the player then runs without the check).
    explicit InstanceClaim(common::Outcome<InstanceFiles> files, Notice notice = common::ReportLine);
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim &) = delete;
    InstanceClaim &operator=(const InstanceClaim &) = delete;

    // A failure, saying so, when a player runs but does not answer.
    common::Outcome<Role> claim(const QByteArray &request, int patienceMs);
    const InstanceFiles &files() const { return files_; }

    // The player, once listening, lets others elect again.
    void release();
    // The player at its shut-down: later starts wait until this process has ended.
    void holdUntilExit(int patienceMs);

    // How often a player coming up refreshes its lock, and how often a start looks.
    static constexpr int kHeartbeatMs = 250;
    static constexpr int kPollMs = 20;

private:
    void startHeartbeat();
    void stopHeartbeat();
    void unlockAll();

    InstanceFiles files_;
    QString noFolder_;
    Notice notice_;
    // One for each of `files_.folders` that was private when the election ran; held ones locked.
    std::vector<std::unique_ptr<common::FileLock>> locks_;
    std::thread heartbeat_;
    std::mutex heartbeatMutex_;
    std::condition_variable heartbeatStop_;
    bool stopping_ = false;
};

} // namespace desktop
