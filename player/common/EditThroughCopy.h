#pragma once
// Changing part of a file that the user keeps (a song's tag) so that no failure can leave it half
// changed: the edit is made on a copy beside the file, and only a copy that is whole, edited and on
// the disk takes the file's place, by one rename. WriteFileAtomically (AtomicWrite.h) is the same
// rule for files the player writes whole from its own data; this one keeps what was in the file.
#include "player/common/Outcome.h"

#include <QString>

#include <atomic>
#include <functional>

namespace common {

// Edits the file at `path` through a copy:
//   - a symbolic link is followed: the file it points to is the one edited, and the link stays a
//     link;
//   - the file must be a regular file that can be opened for writing as it stands (a read-only file
//     or file system, an immutable file are refused before anything is made);
//   - the copy is made in the same folder, created exclusively under a hidden name, given the
//     file's owner, group, mode and extended attributes (as far as they can be set), filled with
//     the file's bytes, handed to `edit` as an open descriptor (read and write) and its path (for
//     readers that open it themselves), flushed to the disk (fsync), and renamed over the file;
//   - the file is checked not to have changed since it was copied, just before the rename.
// Any failure (the folder cannot be written, the disk fills, a file-size limit, `edit` failing, a
// change meanwhile, `cancel` set) removes the copy and leaves the file as it was, byte for byte;
// the message names the file and says why. A process killed midway leaves the file as it was (and
// at most the hidden copy beside it).
//
// Blocks on the disk: run it beside the window's thread.
Outcome<> EditThroughCopy(const QString &path,
                          const std::function<Outcome<>(int copy, const QString &copyPath)> &edit,
                          const std::atomic<bool> *cancel = nullptr);

} // namespace common
