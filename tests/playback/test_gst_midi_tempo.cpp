// MIDI songs whose tempo changes, played through the engine into the capture: they sound as long as
// their tempos say, each note starting at its time (GStreamer's MIDI parser alone puts every note at
// the tempo then in force: a slow start then a fast end loses the last note and ends a second early;
// a fast start then a slow end has a second of silence), while the engine goes on naming the file
// and its length, and the copy it plays lives in a private folder that goes with the song.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using gsttest::waitUntil;

namespace {

constexpr int kFirstNote = 72, kSecondNote = 76; // C5 and E5 on the flute, which holds its level

double frequencyOf(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Two notes of a quarter note each at the first tempo, then two at the second, the first note held
// for the first two and the second for the last two, as csvmidi (a writer not ours) writes them.
bool makeTwoTempoSong(const QString &path, int firstTempo, int secondTempo)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("song.csv"));
    const QByteArray text = "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Tempo, " + QByteArray::number(firstTempo)
                            + "\n1, 0, Program_c, 0, 73\n1, 0, Note_on_c, 0, 72, 96\n1, 960, Note_off_c, 0, 72, 0\n"
                              "1, 960, Tempo, " + QByteArray::number(secondTempo)
                            + "\n1, 960, Note_on_c, 0, 76, 96\n1, 1920, Note_off_c, 0, 76, 0\n1, 1920, End_track\n"
                              "0, 0, End_of_file\n";
    return dir.isValid() && fixtures::writeAll(csv, text) && fixtures::run(QStringLiteral("csvmidi"), {csv, path});
}

// The strength of one frequency in a stretch of samples (Goertzel, through a Hann window, which
// keeps a neighbouring note's pitch out), as a share of full scale.
double strengthAt(const std::vector<float> &samples, int rate, double from, double length, double hz)
{
    const auto begin = std::size_t(std::max(0.0, from * rate));
    const auto end = std::min(samples.size(), std::size_t((from + length) * rate));
    if (end <= begin + 1)
        return 0.0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double n = double(end - begin);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i - begin) / (n - 1));
        const double s = hann * samples[i] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 4.0 * std::sqrt(std::max(0.0, power)) / n;
}

// Where a note is first heard: the middle of the first 40 ms stretch in which its pitch has half
// the strength it has where it is surely held.
double onsetOf(const std::vector<float> &samples, int rate, double hz, double heldAt)
{
    constexpr double kStretch = 0.04;
    const double held = strengthAt(samples, rate, heldAt, kStretch, hz);
    if (!(held > 1e-4))
        return -1.0;
    for (double t = 0.0; t < double(samples.size()) / rate; t += 0.002)
        if (strengthAt(samples, rate, t, kStretch, hz) > held / 2)
            return t + kStretch / 2;
    return -1.0;
}

struct TempoCase
{
    const char *name;
    int firstTempo, secondTempo; // microseconds a quarter note
    double secondOnset;          // when the second note starts, in seconds
};

class GstMidiTempo : public ::testing::TestWithParam<TempoCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(songs.isValid() && runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    QStringList copies() const
    {
        return QDir(runtime.path()).entryList({QStringLiteral("quenlo-midi-*")}, QDir::Dirs | QDir::Hidden);
    }

    QTemporaryDir songs, runtime;
    AudioCapture capture;
};

constexpr double kSongSeconds = 3.0;

TEST_P(GstMidiTempo, SoundsAsLongAsItsTemposSay)
{
    const TempoCase &c = GetParam();
    const QString song = songs.filePath(QStringLiteral("song.mid"));
    ASSERT_TRUE(makeTwoTempoSong(song, c.firstTempo, c.secondTempo));
    GstMediaEngine engine{capture.sinkFactory(false)};
    engine.setMediaFile(song);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped) << engine.MediaError().toStdString();
    EXPECT_EQ(engine.MediaFile(), song);
    EXPECT_NEAR(engine.MediaDuration(), kSongSeconds, 0.002);

    // The copy played is the engine's alone, while the song is open.
    const QStringList open = copies();
    EXPECT_EQ(open.size(), 1);
    for (const QString &folder : open)
        EXPECT_EQ(QFileInfo(runtime.filePath(folder)).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                      | QFile::ExeUser);

    engine.MediaPlay();
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 60000));
    ASSERT_GT(capture.sampleRate(), 0);
    EXPECT_NEAR(capture.seconds(), kSongSeconds, 0.005);

    const std::vector<float> left = capture.channel(0);
    const int rate = capture.sampleRate();
    // Both notes take the flute's attack (some 40 ms) to sound: the second starts as long after the
    // first as the tempos say.
    const double first = onsetOf(left, rate, frequencyOf(kFirstNote), 0.3);
    const double second = onsetOf(left, rate, frequencyOf(kSecondNote), c.secondOnset + 0.3);
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.1);
    EXPECT_NEAR(second - first, c.secondOnset, 0.02);
    // And a note sounds all through the song, with no silence between or after the notes.
    for (double t = 0.0; t + 0.1 <= kSongSeconds - 0.05; t += 0.05)
        EXPECT_GT(capture.rmsDb(0, t, t + 0.1), -50.0) << "at " << t << " s";

    // Another song leaves the copy behind, removed.
    const QString plain = songs.filePath(QStringLiteral("plain.mid"));
    ASSERT_TRUE(fixtures::makeMidi(plain, 0.5));
    engine.setMediaFile(plain);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_TRUE(copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Songs, GstMidiTempo,
                         ::testing::Values(TempoCase{"SlowThenFast", 1000000, 500000, 2.0},
                                           TempoCase{"FastThenSlow", 500000, 1000000, 1.0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
