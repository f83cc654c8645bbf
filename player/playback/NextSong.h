#pragma once
// The song to go on with, without a gap, when the one open ends by itself: what the window's
// end-of-song rule would pick, kept up to date by the window whenever an input of the rule changes,
// and read by the engine at the moment GStreamer asks for the next stream (on a streaming thread).
// It is the one value the window's thread and the engine's threads share besides the command queue:
// writes never wait for the engine, reads never wait for the window; a mutex guards the copy.
#include <QString>

#include <cstdint>
#include <mutex>

class NextSong
{
public:
    struct Choice
    {
        QString after;          // the file the choice follows (the one open when it was made)
        QString path;           // the file to go on with; empty: none, the stream ends
        std::uint64_t serial = 0; // changes whenever after or path does
    };

    // A choice that differs from the one kept gets a new serial; the same choice keeps its own.
    // Returns the serial of the choice kept.
    std::uint64_t set(const QString &after, const QString &path);
    Choice get() const;

private:
    mutable std::mutex mutex_;
    Choice choice_;
};
