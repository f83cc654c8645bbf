/*
 * Keeps one choice under a mutex: set raises the serial only on a real change, and get returns a
 * copy.
 */
#include "player/playback/NextSong.h"

std::uint64_t NextSong::set(const QString &after, const QString &path)
{
    std::lock_guard lock(mutex_);
    if (choice_.after != after || choice_.path != path) {
        choice_.after = after;
        choice_.path = path;
        ++choice_.serial;
    }
    return choice_.serial;
}

NextSong::Choice NextSong::get() const
{
    std::lock_guard lock(mutex_);
    return choice_;
}
