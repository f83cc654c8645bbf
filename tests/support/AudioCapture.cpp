/*
 * Records the sound of a GStreamer pipeline through appsinks that unpack their buffers into one
 * shared store, and measures the recording. Streaming threads write to the store from the sink's
 * callback and pad probes while tests read it, so a mutex guards all of it but one atomic flag.
 * Each sink holds its own references to the store and can go on recording after the capture is
 * gone. Level and pitch are worked out on a copy of one channel, so the arithmetic never holds up
 * the stream.
 */
#include "tests/support/AudioCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <mutex>

// The rate and channel count are those of the latest buffer and are applied to the whole
// recording, so lengths are right only while the format stays the same.
struct AudioCapture::Store
{
    mutable std::mutex mutex;
    std::vector<float> samples; // interleaved
    int rate = 0;
    int channels = 0;
    std::string format;
    std::size_t buffers = 0;
    std::vector<AudioCapture::Arrival> arrivals;
    double holdAt = -1.0; // seconds recorded; below 0: no hold to come
    int holdMs = 0;
    std::atomic<bool> keepEnd{false};

    // The hold due now, in milliseconds (0 for none); it is taken.
    int takeHold()
    {
        std::lock_guard lock(mutex);
        // Before the first buffer the rate is 0 and the hold stays pending. With 96000 stereo
        // samples at 48000 Hz, 1.0 second is recorded, and a hold set at 1.0 is due before the
        // next buffer.
        if (holdAt < 0.0 || rate <= 0 || channels <= 0 || double(samples.size()) / channels / rate < holdAt)
            return 0;
        // Cleared under the lock, so only one call gets the hold. The caller sleeps after the lock
        // is released, which leaves the accessors free meanwhile.
        holdAt = -1.0;
        return holdMs;
    }

    void append(GstSample *sample)
    {
        GstAudioInfo info;
        GstCaps *caps = gst_sample_get_caps(sample);
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (!caps || !buffer || !gst_audio_info_from_caps(&info, caps))
            return;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        std::lock_guard lock(mutex);
        rate = GST_AUDIO_INFO_RATE(&info);
        channels = GST_AUDIO_INFO_CHANNELS(&info);
        // makeSink's caps admit only these two formats, so whatever is not S16LE is read as F32LE.
        format = GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_S16LE ? "S16LE" : "F32LE";
        ++buffers;
        // Bytes divided by bytes per frame: 3840 bytes of stereo S16LE at 4 bytes a frame are 960
        // frames. The max keeps a frame size of 0 from dividing by zero.
        arrivals.push_back({g_get_monotonic_time(), map.size / std::size_t(std::max(1, GST_AUDIO_INFO_BPF(&info)))});
        if (GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_S16LE) {
            const std::size_t count = map.size / sizeof(gint16);
            const auto *in = reinterpret_cast<const gint16 *>(map.data);
            // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
            for (std::size_t i = 0; i < count; ++i)
                samples.push_back(float(in[i]) / 32768.0f);
        } else {
            const std::size_t count = map.size / sizeof(float);
            const auto *in = reinterpret_cast<const float *>(map.data);
            samples.insert(samples.end(), in, in + count);
        }
        gst_buffer_unmap(buffer, &map);
    }
};

namespace {

void ensureGst()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

GstFlowReturn onNewSample(GstAppSink *sink, gpointer data)
{
    // The pulled sample belongs to this function. Append copies the data out, so it can be
    // released straight after.
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    (*static_cast<std::shared_ptr<AudioCapture::Store> *>(data))->append(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// GStreamer calls this when it drops the callback or probe. It deletes that one shared pointer;
// the store itself goes with the last of them.
void releaseStore(gpointer data)
{
    delete static_cast<std::shared_ptr<AudioCapture::Store> *>(data);
}

// In-place radix-2 transform; the size must be a power of two. The first loop puts the values in
// bit-reversed order: with 8 values, 1 trades places with 4 and 3 with 6.
void fft(std::vector<std::complex<double>> &a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair comes up twice; swapping only when i is the smaller keeps the second visit
        // from undoing the first.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Joins transforms of half the length into ones of length len, doubling until one covers the
    // whole array; w runs through the powers of step.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * M_PI / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

AudioCapture::AudioCapture() : store_(std::make_shared<Store>())
{
    ensureGst();
}

AudioCapture::~AudioCapture() = default;

GstElement *AudioCapture::makeSink(bool sync)
{
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    if (!sink)
        return nullptr;
    GstCaps *caps = gst_caps_from_string(
        "audio/x-raw,format=(string){F32LE,S16LE},layout=(string)interleaved");
    // wait-on-eos off: the samples are taken in the callback, and with it on an EOS that nobody
    // pulls would never be posted.
    g_object_set(sink, "caps", caps, "sync", gboolean(sync), "wait-on-eos", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onNewSample;
    // The sink may outlive this capture (it belongs to a pipeline); it keeps the store alive.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<Store>(store_),
                               releaseStore);
    // A hold comes before the sink takes the buffer, outside its locks, so that the pipeline still
    // answers where it is while the sound stands still.
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer data) {
            if (const int ms = (*static_cast<std::shared_ptr<Store> *>(data))->takeHold())
                g_usleep(gulong(ms) * 1000);
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<Store>(store_), releaseStore);
    // Dropped at the pad, the end of stream never gets to the sink, so it is never reported. The
    // flag is read for each event, so keepTheEnd also works on sinks already made.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) {
            const bool keep = (*static_cast<std::shared_ptr<Store> *>(data))->keepEnd.load();
            return keep && GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS ? GST_PAD_PROBE_DROP
                                                                                          : GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<Store>(store_), releaseStore);
    gst_object_unref(pad);
    return sink;
}

std::function<GstElement *()> AudioCapture::sinkFactory(bool sync)
{
    return [this, sync] { return makeSink(sync); };
}

// Replaces a hold still pending; a negative time cancels it.
void AudioCapture::holdOnceAt(double seconds, int ms)
{
    std::lock_guard lock(store_->mutex);
    store_->holdAt = seconds;
    store_->holdMs = ms;
}

void AudioCapture::keepTheEnd()
{
    store_->keepEnd.store(true);
}

// A pending hold survives and is measured from zero again, as it goes by the number of samples
// stored.
void AudioCapture::clear()
{
    std::lock_guard lock(store_->mutex);
    store_->samples.clear();
    store_->buffers = 0;
    store_->arrivals.clear();
}

int AudioCapture::sampleRate() const
{
    std::lock_guard lock(store_->mutex);
    return store_->rate;
}

int AudioCapture::channels() const
{
    std::lock_guard lock(store_->mutex);
    return store_->channels;
}

std::string AudioCapture::format() const
{
    std::lock_guard lock(store_->mutex);
    return store_->format;
}

std::size_t AudioCapture::frames() const
{
    std::lock_guard lock(store_->mutex);
    return store_->channels > 0 ? store_->samples.size() / std::size_t(store_->channels) : 0;
}

double AudioCapture::seconds() const
{
    std::lock_guard lock(store_->mutex);
    if (store_->channels <= 0 || store_->rate <= 0)
        return 0.0;
    return double(store_->samples.size() / std::size_t(store_->channels)) / store_->rate;
}

std::size_t AudioCapture::buffers() const
{
    std::lock_guard lock(store_->mutex);
    return store_->buffers;
}

std::vector<AudioCapture::Arrival> AudioCapture::arrivals() const
{
    std::lock_guard lock(store_->mutex);
    return store_->arrivals;
}

std::vector<float> AudioCapture::interleaved() const
{
    std::lock_guard lock(store_->mutex);
    return store_->samples;
}

// An index out of range gives an empty result, as does any index before the first buffer, when
// there are 0 channels.
std::vector<float> AudioCapture::channel(int index) const
{
    std::lock_guard lock(store_->mutex);
    std::vector<float> out;
    const int n = store_->channels;
    if (index < 0 || index >= n)
        return out;
    out.reserve(store_->samples.size() / std::size_t(n));
    for (std::size_t i = std::size_t(index); i < store_->samples.size(); i += std::size_t(n))
        out.push_back(store_->samples[i]);
    return out;
}

// channel and sampleRate each take the lock, which is not recursive, so it must not be held here.
double AudioCapture::rms(int channelIndex, double fromSeconds, double toSeconds) const
{
    const std::vector<float> s = channel(channelIndex);
    const int rate = sampleRate();
    if (s.empty() || rate <= 0)
        return 0.0;
    // Times become sample positions cut to the recording: 0.5 to 1.0 at 48000 Hz covers 24000 up
    // to but not including 48000.
    const auto first = std::min(s.size(), std::size_t(std::max(0.0, fromSeconds) * rate));
    const auto last = toSeconds < 0 ? s.size() : std::min(s.size(), std::size_t(toSeconds * rate));
    if (last <= first)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(last - first));
}

double AudioCapture::rmsDb(int channelIndex, double fromSeconds, double toSeconds) const
{
    const double value = rms(channelIndex, fromSeconds, toSeconds);
    // An RMS of 0.5 gives about -6 dB; the logarithm of 0 is avoided by returning minus infinity.
    return value > 0.0 ? 20.0 * std::log10(value) : -std::numeric_limits<double>::infinity();
}

double AudioCapture::dominantFrequency(int channelIndex, double fromSeconds) const
{
    const std::vector<float> s = channel(channelIndex);
    const int rate = sampleRate();
    const auto first = std::size_t(std::max(0.0, fromSeconds) * rate);
    if (rate <= 0 || s.size() <= first + 1024)
        return 0.0;
    std::size_t n = 1024;
    // Takes the largest power of two that fits, up to 65536: 48000 samples give 32768.
    while (n * 2 <= s.size() - first && n < (std::size_t(1) << 16))
        n *= 2;
    std::vector<std::complex<double>> bins(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The Hann window fades both ends to 0, so a tone that does not fit a whole number of
        // cycles spills less into distant bins.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
        bins[i] = s[first + i] * hann;
    }
    fft(bins);
    // Bin 0 is skipped because it holds the constant offset, and the upper half mirrors the lower
    // for real input. These bounds also keep both neighbours of the peak inside the array.
    std::size_t peak = 1;
    for (std::size_t k = 2; k < n / 2; ++k)
        if (std::abs(bins[k]) > std::abs(bins[peak]))
            peak = k;
    if (std::abs(bins[peak]) < 1e-9)
        return 0.0;
    // Parabolic interpolation on the log magnitudes of the peak and its neighbours.
    const double a = std::log(std::abs(bins[peak - 1]) + 1e-12);
    const double b = std::log(std::abs(bins[peak]) + 1e-12);
    const double c = std::log(std::abs(bins[peak + 1]) + 1e-12);
    const double denominator = a - 2.0 * b + c;
    // The offset leans towards the stronger neighbour: a=1, b=3, c=2 gives 0.5 * -1 / -3, about
    // +0.17 of a bin.
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    // A bin is rate / n wide: at 48000 Hz and 32768 samples about 1.46 Hz, so bin 300 lies near
    // 439.5 Hz.
    return (double(peak) + offset) * rate / double(n);
}

// The length is checked before the deadline, so a recording already long enough succeeds even with
// a timeout of 0.
bool AudioCapture::waitForSeconds(double wanted, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (seconds() < wanted) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
