#pragma once
// A lock between processes on a file in a folder of this user's own (flock on an open file). The
// kernel lets go of it however its holder ends, so a killed holder leaves no stale lock behind, and
// taking or leaving it writes nothing that must reach the disk: a start pays no disk sync for it.
//
// The holder removes the file when it lets go, so no lock file stays behind a normal end; a start
// that took the lock of a file removed meanwhile notices (the name no longer leads to its file)
// and takes the lock again on the file now at that name.
#include "player/common/Outcome.h"

#include <QString>

namespace common {

class FileLock
{
public:
    enum class Taken {
        Held, // this object holds the lock
        Busy, // another holds it
    };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock when it is free, without waiting. A failure when the file cannot be made or
    // opened, or is not a plain file of this user's with one name only.
    Outcome<Taken> tryLock();
    // The same, looking again every few milliseconds for up to `patienceMs`.
    Outcome<Taken> tryLock(int patienceMs);
    bool isLocked() const { return fd_ >= 0; }
    // Removes the file and lets go; nothing when not held.
    void unlock();

    // The holder's sign of life: sets the file's modification time to now.
    void touch() const;
    // The file's modification time in nanoseconds, -1 without a file: a waiting process sees a
    // holder's signs of life (and a new holder) as a change.
    static qint64 ModifiedNs(const QString &path);

    const QString &fileName() const { return path_; }

    static constexpr int kPollMs = 10;

private:
    QString path_;
    int fd_ = -1;
};

} // namespace common
