#pragma once
// A sink that records what a GStreamer pipeline plays, for tests that check the sound itself.
// Hand sinkFactory() to the engine; every sink it makes records into this capture (from streaming
// threads; the accessors may be called at any time). Samples are kept as floats in [-1, 1] per
// channel, whether the stream arrived as 32-bit float or 16-bit integer samples.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

class AudioCapture
{
public:
    AudioCapture();
    ~AudioCapture();
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // A new appsink (floating reference) that records into this capture. With sync it plays in
    // real time against the pipeline clock, as a sound card would; without, as fast as it can.
    GstElement *makeSink(bool sync = true);
    // makeSink as a factory for GstMediaEngine; it refers to this capture, so the capture must
    // outlive the engine (declare it first).
    std::function<GstElement *()> sinkFactory(bool sync = true);

    // Forgets everything recorded so far (the format stays until the next buffer).
    void clear();
    // Once the recording has reached `seconds`, the sink holds its streaming thread for `ms` before
    // it takes the next buffer, as a sound server held up by a busy machine does: once.
    void holdOnceAt(double seconds, int ms);
    // From now on the sink never tells the end of a stream, as a sink does that waits for the end
    // on a sound server's stream clock that stopped: the end reaches it and stays there.
    void keepTheEnd();

    int sampleRate() const;          // 0 until a buffer arrived
    int channels() const;            // 0 until a buffer arrived
    std::string format() const;      // "F32LE" or "S16LE", as negotiated
    std::size_t frames() const;      // samples per channel recorded
    double seconds() const;          // frames / rate
    std::size_t buffers() const;     // buffers received since the last clear

    // When each buffer arrived (the monotonic clock, in microseconds) and how many frames it held,
    // in order: with a sink in real time, where the sound stopped and started again.
    struct Arrival
    {
        long long microseconds;
        std::size_t frames;
    };
    std::vector<Arrival> arrivals() const;

    std::vector<float> interleaved() const;
    std::vector<float> channel(int index) const;

    // Root mean square of one channel over [fromSeconds, toSeconds) (toSeconds < 0: to the end), and
    // the same in dB relative to full scale (-inf for silence).
    double rms(int channel, double fromSeconds = 0.0, double toSeconds = -1.0) const;
    double rmsDb(int channel, double fromSeconds = 0.0, double toSeconds = -1.0) const;

    // The strongest frequency in one channel, in Hz (0 for silence or too little sound), from a
    // windowed FFT of up to 2^16 samples starting at fromSeconds, refined between bins.
    double dominantFrequency(int channel, double fromSeconds = 0.0) const;

    // Spins the Qt event loop until at least the given length has been recorded; false on timeout.
    bool waitForSeconds(double seconds, int timeoutMs) const;

    struct Store;

private:
    std::shared_ptr<Store> store_;
};
