#pragma once
// The length of an MP3 that does not tell it in its head (no Xing/Info frame): a parse-only pass
// over every frame header, without decoding, on GStreamer's own threads. A long file takes a while
// on a slow machine, so the open does not have to wait for it: the first frames' bit rate and the
// file's size give an estimate at once, and the exact length follows when the pass is through.
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Mp3LengthScan
{
public:
    // Called on a streaming thread as each frame passes, with its number from 1; it may hold the
    // thread (tests use it to make the pass as slow as a long file on a slow machine).
    using FrameHook = std::function<void(std::uint64_t frame)>;

    // Starts the pass over the file (of fileSize bytes).
    Mp3LengthScan(const QString &path, std::int64_t fileSize, FrameHook hook = {});
    // Stops the pass, without waiting for ever on it.
    ~Mp3LengthScan();
    Mp3LengthScan(const Mp3LengthScan &) = delete;
    Mp3LengthScan &operator=(const Mp3LengthScan &) = delete;

    // Waits at most budget for the pass to end: the exact length in seconds, or nullopt.
    std::optional<double> waitExact(std::chrono::milliseconds budget);
    // Waits at most timeout for the first frames and estimates the length from their bit rate and
    // the file's size (the exact length when the pass has ended meanwhile); nullopt when too few came.
    std::optional<double> estimate(std::chrono::milliseconds timeout);
    // Calls done (on a streaming thread, or at once when the pass is through already) with the exact
    // length once the pass ends; never after this object is gone. Not called when the pass fails.
    void whenExact(std::function<void(double seconds)> done);

    struct Tally;

private:
    std::shared_ptr<Tally> tally_;
    struct Pipeline;
    std::unique_ptr<Pipeline> pipeline_;
};
