// Files that cannot be played: the open returns promptly with no file open, nothing crashes, and the
// next good file plays as if nothing had happened.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>
#include <random>

using gsttest::StateLog;
using gsttest::waitUntil;

namespace {

// Hands a GstMediaEngine files that are damaged, empty, misnamed or out of reach, and checks the
// state, length, position and captured sound that result. A table row builds its file in the
// fixture's temporary folder; one parameterized test opens it on an idle engine, the other in
// place of a song that is playing. Plain tests after them cover a locked file, an empty path, odd
// names, a sink that fails halfway and a NUL in a name. AudioCapture supplies the sink and counts
// what arrives, while StateLog records state changes as number pairs. State is read straight after
// setMediaFile, but playback has to be waited for.
QByteArray randomBytes(int size, unsigned seed)
{
    // The standard fixes this generator's sequence for a given seed, so a row gets the same noise
    // on every run and a failure can be repeated.
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(generator() & 0xFF);
    return bytes;
}

struct BadCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    // Must not be good.wav or one of the whole.* names: the row would overwrite the file it draws
    // on.
    const char *file;
    // Makes the bad file at path; good is a playable 1 s wave file in the same folder to draw on.
    std::function<bool(const QString &path, const QString &good)> make;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// the raw bytes of the struct.
void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray head(const QString &path, int bytes)
{
    // left() returns everything when the file is shorter than asked, so a cut is a cut only if the
    // source is longer.
    return fixtures::readAll(path).left(bytes);
}

// A valid header and one track whose length field is 0xFFFFFFFF: 26 bytes.
const QByteArray kEndlessMidi("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\xFF\xFF\xFF\xFF\0\x90\x45\x64", 26);

// A row whose make returns false fails its test at the ASSERT, before the engine sees a wrong
// file. "Missing" returns true without writing, which leaves a path where nothing exists. The
// hand-written MIDI rows pass their length to QByteArray, as it would otherwise stop at the first
// NUL in the literal.
const BadCase kBadFiles[] = {
    {"Missing", "missing.mp3", [](const QString &, const QString &) { return true; }},
    {"Empty", "empty.mp3", [](const QString &p, const QString &) { return fixtures::writeAll(p, {}); }},
    {"EmptyWave", "empty.wav", [](const QString &p, const QString &) { return fixtures::writeAll(p, {}); }},
    {"Folder", "folder.mp3", [](const QString &p, const QString &) { return QDir().mkdir(p); }},
    {"RandomBytesMp3", "noise.mp3",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, randomBytes(65536, 7)); }},
    {"RandomBytesWave", "noise.wav",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, randomBytes(65536, 8)); }},
    {"RandomBytesMidi", "noise.mid",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, randomBytes(4096, 9)); }},
    {"TextAsMp3", "notes.mp3",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, QByteArray("just some words\n").repeated(200)); }},
    {"PngRenamedMp3", "picture.mp3",
     [](const QString &p, const QString &) {
         QImage image(64, 64, QImage::Format_RGB32);
         image.fill(Qt::red);
         // The format is named because save() would otherwise pick it from the suffix, and .mp3 is
         // no image format.
         return image.save(p, "PNG");
     }},
    {"WaveCutInItsHeader", "cut.wav",
     [](const QString &p, const QString &good) { return fixtures::writeAll(p, head(good, 30)); }},
    {"WaveWithHeaderOnly", "header.wav",
     [](const QString &p, const QString &good) { return fixtures::writeAll(p, head(good, 44)); }},
    {"Mp3CutInItsFirstFrame", "cut.mp3",
     [](const QString &p, const QString &good) {
         const QString mp3 = QFileInfo(good).dir().filePath("whole.mp3");
         return fixtures::makeMp3(mp3, 1.0) && fixtures::writeAll(p, head(mp3, 100));
     }},
    {"MidiCutInItsHeader", "cut.mid",
     [](const QString &p, const QString &good) {
         const QString midi = QFileInfo(good).dir().filePath("whole.mid");
         // A MIDI header takes 14 bytes. Ten keep the tag, the length and the format (4 + 4 + 2)
         // and lose the track count and the division.
         return fixtures::makeMidi(midi, 1.0) && fixtures::writeAll(p, head(midi, 10));
     }},
    {"MidiWithoutTracks", "hollow.mid",
     [](const QString &p, const QString &) {
         return fixtures::writeAll(p, QByteArray("MThd\0\0\0\6\0\0\0\0\1\xE0", 14));
     }},
    // GStreamer's MIDI parser spins for ever on these, or reads past its buffer.
    {"MidiTrackLengthAllOnes", "endless.mid",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, kEndlessMidi); }},
    {"MidiTrackLengthAllOnesNamedMp3", "endless.mp3",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, kEndlessMidi); }},
    {"MidiMetaEventCutOff", "cutmeta.mid",
     [](const QString &p, const QString &) {
         // The track declares two bytes and has them: a delta time of 0 and the 0xFF that starts a
         // meta event. The event's type and length would lie past the end.
         return fixtures::writeAll(p, QByteArray("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\2\0\xFF", 24));
     }},
    // The types of "Play FLAC, Ogg, Opus and M4A files".
    {"EmptyFlac", "empty.flac", [](const QString &p, const QString &) { return fixtures::writeAll(p, {}); }},
    {"RandomBytesFlac", "noise.flac",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, randomBytes(65536, 10)); }},
    {"RandomBytesOpus", "noise.opus",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, randomBytes(65536, 11)); }},
    {"RandomBytesM4a", "noise.m4a",
     [](const QString &p, const QString &) { return fixtures::writeAll(p, randomBytes(65536, 12)); }},
    {"FlacCutInItsMetadata", "cut.flac",
     [](const QString &p, const QString &good) {
         const QString flac = QFileInfo(good).dir().filePath("whole.flac");
         // The "fLaC" marker and the stream info block take 4 + 4 + 34 = 42 bytes, so 18 bytes of
         // what follows them are left.
         return fixtures::makeTaggedSong(flac, 1.0) && fixtures::writeAll(p, head(flac, 60));
     }},
    {"OggWithBrokenPages", "broken.ogg",
     [](const QString &p, const QString &good) {
         const QString ogg = QFileInfo(good).dir().filePath("whole.ogg");
         if (!fixtures::makeTaggedSong(ogg, 1.0))
             return false;
         QByteArray bytes = fixtures::readAll(ogg);
         // The search starts at 1 to pass over the first page's mark at 0, and ends when indexOf
         // returns -1.
         for (qsizetype at = bytes.indexOf("OggS", 1); at > 0; at = bytes.indexOf("OggS", at + 1))
             bytes[at] = 'X';  // every page after the first lost its capture pattern
         return fixtures::writeAll(p, bytes);
     }},
    {"M4aWithoutItsSampleTables", "hollow.m4a",
     [](const QString &p, const QString &good) {
         const QString m4a = QFileInfo(good).dir().filePath("whole.m4a");
         if (!fixtures::makeTaggedSong(m4a, 1.0))
             return false;
         QByteArray bytes = fixtures::readAll(m4a);
         const qsizetype moov = bytes.indexOf("moov");
         // The type name is kept, and so is the size field before it, which still promises the
         // contents that are gone. With "moov" at 32, 36 bytes remain. A file without it gives -1
         // and fails the row.
         return moov > 4 && fixtures::writeAll(p, bytes.left(moov + 4));  // the moov box is cut at once
     }},
    {"MidiShortTempo", "tempo.mid",
     [](const QString &p, const QString &) {
         // The track's 13 bytes are a note on (4), a tempo event (5) and the end of track (4). A
         // tempo event carries three data bytes; this one declares and holds a single one.
         return fixtures::writeAll(
             p, QByteArray("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\x0D\0\x90\x45\x64\0\xFF\x51\1\7\0\xFF\x2F\0", 35));
     }},
};

class GstBadFile : public ::testing::TestWithParam<BadCase>
{
protected:
    void SetUp() override
    {
        good = dir.filePath("good.wav");
        ASSERT_TRUE(fixtures::makeToneWav(good, 1.0));
    }

    // What every failed open leaves: no file open, nothing to read, nothing that plays.
    void expectNoFile(const QString &path)
    {
        EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
        // A failed open still reports the path that was asked for.
        EXPECT_EQ(engine.MediaFile(), path);
        EXPECT_EQ(engine.MediaDuration(), 0.0);
        EXPECT_EQ(engine.MediaPosition(), 0.0);
        // None of these calls may start anything when no file is open; the pause after them gives
        // a late effect time to show.
        engine.MediaPlay();
        engine.setMediaPosition(0.5);
        engine.MediaPause();
        engine.MediaStop();
        gsttest::spin(100);
        EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
        EXPECT_EQ(engine.MediaPosition(), 0.0);
        EXPECT_EQ(capture.frames(), 0u);
    }

    // The next good file opens and plays through.
    void expectGoodFilePlays()
    {
        // Drops earlier sound, so that the seconds counted below belong to this play alone.
        capture.clear();
        engine.setMediaFile(good);
        ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
        EXPECT_NEAR(engine.MediaDuration(), 1.0, 0.05);
        engine.MediaPlay();
        // Stopped is also the state before playing, so this wait would end at once if MediaPlay
        // had not yet left it. The captured length checked next tells the two apart.
        ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 5000));
        EXPECT_NEAR(capture.seconds(), 1.0, 0.05);
    }

    QTemporaryDir dir;
    QString good;
    AudioCapture capture;
    // Declared after capture, whose factory it takes, and before log, which takes the engine.
    // Members are destroyed in reverse, so the folder and the capture outlive the engine.
    GstMediaEngine engine{capture.sinkFactory(false)};
    StateLog log{engine};
};

TEST_P(GstBadFile, OpensPromptlyAsNoFileAndTheNextFilePlays)
{
    const BadCase &c = GetParam();
    const QString path = dir.filePath(c.file);
    ASSERT_TRUE(c.make(path, good));

    QElapsedTimer clock;
    // Started after the file is made, so the time taken by encoding does not count.
    clock.start();
    engine.setMediaFile(path);
    // A hang guard, not a speed measure: the engine gives up on a stream that stands still after
    // at most three seconds.
    EXPECT_LT(clock.elapsed(), 4500);
    expectNoFile(path);
    // Must come before the good file is opened, which adds changes of its own.
    EXPECT_TRUE(log.changes.empty()); // it never left "no file"
    expectGoodFilePlays();
}

TEST_P(GstBadFile, ReplacingAPlayingFileEndsInNoFile)
{
    const BadCase &c = GetParam();
    const QString path = dir.filePath(c.file);
    ASSERT_TRUE(c.make(path, good));

    AudioCapture live;
    // In real time, the 1 s song is still playing when the bad file replaces it at about 0.2 s; a
    // sink that runs ahead could be through by then.
    GstMediaEngine playing(live.sinkFactory(true));
    StateLog playingLog(playing);
    playing.setMediaFile(good);
    playing.MediaPlay();
    ASSERT_TRUE(live.waitForSeconds(0.2, 3000));
    playing.setMediaFile(path);
    EXPECT_EQ(playing.MediaState(), MediaEngine::NoFile);
    EXPECT_EQ(playing.MediaDuration(), 0.0);
    ASSERT_FALSE(playingLog.changes.empty());
    // The pair reads from, to: 2 is playing and 6 is no file.
    EXPECT_EQ(playingLog.changes.back(), std::make_pair(2, 6));
    const std::size_t heard = live.frames();
    gsttest::spin(200);
    EXPECT_EQ(live.frames(), heard); // the old file is silent
}

INSTANTIATE_TEST_SUITE_P(Files, GstBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GstBadFileUnreadable, OpensAsNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.wav");
    ASSERT_TRUE(fixtures::makeToneWav(path, 1.0));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    QFile probe(path);
    // Permissions do not hold root back; the file would open and the checks below would fail for
    // no fault of the engine.
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads files regardless of their permissions (root)";
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    engine.setMediaFile(path);
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_EQ(engine.MediaDuration(), 0.0);
}

TEST(GstBadFileEmptyPath, OpensAsNoFile)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(fixtures::makeToneWav(good, 1.0));
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    engine.setMediaFile(good);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    engine.setMediaFile(QString());
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    // An empty path closes the open file and is itself reported, so the old name does not linger.
    EXPECT_TRUE(engine.MediaFile().isEmpty());
    EXPECT_EQ(engine.MediaDuration(), 0.0);
}

TEST(GstOddNames, FileNamesWithSpacesAndSymbolsPlay)
{
    QTemporaryDir dir;
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    // In a URI, # starts a fragment, ? starts a query and %25 decodes to %. A path pasted in
    // unescaped would lead to another file, such as "hash" for the second name.
    for (const char *name : {"with space.wav", "hash#and%25percent.wav", "question?.wav", "ünïcødé ♪.wav",
                             "semi;colon & 'quote\".wav"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(fixtures::makeToneWav(dir.filePath("plain.wav"), 0.5));
        // The tone is written under a plain name first, so only the rename and the engine meet the
        // odd one. The move also frees plain.wav for the next round.
        ASSERT_TRUE(QFile::rename(dir.filePath("plain.wav"), path));
        engine.setMediaFile(path);
        EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped) << name;
        EXPECT_NEAR(engine.MediaDuration(), 0.5, 0.05) << name;
    }
}

} // namespace

namespace {

// An appsink that takes a set number of buffers and then fails, as a device that goes away does.
GstFlowReturn failAfterSome(GstAppSink *sink, gpointer data)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    // The pulled sample belongs to the caller and would leak without this; the pull gives null at
    // the end of the stream.
    if (sample)
        gst_sample_unref(sample);
    // Counts down before comparing: from 10, ten calls leave 9 to 0 and pass, and the eleventh
    // leaves -1 and fails the stream.
    return --*static_cast<int *>(data) >= 0 ? GST_FLOW_OK : GST_FLOW_ERROR;
}

TEST(GstPlaybackFailure, AStreamThatBreaksWhilePlayingEndsInNoFileAndTheNextOpenWorks)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(fixtures::makeToneWav(good, 2.0));
    int budget = 10; // buffers before the sink fails; the first sink only
    int sinksMade = 0;
    AudioCapture capture;
    // The lambda holds references to the locals above, so they must be declared before the engine
    // and outlive it.
    GstMediaEngine engine([&]() -> GstElement * {
        if (sinksMade++ > 0)
            return capture.makeSink(false);
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        // With sync on, buffers are taken at the clock's pace, so the failure falls during
        // playback.
        g_object_set(sink, "sync", TRUE, "wait-on-eos", FALSE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = failAfterSome;
        // The callbacks struct is copied and may go out of scope here, but the sink keeps the
        // pointer to budget. That is a local, hence no destroy function.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &budget, nullptr);
        return sink;
    });
    StateLog log(engine);
    engine.setMediaFile(good);
    engine.MediaPlay();
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::NoFile; }, 5000));
    // The whole history: opened (6 to 0), played (0 to 2), broken (2 to 6), with no stop reported
    // in between.
    EXPECT_EQ(log.changes, (std::vector<std::pair<int, int>>{{6, 0}, {0, 2}, {2, 6}}));
    EXPECT_EQ(engine.MediaDuration(), 0.0);
    EXPECT_EQ(engine.MediaPosition(), 0.0);
    EXPECT_EQ(engine.MediaFile(), good);

    engine.setMediaFile(good);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    engine.MediaPlay();
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 5000));
    EXPECT_NEAR(capture.seconds(), 2.0, 0.05);
    // The second open asked for exactly one new sink and did not take up the failed one again.
    EXPECT_EQ(sinksMade, 2);
}

// A name holding a NUL would open the file before the NUL ("good.wav") if it reached the system.
TEST(GstBadFileNulInName, OpensAsNoFile)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(fixtures::makeToneWav(good, 1.0));
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    // QString keeps its length apart, so the NUL is an ordinary character here. good.wav really
    // exists, so an engine that cut the name there would end in Stopped and fail the test.
    const QString nul = good + QChar(u'\0') + QStringLiteral(".mp3");
    engine.setMediaFile(nul);
    EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
    EXPECT_EQ(engine.MediaDuration(), 0.0);
    engine.setMediaFile(good);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
}

} // namespace
