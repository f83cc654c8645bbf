// Songs without a gap, heard: one signal of several tones (no pure sine, whose phase would make an
// offset ambiguous) is cut into three files at places that fall on no codec's frame boundary, each
// file is encoded, and the three play in a row through the real engine on its own thread behind its
// proxy, with the transport and the status timer as the window runs them, into a sink that plays
// in real time and keeps every sample. What comes out is the signal again: as long (to the sample),
// each part where it belongs (cross-correlation), and no silence where the files meet.
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/StatusDisplay.h"
#include "player/playback/Transport.h"
#include "tests/playback/FakeTransportHost.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using gsttest::waitUntil;

namespace {

constexpr int kLongWaitMs = 40000;

// The signal at `rate`, two channels: four tones at unrelated frequencies, mixed differently on
// each side, so that no short stretch of it repeats and no stretch is near silence.
std::vector<float> signalAt(int rate, double seconds)
{
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<float> out(frames * 2);
    const double hz[] = {220.5, 347.3, 563.9, 1201.7};
    const double left[] = {0.25, 0.2, 0.15, 0.1};
    const double right[] = {0.1, 0.25, 0.2, 0.15};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double l = 0, r = 0;
        for (int k = 0; k < 4; ++k) {
            l += left[k] * std::sin(2 * M_PI * hz[k] * t + k);
            r += right[k] * std::sin(2 * M_PI * hz[k] * t + 2 * k + 1);
        }
        out[2 * i] = float(l);
        out[2 * i + 1] = float(r);
    }
    return out;
}

// Interleaved stereo samples as a 16-bit wave file; the samples are rounded to what the file holds.
bool writeWav(const QString &path, std::vector<float> &samples, std::size_t from, std::size_t to, int rate)
{
    QByteArray data;
    for (std::size_t i = from * 2; i < to * 2; ++i) {
        const auto v = qint16(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        samples[i] = float(v) / 32768.0f; // what a decoder gives back
        data.append(char(v & 0xFF));
        data.append(char((v >> 8) & 0xFF));
    }
    const auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int k = 0; k < 4; ++k)
            b[k] = char((v >> (8 * k)) & 0xFF);
        return b;
    };
    const auto le16 = [](quint16 v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); };
    QByteArray file = "RIFF" + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2)
                      + le32(quint32(rate)) + le32(quint32(rate * 4)) + le16(4) + le16(16) + "data"
                      + le32(quint32(data.size())) + data;
    return fixtures::writeAll(path, file);
}

struct Format
{
    const char *name;
    const char *extension;
    int rate;            // the rate the codec decodes at
    long lengthSlack;    // samples the total may differ by; < 0: measured, not held to
    // The encoder, from the part's wave file to the song file.
    bool (*encode)(const QString &wav, const QString &song);
};

bool copy(const QString &wav, const QString &song) { return QFile::copy(wav, song); }
bool flac(const QString &wav, const QString &song) { return fixtures::run("flac", {"-s", "-f", wav, "-o", song}); }
bool opus(const QString &wav, const QString &song) { return fixtures::run("opusenc", {"--quiet", wav, song}); }
bool vorbis(const QString &wav, const QString &song) { return fixtures::run("oggenc", {"-Q", wav, "-o", song}); }
bool lameTagged(const QString &wav, const QString &song)
{
    return fixtures::run("lame", {"--quiet", "-b", "192", wav, song});
}
bool lameBare(const QString &wav, const QString &song)
{
    return fixtures::run("lame", {"--quiet", "-t", "-b", "192", wav, song});
}
bool aac(const QString &wav, const QString &song)
{
    return fixtures::run("gst-launch-1.0", {"-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "audioconvert",
                                            "!", "voaacenc", "!", "mp4mux", "!", "filesink", "location=" + song});
}

const Format kFormats[] = {
    {"wave", "wav", 44100, 0, copy},
    {"FLAC", "flac", 44100, 0, flac},
    {"Opus", "opus", 48000, 0, opus},
    {"MP3 with a LAME tag", "mp3", 44100, 0, lameTagged},
    {"Ogg Vorbis", "ogg", 44100, 1, vorbis},
    {"MP3 without a LAME tag", "mp3", 44100, -1, lameBare},
    {"M4A (AAC)", "m4a", 44100, -1, aac},
};

// One format's run: its three songs in a list of their own, played through an engine of its own.
struct FormatRun
{
    explicit FormatRun(const Format &f) : format(f) {}

    const Format &format;
    std::vector<float> original;       // the signal as the files hold it
    std::size_t cuts[2] = {0, 0};      // where the second and the third file start, in frames
    int starts = 0;                    // songs that followed without a gap

    AudioCapture capture;              // outlives the engine
    std::unique_ptr<EngineProxy> engine;
    FakeTransportHost host;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<StatusDisplay> status;
    QTimer timer;

    bool make(const QTemporaryDir &dir, const EqualizerGains &gains = {})
    {
        const int rate = format.rate;
        original = signalAt(rate, 6.9);
        // 2.3 s, 2.1 s and the rest; off every frame size (576, 960, 1024, 1152, 4096...) by a few samples.
        cuts[0] = std::size_t(2.3 * rate) + 17;
        cuts[1] = cuts[0] + std::size_t(2.1 * rate) + 331;
        const std::size_t bounds[] = {0, cuts[0], cuts[1], original.size() / 2};
        for (int part = 0; part < 3; ++part) {
            const QString stem = dir.filePath(QStringLiteral("%1-%2").arg(format.extension).arg(part + 1)
                                              + (format.lengthSlack < 0 ? QStringLiteral("-measured") : QString()));
            const QString wav = stem + QStringLiteral(".part.wav");
            const QString song = stem + QLatin1Char('.') + QString::fromLatin1(format.extension);
            if (!writeWav(wav, original, bounds[part], bounds[part + 1], rate) || !format.encode(wav, song))
                return false;
            host.rows.push_back({QStringLiteral("Part %1").arg(part + 1), QString::fromLatin1(format.name), song});
        }
        engine = std::make_unique<EngineProxy>(
            [this] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); });
        engine->setMediaEqualizer(gains);
        transport = std::make_unique<Transport>(*engine, host, host.order);
        status = std::make_unique<StatusDisplay>(*engine, host, *transport);
        QObject::connect(engine.get(), &MediaEngine::MediaNextStarted, [this](std::uint64_t) { ++starts; });
        QObject::connect(&timer, &QTimer::timeout, [this] { status->Timer1_Timer(); });
        timer.start(StatusDisplay::kTimer1IntervalMs);
        transport->ShowCurrentSong(1);
        return true;
    }

    // The whole list has played, and the first song is shown again, silent.
    bool done() const
    {
        return host.stoppedByUser && engine->isSettled() && engine->MediaState() == MediaEngine::Stopped
            && capture.frames() > 0;
    }
};

// The lag (in frames, within ±range) at which channel 0 of `heard` best matches the original's
// `length` frames from `at`, by normalised cross-correlation.
long bestLag(const std::vector<float> &heard, const std::vector<float> &original, std::size_t at, std::size_t length,
             long range)
{
    long best = 0;
    double bestScore = -2;
    for (long lag = -range; lag <= range; ++lag) {
        if (long(at) + lag < 0 || std::size_t(long(at) + lag + long(length)) > heard.size())
            continue;
        double dot = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const double h = heard[std::size_t(long(at + i) + lag)];
            const double o = original[2 * (at + i)];
            dot += h * o;
            a += h * h;
            b += o * o;
        }
        const double score = a > 0 && b > 0 ? dot / std::sqrt(a * b) : -1;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// The longest run of samples of channel 0 within `half` frames of `at` that are all nearly silent.
std::size_t longestQuietRun(const std::vector<float> &heard, std::size_t at, std::size_t half)
{
    std::size_t longest = 0, run = 0;
    const std::size_t from = at > half ? at - half : 0;
    for (std::size_t i = from; i < std::min(heard.size(), at + half); ++i) {
        run = std::abs(heard[i]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(GaplessSound, ThreeFilesCutFromOneSignalPlayBackAsTheSignal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::unique_ptr<FormatRun>> runs;
    for (const Format &format : kFormats) {
        runs.push_back(std::make_unique<FormatRun>(format));
        ASSERT_TRUE(runs.back()->make(dir)) << format.name;
    }
    ASSERT_TRUE(waitUntil([&] { return std::all_of(runs.begin(), runs.end(), [](auto &r) { return r->engine->isSettled(); }); },
                          kLongWaitMs));
    // All at once, each in real time.
    for (auto &run : runs) {
        run->capture.clear();
        run->transport->PlaySong(1);
    }
    ASSERT_TRUE(waitUntil([&] { return std::all_of(runs.begin(), runs.end(), [](auto &r) { return r->done(); }); },
                          kLongWaitMs));

    for (auto &run : runs) {
        const Format &f = run->format;
        SCOPED_TRACE(f.name);
        run->timer.stop();
        EXPECT_EQ(run->capture.sampleRate(), f.rate);
        EXPECT_EQ(run->capture.channels(), 2);
        // Each of the two changes of song was made by the engine going on, not by an open.
        EXPECT_EQ(run->starts, 2);
        const std::vector<float> heard = run->capture.channel(0);
        const long total = long(run->original.size() / 2);
        const long difference = long(heard.size()) - total;
        const long lags[] = {bestLag(heard, run->original, std::size_t(0.8 * f.rate), 4096, 1500),
                             bestLag(heard, run->original, run->cuts[0] + std::size_t(0.8 * f.rate), 4096, 1500),
                             bestLag(heard, run->original, run->cuts[1] + std::size_t(0.8 * f.rate), 4096, 1500)};
        std::size_t quiet = 0;
        for (const std::size_t cut : run->cuts)
            quiet = std::max(quiet, longestQuietRun(heard, std::size_t(long(cut) + lags[1]), 3000));
        std::printf("%-24s length %+ld samples, offsets %ld %ld %ld, longest quiet run at a join %zu samples\n", f.name,
                    difference, lags[0], lags[1], lags[2], quiet);
        if (f.lengthSlack < 0)
            continue; // measured and reported only
        EXPECT_LE(std::abs(difference), f.lengthSlack);
        for (const long lag : lags)
            EXPECT_EQ(lag, 0);
        EXPECT_LT(quiet, 16u);
    }
}

// With the equalizer's bands raised (and one cut, and the preamp down), the songs still join
// without a gap: as many samples as the three files hold, to the sample, and each one where the
// whole signal played through the same equalizer has it. The equalizer keeps its state across a
// join (it sits after the songs, in the sound's own chain), so the three songs sound as the one
// file whose parts they are: sample for sample, not only near it.
TEST(GaplessSound, TheJoinsStayExactWithTheEqualizersBandsRaised)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EqualizerGains gains;
    gains.preampDb = -3.0;
    gains.bandsDb = {6.0, 9.0, 3.0, 0.0, -6.0, 4.0, 12.0, 8.0, 2.0, 5.0};

    std::vector<std::unique_ptr<FormatRun>> runs;
    for (const Format &format : kFormats) {
        if (format.lengthSlack != 0)
            continue; // the formats whose joins are exact without the equalizer
        runs.push_back(std::make_unique<FormatRun>(format));
        ASSERT_TRUE(runs.back()->make(dir, gains)) << format.name;
    }
    // The whole signal in one wave file, as the first format holds it, played through the same
    // equalizer: what the three wave songs must come out as.
    FormatRun &wave = *runs.front();
    ASSERT_EQ(QString::fromLatin1(wave.format.extension), QStringLiteral("wav"));
    const std::vector<float> &whole = wave.original;
    const QString wholePath = dir.filePath(QStringLiteral("whole.wav"));
    ASSERT_TRUE(fixtures::run("sox", {wave.host.rows[0].path, wave.host.rows[1].path, wave.host.rows[2].path, wholePath}));
    AudioCapture wholeCapture;
    GstMediaEngine wholeEngine{wholeCapture.sinkFactory(/*sync=*/false)};
    wholeEngine.setMediaEqualizer(gains);
    wholeEngine.setMediaFile(wholePath);
    wholeEngine.MediaPlay();

    ASSERT_TRUE(waitUntil([&] { return std::all_of(runs.begin(), runs.end(), [](auto &r) { return r->engine->isSettled(); }); },
                          kLongWaitMs));
    for (auto &run : runs) {
        run->capture.clear();
        run->transport->PlaySong(1);
    }
    ASSERT_TRUE(waitUntil([&] { return wholeEngine.MediaState() == MediaEngine::Stopped && wholeCapture.frames() > 0; },
                          kLongWaitMs));
    ASSERT_TRUE(waitUntil([&] { return std::all_of(runs.begin(), runs.end(), [](auto &r) { return r->done(); }); },
                          kLongWaitMs));
    const std::vector<float> wholeHeard = wholeCapture.interleaved();
    ASSERT_EQ(wholeHeard.size(), whole.size()) << "the whole file, played once";
    // The equalizer did act: the sound is not the file's.
    ASSERT_FALSE(wholeHeard == whole);

    for (auto &run : runs) {
        const Format &f = run->format;
        SCOPED_TRACE(f.name);
        run->timer.stop();
        EXPECT_EQ(run->starts, 2);
        EXPECT_EQ(run->capture.frames(), run->original.size() / 2) << "samples of the three songs";
        const std::vector<float> heard = run->capture.interleaved();
        if (&run != &runs.front()) {
            // A lossy codec's samples are its own; where they belong is what counts.
            const std::vector<float> left = run->capture.channel(0);
            for (const std::size_t cut : run->cuts)
                EXPECT_LT(longestQuietRun(left, cut, 3000), 16u);
            continue;
        }
        ASSERT_EQ(heard.size(), wholeHeard.size());
        float largest = 0;
        std::size_t firstOff = heard.size();
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const float off = std::abs(heard[i] - wholeHeard[i]);
            if (off > 0 && firstOff == heard.size())
                firstOff = i;
            largest = std::max(largest, off);
        }
        std::printf("%-24s the three songs against the whole file: largest difference %g, first at frame %zu of %zu\n",
                    f.name, double(largest), firstOff / 2, heard.size() / 2);
        EXPECT_EQ(largest, 0.0f) << "first at frame " << firstOff / 2 << "; the joins at " << run->cuts[0] << " and "
                                 << run->cuts[1];
    }
}

} // namespace
