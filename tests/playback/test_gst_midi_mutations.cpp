// Mutated MIDI files through the real engine: valid files with bytes flipped, lengths overwritten,
// pieces cut out or doubled, each opened (and, when it opens, played for a moment) by the GStreamer
// engine. None may hang or crash the player, no pipeline may have to be abandoned (the check turns
// away whatever would make GStreamer's parser spin), and a good file plays afterwards.
//
// QUENLO_MIDI_MUTATIONS sets how many files (60 by default, to keep the test run short; the figure
// in the notes comes from 1,000 under the sanitizers); QUENLO_MIDI_MUTATION_SEED the first seed.
#include "player/playback/BoundedTeardown.h"
#include "player/playback/GstMediaEngine.h"
#include "player/tags/MidiFileCheck.h"
#include "player/playback/MidiStreamProbe.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Watchdog.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace std::chrono_literals;

namespace {

QByteArray be32(quint32 v)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
    return b;
}

QByteArray track(const QByteArray &events)
{
    return "MTrk" + be32(quint32(events.size())) + events;
}

// Two tracks with what real files hold: tempo and text meta events, running status, a controller,
// a pitch bend and a system exclusive message.
QByteArray twoTrackSong()
{
    const QByteArray conductor("\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x03\x04Test\x00\xFF\x58\x04\x04\x02\x18\x08"
                               "\x00\xFF\x2F\x00",
                               27);
    const QByteArray notes("\x00\xC0\x00\x00\x90\x3C\x5A\x83\x60\x40\x5A\x83\x60\x3C\x00\x00\x40\x00"
                           "\x00\xB0\x07\x64\x00\xE0\x00\x40\x00\xF0\x05\x7E\x7F\x09\x01\xF7\x28\xFF\x2F\x00",
                           38);
    return QByteArray("MThd\x00\x00\x00\x06\x00\x01\x00\x02\x01\xE0", 14) + track(conductor) + track(notes);
}

QByteArray mutate(const QByteArray &original, std::mt19937 &random)
{
    QByteArray b = original;
    const auto pick = [&](int n) { return int(random() % unsigned(std::max(n, 1))); };
    // Mostly one edit, so that many files still pass the check and reach GStreamer's parser.
    const int edits = pick(3) == 0 ? 2 + pick(3) : 1;
    for (int e = 0; e < edits && !b.isEmpty(); ++e) {
        switch (pick(8)) {
        case 0: // one bit
            b[pick(int(b.size()))] ^= char(1 << pick(8));
            break;
        case 1: { // a byte of the kind parsers trip on
            static const char kValues[] = {'\x00', '\x01', '\x7F', '\x80', '\x81', '\xF0', '\xF7', '\xFF'};
            b[pick(int(b.size()))] = kValues[pick(8)];
            break;
        }
        case 2: { // a chunk length made huge or off by a little
            const int at = int(b.lastIndexOf("MTrk", pick(int(b.size()))));
            if (at >= 0 && at + 8 <= b.size()) {
                const quint32 length = quint32(uchar(b[at + 4])) << 24 | quint32(uchar(b[at + 5])) << 16
                                       | quint32(uchar(b[at + 6])) << 8 | uchar(b[at + 7]);
                const quint32 lengths[] = {0xFFFFFFFFu, 0x7FFFFFFFu, length + 1, length - 1, quint32(random())};
                b.replace(at + 4, 4, be32(lengths[pick(5)]));
            }
            break;
        }
        case 3: // cut short
            b.truncate(pick(int(b.size())));
            break;
        case 4: { // a piece doubled
            const int at = pick(int(b.size()));
            b.insert(at, b.mid(at, 1 + pick(16)));
            break;
        }
        case 5: // a piece taken out
            b.remove(pick(int(b.size())), 1 + pick(8));
            break;
        case 6: // another data value: a note, a velocity, a delta time
            b[pick(int(b.size()))] = char(pick(0x80));
            break;
        default: { // random bytes put in
            const int at = pick(int(b.size()));
            QByteArray noise;
            for (int i = pick(12) + 1; i > 0; --i)
                noise.append(char(random()));
            b.insert(at, noise);
            break;
        }
        }
    }
    return b;
}

int settingOr(const char *name, int fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

TEST(GstMidiMutations, NoMutatedFileHangsOrCrashesTheEngine)
{
    QTemporaryDir dir;
    const QString fixtureSong = dir.filePath("note.mid");
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(fixtures::makeMidi(fixtureSong, 1.0));
    ASSERT_TRUE(fixtures::makeToneWav(good, 0.5));
    const std::vector<QByteArray> seeds{fixtures::readAll(fixtureSong), twoTrackSong()};
    for (const QByteArray &seed : seeds)
        ASSERT_TRUE(CheckMidiFile({reinterpret_cast<const unsigned char *>(seed.constData()), std::size_t(seed.size())}).ok);

    const int count = settingOr("QUENLO_MIDI_MUTATIONS", 60);
    const int firstSeed = settingOr("QUENLO_MIDI_MUTATION_SEED", 1);
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    const int abandonedBefore = gstsupport::abandonedStateChanges();
    int refusedByCheck = 0, opened = 0, refusedByGStreamer = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        std::mt19937 random(unsigned(firstSeed + i));
        const QByteArray bytes = mutate(seeds[std::size_t(i) % seeds.size()], random);
        const QString path = dir.filePath(QStringLiteral("mutant.mid"));
        ASSERT_TRUE(fixtures::writeAll(path, bytes));
        fixtures::Watchdog watchdog(120s, "mutated MIDI file with seed " + std::to_string(firstSeed + i));
        engine.setMediaFile(path);
        if (engine.MediaState() == MediaEngine::Stopped) {
            ++opened;
            engine.MediaPlay();
            gsttest::spin(30);
        } else if (engine.MediaError().startsWith(QStringLiteral("Not a playable MIDI file"))) {
            ++refusedByCheck;
        } else {
            ++refusedByGStreamer;
        }
    }
    std::printf("%d mutated MIDI files in %.1f s: %d refused by the check, %d refused by GStreamer, %d opened; "
                "%d pipelines abandoned\n",
                count, clock.elapsed() / 1000.0, refusedByCheck, refusedByGStreamer, opened,
                gstsupport::abandonedStateChanges() - abandonedBefore);
    EXPECT_EQ(refusedByCheck + opened + refusedByGStreamer, count);
    EXPECT_GT(refusedByCheck, 0);
    EXPECT_GT(opened, 0);
    EXPECT_EQ(gstsupport::abandonedStateChanges(), abandonedBefore);

    capture.clear();
    engine.setMediaFile(good);
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    engine.MediaPlay();
    ASSERT_TRUE(gsttest::waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, 20000));
    EXPECT_NEAR(capture.seconds(), 0.5, 0.05);
}

// A 26-byte ID3v2 tag (a ten-byte header and a title frame), as a tagging tool puts in front of any
// file whatever it holds.
QByteArray id3v2Tag()
{
    const QByteArray frame = QByteArray("TIT2\x00\x00\x00\x06\x00\x00", 10) + QByteArray("\x00title", 6);
    return QByteArray("ID3\x03\x00\x00\x00\x00\x00", 9) + char(frame.size()) + frame;
}

QByteArray le32(quint32 v)
{
    QByteArray b;
    for (int shift = 0; shift <= 24; shift += 8)
        b.append(char((v >> shift) & 0xFF));
    return b;
}

struct Wrapping
{
    const char *name;
    const char *fileName;
    QByteArray (*wrap)(const QByteArray &midi);
};

const Wrapping kWrappings[] = {
    {"an ID3v2 tag, named .mp3", "song.mp3", [](const QByteArray &m) { return id3v2Tag() + m; }},
    {"an ID3v2 tag, named .wav", "song.wav", [](const QByteArray &m) { return id3v2Tag() + m; }},
    {"an ID3v2 tag, with no extension", "song", [](const QByteArray &m) { return id3v2Tag() + m; }},
    {"two ID3v2 tags, named .ogg", "song.ogg", [](const QByteArray &m) { return id3v2Tag() + id3v2Tag() + m; }},
    {"a RIFF MIDI file behind an ID3v2 tag, named .wav", "song.wav",
     [](const QByteArray &m) {
         return id3v2Tag() + "RIFF" + le32(quint32(m.size() + 12)) + "RMIDdata" + le32(quint32(m.size())) + m;
     }},
};

bool passesTheCheck(const QByteArray &bytes)
{
    return CheckMidiFile({reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())}).ok;
}

TEST(GstMidiMutations, TheProbeFindsWhatTheMidiParserWouldRead)
{
    QTemporaryDir dir;
    const QString mp3 = dir.filePath("tone.mp3");
    ASSERT_TRUE(fixtures::makeMp3(mp3, 0.5, 440.0, {"--tt", "A title"}));
    const QByteArray song = twoTrackSong();
    const QByteArray riff = "RIFF" + le32(quint32(song.size() + 12)) + "RMIDdata" + le32(quint32(song.size())) + song;
    struct Case
    {
        const char *name;
        QByteArray file;
        MidiStream::Kind kind;
        QByteArray read; // what the parser would read
    } cases[] = {
        {"song.mid", song, MidiStream::Midi, song},
        {"song.mp3", id3v2Tag() + song, MidiStream::Midi, song},
        {"song", id3v2Tag() + id3v2Tag() + song, MidiStream::Midi, song},
        {"song.wav", riff, MidiStream::Midi, riff},
        {"tone.mp3", fixtures::readAll(mp3), MidiStream::NotMidi, {}},
        {"words.mid", "just some words\n", MidiStream::NotMidi, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(fixtures::writeAll(path, c.file));
        const MidiStream stream = ProbeMidiStream(path, 1 << 20, 10s);
        EXPECT_EQ(stream.kind, c.kind);
        EXPECT_EQ(stream.bytes, c.read);
    }
    // A song larger than the bound is not read whole, and is not to be trusted.
    const QString big = dir.filePath("big.mp3");
    ASSERT_TRUE(fixtures::writeAll(big, id3v2Tag() + song + QByteArray(4096, '\0')));
    EXPECT_EQ(ProbeMidiStream(big, 1024, 10s).kind, MidiStream::Unknown);
}

TEST(GstMidiMutations, AWrappedMidiFileIsCheckedWhateverItsName)
{
    // GStreamer strips what wraps a MIDI file and hands the rest to its MIDI parser whatever the
    // file's name; so the rest is what must pass the check. A hostile one is refused by the check,
    // never crashes the player nor leaves a pipeline behind; a good one still plays.
    QTemporaryDir dir;
    const QString fixtureSong = dir.filePath("note.mid");
    ASSERT_TRUE(fixtures::makeMidi(fixtureSong, 1.0));
    const std::vector<QByteArray> seeds{fixtures::readAll(fixtureSong), twoTrackSong()};
    const int count = settingOr("QUENLO_MIDI_MUTATIONS", 60);
    const int firstSeed = settingOr("QUENLO_MIDI_MUTATION_SEED", 1);
    AudioCapture capture;
    GstMediaEngine engine(capture.sinkFactory(false));
    const int abandonedBefore = gstsupport::abandonedStateChanges();
    for (const Wrapping &wrapping : kWrappings) {
        SCOPED_TRACE(wrapping.name);
        const QString path = dir.filePath(QString::fromLatin1(wrapping.fileName));
        int hostile = 0;
        for (int i = 0; i < count; ++i) {
            std::mt19937 random(unsigned(firstSeed + i));
            const QByteArray midi = mutate(seeds[std::size_t(i) % seeds.size()], random);
            // Hostile: refused by the check, yet still a MIDI file to GStreamer's eyes.
            if (passesTheCheck(midi) || !midi.startsWith("MThd"))
                continue;
            ++hostile;
            ASSERT_TRUE(fixtures::writeAll(path, wrapping.wrap(midi)));
            fixtures::Watchdog watchdog(120s, std::string(wrapping.name) + ", mutant of seed " + std::to_string(firstSeed + i));
            engine.setMediaFile(path);
            EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile) << "seed " << firstSeed + i;
            EXPECT_TRUE(engine.MediaError().startsWith(QStringLiteral("Not a playable MIDI file")))
                << "seed " << firstSeed + i << ": " << engine.MediaError().toStdString();
        }
        EXPECT_GT(hostile, 0);
        EXPECT_EQ(gstsupport::abandonedStateChanges(), abandonedBefore);

        capture.clear();
        ASSERT_TRUE(fixtures::writeAll(path, wrapping.wrap(twoTrackSong())));
        engine.setMediaFile(path);
        ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped) << engine.MediaError().toStdString();
        engine.MediaPlay();
        EXPECT_TRUE(gsttest::waitUntil([&] { return capture.seconds() > 0.2; }, 20000));
        engine.MediaStop();
    }
}

} // namespace
