// The equalizer heard: real files (sox, flac) played through the real engine into a capturing sink.
// Off or flat, the samples come out exactly as sox reads them from the file; each band lifts or cuts
// a tone at its centre by its setting (within 0.5 dB), the preamp acts on everything; gains changed
// while a tone plays change its level without a click or a gap; the limiter holds full scale under
// raised bands; ReplayGain's gain still adds on top.
#include "player/playback/AudioOutput.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playback/GstSupport.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using gsttest::waitUntil;

namespace {

constexpr int kRate = 44100;

// The centres of the bands as the element itself has them.
std::array<double, EqualizerGains::kBands> bandCentres()
{
    std::array<double, EqualizerGains::kBands> centres{};
    gstsupport::ensureInitialised();
    gstsupport::ElementPtr eq = gstsupport::adopt(gst_element_factory_make("equalizer-10bands", nullptr));
    if (!eq)
        return centres;
    for (int i = 0; i < EqualizerGains::kBands; ++i) {
        GObject *band = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(eq.get()), guint(i));
        if (!band)
            continue;
        g_object_get(band, "freq", &centres[std::size_t(i)], nullptr);
        g_object_unref(band);
    }
    return centres;
}

QString toneName(int band)
{
    return QStringLiteral("band%1.wav").arg(band);
}

// The largest departure of a tone from its own recursion x[n+1] = 2cos(w)x[n] - x[n-1], from
// `fromFrame` on, over the frames of channel 0: near zero for a tone whose level changes smoothly,
// the size of the jump at a click or at the edge of a gap.
double largestJump(const std::vector<float> &samples, double frequency, std::size_t fromFrame, std::size_t toFrame)
{
    const double c = 2 * std::cos(2 * M_PI * frequency / kRate);
    double largest = 0;
    for (std::size_t n = std::max<std::size_t>(fromFrame, 1); n + 1 < toFrame && n + 1 < samples.size(); ++n)
        largest = std::max(largest, std::abs(samples[n + 1] - c * samples[n] + samples[n - 1]));
    return largest;
}

class EqualizerSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        centres = bandCentres();
        ASSERT_GT(centres[0], 0.0) << "equalizer-10bands is missing";
        for (int i = 0; i < EqualizerGains::kBands; ++i)
            ASSERT_TRUE(fixtures::run("sox", {"-n", "-r", QString::number(kRate), "-c", "2", "-b", "16",
                                              path(toneName(i)), "synth", "0.6", "sine",
                                              QString::number(centres[std::size_t(i)]), "vol", "0.05"}));
        // Noise has every band in it: any filtering at all changes it.
        ASSERT_TRUE(fixtures::run("sox", {"-n", "-r", QString::number(kRate), "-c", "2", "-b", "16",
                                          path("noise.wav"), "synth", "1", "pinknoise", "vol", "0.3"}));
        ASSERT_TRUE(fixtures::run("sox", {"-n", "-r", QString::number(kRate), "-c", "2", "-b", "16",
                                          path("loud.wav"), "synth", "0.6", "sine", QString::number(centres[5]),
                                          "vol", "0.7"}));
        ASSERT_TRUE(fixtures::run("flac", {"-s", "-f", path(toneName(5)), "-o", path("minus6.flac")}));
        ASSERT_TRUE(fixtures::run("metaflac", {"--set-tag=REPLAYGAIN_TRACK_GAIN=-6.00 dB", path("minus6.flac")}));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const QString &name) { return dir->filePath(name); }

    void playThrough(const QString &name, const EqualizerGains &gains, int replayGain = 0)
    {
        capture.clear();
        engine.setMediaEqualizer(gains);
        engine.setMediaReplayGain(replayGain);
        engine.setMediaFile(path(name));
        ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped) << name.toStdString();
        engine.MediaPlay();
        ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 20000)) << name.toStdString();
        ASSERT_EQ(capture.channels(), 2);
    }

    static QTemporaryDir *dir;
    static std::array<double, EqualizerGains::kBands> centres;
    AudioCapture capture;
    GstMediaEngine engine{capture.sinkFactory(false)};
};

QTemporaryDir *EqualizerSound::dir = nullptr;
std::array<double, EqualizerGains::kBands> EqualizerSound::centres{};

EqualizerGains withBand(int band, double db, double preamp = 0.0)
{
    EqualizerGains gains;
    gains.preampDb = preamp;
    gains.bandsDb[std::size_t(band)] = db;
    return gains;
}

TEST_F(EqualizerSound, OffOrFlatTheSamplesComeOutExactlyAsTheFileHoldsThem)
{
    QByteArray raw;
    ASSERT_TRUE(fixtures::run("sox", {path("noise.wav"), "-t", "f32", "-"}, &raw));
    std::vector<float> file(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(file.data(), raw.constData(), file.size() * sizeof(float));
    ASSERT_GT(file.size(), std::size_t(kRate));

    // Off; then lifted and brought back to flat on the same pipeline, as a user would leave it.
    const EqualizerGains flat;
    const EqualizerGains lifted = withBand(3, 6.0, -3.0);
    for (const EqualizerGains &before : {flat, lifted}) {
        playThrough(QStringLiteral("noise.wav"), before);
        playThrough(QStringLiteral("noise.wav"), flat);
        ASSERT_EQ(capture.format(), "F32LE");
        EXPECT_TRUE(capture.interleaved() == file) << "frames " << capture.frames() << " of " << file.size() / 2;
    }
    // The check itself sees a change of the bands.
    playThrough(QStringLiteral("noise.wav"), withBand(3, 1.0));
    EXPECT_FALSE(capture.interleaved() == file);
}

TEST_F(EqualizerSound, EachBandLiftsOrCutsAToneAtItsCentreByItsSettingAndThePreampActsOnAll)
{
    const double gains[] = {6.0, -9.0, 12.0};
    for (int band = 0; band < EqualizerGains::kBands; ++band) {
        playThrough(toneName(band), {});
        const double off = capture.rmsDb(0, 0.2, 0.5);
        for (std::size_t k = 0; k < std::size(gains); ++k) {
            // The preamp with the last gain: both add.
            const double preamp = k == 1 ? -4.0 : 0.0;
            playThrough(toneName(band), withBand(band, gains[k], preamp));
            EXPECT_NEAR(capture.rmsDb(0, 0.2, 0.5) - off, gains[k] + preamp, 0.5)
                << "band " << band << " at " << centres[std::size_t(band)] << " Hz, " << gains[k] << " dB";
        }
    }
}

TEST_F(EqualizerSound, TheLimiterHoldsFullScaleUnderRaisedBandsAndReplayGainStillAddsOnTop)
{
    playThrough(QStringLiteral("loud.wav"), {});
    const double off = capture.rmsDb(0, 0.2, 0.5);
    float peakOff = 0;
    for (const float s : capture.interleaved())
        peakOff = std::max(peakOff, std::abs(s));
    // +12 dB and a +6 dB preamp would take the tone to five times full scale.
    ASSERT_GT(peakOff * std::pow(10.0, 18.0 / 20.0), 4.0);
    for (const int replayGain : {0, 1}) {
        playThrough(QStringLiteral("loud.wav"), withBand(5, 12.0, 6.0), replayGain);
        float peak = 0;
        for (const float s : capture.interleaved())
            peak = std::max(peak, std::abs(s));
        EXPECT_LE(peak, 1.0f) << "ReplayGain " << replayGain;
        EXPECT_GT(capture.rmsDb(0, 0.2, 0.5), off) << "ReplayGain " << replayGain;
    }

    playThrough(toneName(5), {});
    const double plain = capture.rmsDb(0, 0.2, 0.5);
    playThrough(QStringLiteral("minus6.flac"), withBand(5, 3.0), 1);
    EXPECT_NEAR(capture.rmsDb(0, 0.2, 0.5) - plain, -6.0 + 3.0, 0.5);
    playThrough(QStringLiteral("minus6.flac"), withBand(5, -6.0), 1);
    EXPECT_NEAR(capture.rmsDb(0, 0.2, 0.5) - plain, -6.0 - 6.0, 0.5);
}

TEST(EqualizerWhilePlaying, MovingABandChangesTheLevelWithoutAClickOrAGap)
{
    QTemporaryDir dir;
    const double centre = bandCentres()[5];
    ASSERT_GT(centre, 0.0);
    const QString file = dir.filePath(QStringLiteral("long.wav"));
    ASSERT_TRUE(fixtures::run("sox", {"-n", "-r", QString::number(kRate), "-c", "2", "-b", "16", file, "synth",
                                      "3", "sine", QString::number(centre), "vol", "0.1"}));
    AudioCapture capture;
    GstMediaEngine engine{capture.sinkFactory(true)};
    engine.setMediaFile(file);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    engine.MediaPlay();
    ASSERT_TRUE(capture.waitForSeconds(0.3, 20000));
    // As a slider moves by the keyboard: a step of 1 dB at a time, up to +9, down to -9, back to 0,
    // while the tone plays in real time.
    std::vector<int> steps;
    for (int db = 1; db <= 9; ++db)
        steps.push_back(db);
    for (int db = 8; db >= -9; --db)
        steps.push_back(db);
    for (int db = -8; db <= 0; ++db)
        steps.push_back(db);
    for (const int db : steps) {
        engine.setMediaEqualizer(withBand(5, db));
        gsttest::spin(40);
    }
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 30000));

    const std::vector<float> left = capture.channel(0);
    // Every sample arrived: nothing dropped, nothing added.
    EXPECT_EQ(capture.frames(), std::size_t(3 * kRate));
    // The level did change while it played.
    double quietest = 1, loudest = 0;
    for (double t = 0.3; t + 0.1 < capture.seconds(); t += 0.05) {
        quietest = std::min(quietest, capture.rms(0, t, t + 0.05));
        loudest = std::max(loudest, capture.rms(0, t, t + 0.05));
    }
    EXPECT_GT(20 * std::log10(loudest / quietest), 12.0);
    // The tone is at 0.1 to 0.28: a click, or the edge of a gap, jumps by a good part of that. A
    // step of 1 dB moves the recursion by about 0.006 (a busy machine may bunch a few steps into
    // one buffer).
    const std::size_t edge = 64; // the file's own start and end
    constexpr double kClick = 0.03;
    EXPECT_LT(largestJump(left, centre, edge, left.size() - edge), kClick);
    // The measure sees a gap of 10 ms.
    std::vector<float> gapped = left;
    std::fill(gapped.begin() + kRate, gapped.begin() + kRate + kRate / 100, 0.0f);
    EXPECT_GT(largestJump(gapped, centre, edge, gapped.size() - edge), kClick);
}

} // namespace
