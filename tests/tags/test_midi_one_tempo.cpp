// A MIDI song rewritten to one tempo: songs written by csvmidi (a writer not ours) and read back by
// midicsv (a reader not ours) keep every event, in every track, in order, each heard at the time it
// was heard through the original tempos; the result has a single tempo; a song whose tempo never
// changes, or that the check refuses, is left as it is.
#include "player/tags/MidiFileCheck.h"
#include "tests/support/Fixtures.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::span<const unsigned char> span(const QByteArray &b)
{
    return {reinterpret_cast<const unsigned char *>(b.constData()), std::size_t(b.size())};
}

// A song from midicsv's text form, as csvmidi writes it.
QByteArray songOf(const QByteArray &csv)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("song.csv")), song = dir.filePath(QStringLiteral("song.mid"));
    if (!fixtures::writeAll(text, csv) || !fixtures::run(QStringLiteral("csvmidi"), {text, song}))
        return {};
    return fixtures::readAll(song);
}

struct Record
{
    int track;
    long long tick;
    QByteArray type;
    QByteArray rest; // the fields after the type
};

// What midicsv reads in a song.
std::vector<Record> recordsOf(const QByteArray &song)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.mid"));
    QByteArray csv;
    if (!fixtures::writeAll(path, song) || !fixtures::run(QStringLiteral("midicsv"), {path}, &csv))
        return {};
    std::vector<Record> records;
    for (const QByteArray &line : csv.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 3)
            continue;
        QByteArray rest;
        for (qsizetype i = 3; i < fields.size(); ++i)
            rest += fields[i].trimmed() + ' ';
        records.push_back({fields[0].trimmed().toInt(), fields[1].trimmed().toLongLong(), fields[2].trimmed(), rest});
    }
    return records;
}

QByteArray header(const std::vector<Record> &records)
{
    for (const Record &r : records)
        if (r.type == "Header")
            return r.rest;
    return {};
}

// "Header 1 2 480" -> 480
long long division(const std::vector<Record> &records)
{
    const QList<QByteArray> fields = header(records).trimmed().split(' ');
    return fields.isEmpty() ? 0 : fields.back().toLongLong();
}

// Everything but the tempo events and the ticks: what must be kept as it was, in its order.
std::vector<QByteArray> eventsOf(const std::vector<Record> &records)
{
    std::vector<QByteArray> events;
    for (const Record &r : records)
        if (r.type != "Tempo" && r.type != "Header")
            events.push_back(QByteArray::number(r.track) + ' ' + r.type + ' ' + r.rest);
    return events;
}

struct OneTempoCase
{
    const char *name;
    QByteArray csv; // the song, tracks after the header
    // When each note begins, in seconds, in the order midicsv lists them.
    std::vector<double> onsets;
    double seconds; // the song's length
};

const char *const kFormat0 = "0, 0, Header, 0, 1, 480\n";
const char *const kFormat1 = "0, 0, Header, 1, 3, 96\n";

std::vector<OneTempoCase> oneTempoCases()
{
    return {
        {"SlowThenFast",
         QByteArray(kFormat0) + "1, 0, Start_track\n1, 0, Tempo, 1000000\n1, 0, Program_c, 0, 73\n"
                                "1, 0, Note_on_c, 0, 72, 96\n1, 960, Note_off_c, 0, 72, 0\n1, 960, Tempo, 500000\n"
                                "1, 960, Note_on_c, 0, 76, 96\n1, 1920, Note_off_c, 0, 76, 0\n1, 1920, End_track\n",
         {0.0, 2.0},
         3.0},
        {"FastThenSlow",
         QByteArray(kFormat0) + "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Program_c, 0, 73\n"
                                "1, 0, Note_on_c, 0, 72, 96\n1, 960, Note_off_c, 0, 72, 0\n1, 960, Tempo, 1000000\n"
                                "1, 960, Note_on_c, 0, 76, 96\n1, 1920, Note_off_c, 0, 76, 0\n1, 1920, End_track\n",
         {0.0, 1.0},
         3.0},
        // The default tempo until a change part way; a tempo track of its own and two tracks of
        // notes, changes between the notes' ticks, a tempo said twice at one tick (the last counts).
        {"TempoTrackAndTwoVoices",
         QByteArray(kFormat1) + "1, 0, Start_track\n1, 192, Tempo, 250000\n1, 288, Tempo, 900000\n"
                                "1, 288, Tempo, 2000000\n1, 300, Text_t, \"coda\"\n1, 336, End_track\n"
                                "2, 0, Start_track\n2, 0, Note_on_c, 0, 60, 90\n2, 100, Note_off_c, 0, 60, 0\n"
                                "2, 200, Note_on_c, 0, 62, 90\n2, 290, Note_off_c, 0, 62, 0\n2, 290, End_track\n"
                                "3, 0, Start_track\n3, 0, Control_c, 1, 7, 100\n3, 190, Note_on_c, 1, 64, 80\n"
                                "3, 300, Note_on_c, 1, 67, 80\n3, 320, Note_off_c, 1, 67, 0\n3, 320, End_track\n",
         // 192 ticks at 0.5 s a quarter of 96 ticks = 1.0 s; then 96 at 0.25 s = 0.25 s; then 2 s a quarter.
         {0.0, 1.0 + 8 * 0.25 / 96, 190 * 0.5 / 96, 1.25 + 12 * 2.0 / 96},
         1.25 + 48 * 2.0 / 96},
    };
}

class MidiOneTempo : public ::testing::TestWithParam<OneTempoCase>
{
};

TEST_P(MidiOneTempo, KeepsEveryEventAtItsTime)
{
    const OneTempoCase &c = GetParam();
    const QByteArray song = songOf(c.csv + "0, 0, End_of_file\n");
    ASSERT_FALSE(song.isEmpty());
    const MidiFileVerdict original = CheckMidiFile(span(song));
    ASSERT_TRUE(original.ok) << original.reason;
    EXPECT_NEAR(original.seconds, c.seconds, 1e-6);

    const auto rewritten = MidiWithOneTempo(span(song));
    ASSERT_TRUE(rewritten);
    const QByteArray bytes(reinterpret_cast<const char *>(rewritten->data()), qsizetype(rewritten->size()));
    const MidiFileVerdict checked = CheckMidiFile(span(bytes));
    ASSERT_TRUE(checked.ok) << checked.reason;
    EXPECT_NEAR(checked.seconds, c.seconds, 0.001);
    EXPECT_FALSE(MidiWithOneTempo(span(bytes))) << "a rewritten song has one tempo already";

    const std::vector<Record> before = recordsOf(song), after = recordsOf(bytes);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(eventsOf(after), eventsOf(before));
    // The format and the number of tracks.
    EXPECT_EQ(header(after).split(' ').mid(0, 2), header(before).split(' ').mid(0, 2));

    std::set<long long> tempos;
    for (const Record &r : after)
        if (r.type == "Tempo")
            tempos.insert(r.rest.trimmed().toLongLong());
    ASSERT_EQ(tempos.size(), 1u);
    const double tickSeconds = double(*tempos.begin()) / 1e6 / double(division(after));
    ASSERT_GT(tickSeconds, 0.0);
    std::vector<double> onsets;
    for (const Record &r : after)
        if (r.type == "Note_on_c")
            onsets.push_back(double(r.tick) * tickSeconds);
    ASSERT_EQ(onsets.size(), c.onsets.size());
    for (std::size_t i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i], c.onsets[i], 0.001) << "note " << i;
}

INSTANTIATE_TEST_SUITE_P(Songs, MidiOneTempo, ::testing::ValuesIn(oneTempoCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The song's own bytes, as a RIFF MIDI file.
QByteArray riff(const QByteArray &song)
{
    const auto le32 = [](quint32 v) {
        QByteArray b;
        for (int shift = 0; shift <= 24; shift += 8)
            b.append(char((v >> shift) & 0xFF));
        return b;
    };
    return "RIFF" + le32(quint32(song.size() + 12)) + "RMIDdata" + le32(quint32(song.size())) + song;
}

TEST(MidiOneTempo, RiffSongComesBackAsItsStandardFile)
{
    const OneTempoCase c = oneTempoCases().front();
    const QByteArray song = songOf(c.csv + "0, 0, End_of_file\n");
    const auto plain = MidiWithOneTempo(span(song));
    const auto wrapped = MidiWithOneTempo(span(riff(song)));
    ASSERT_TRUE(plain && wrapped);
    EXPECT_EQ(*wrapped, *plain);
}

TEST(MidiOneTempo, RunningStatusAcrossTempoEventsKeepsItsNotes)
{
    // Format 0, 96 ticks a quarter: a note on at 0, one (by running status, after a tempo event) at
    // 96 ticks of 120 bpm (0.5 s), then a note off by running status 48 ticks of 60 bpm later (1.0 s).
    const QByteArray song = QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x15", 22)
                            + QByteArray("\x00\x90\x3C\x40" "\x60\xFF\x51\x03\x0F\x42\x40" "\x00\x3E\x40"
                                         "\x30\x3C\x00" "\x00\xFF\x2F\x00", 21);
    ASSERT_TRUE(CheckMidiFile(span(song)).ok) << CheckMidiFile(span(song)).reason;
    const auto rewritten = MidiWithOneTempo(span(song));
    ASSERT_TRUE(rewritten);
    const QByteArray bytes(reinterpret_cast<const char *>(rewritten->data()), qsizetype(rewritten->size()));
    const std::vector<Record> after = recordsOf(bytes);
    std::vector<QByteArray> notes;
    for (const Record &r : after)
        if (r.type == "Note_on_c")
            notes.push_back(QByteArray::number(r.tick * 500000.0 / 1e6 / double(division(after)), 'f', 3) + ' ' + r.rest);
    EXPECT_EQ(notes, (std::vector<QByteArray>{"0.000 0 60 64 ", "0.500 0 62 64 ", "1.000 0 60 0 "}));
}

TEST(MidiOneTempo, TempoEventThatEndsItsTrackKeepsTheSongsLength)
{
    // Format 0, 96 ticks a quarter, no end of track: a note at 0, and a tempo event 48 ticks of
    // 120 bpm later (0.25 s), which is where the track, and the song, ends.
    const QByteArray song = QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0B", 22)
                            + QByteArray("\x00\x90\x3C\x40" "\x30\xFF\x51\x03\x0F\x42\x40", 11);
    const MidiFileVerdict original = CheckMidiFile(span(song));
    ASSERT_TRUE(original.ok) << original.reason;
    EXPECT_NEAR(original.seconds, 0.25, 1e-9);
    const auto rewritten = MidiWithOneTempo(span(song));
    ASSERT_TRUE(rewritten);
    const MidiFileVerdict checked = CheckMidiFile(*rewritten);
    ASSERT_TRUE(checked.ok) << checked.reason;
    EXPECT_NEAR(checked.seconds, 0.25, 0.001);
}

struct UnchangedCase
{
    const char *name;
    QByteArray song;
};

class MidiOneTempoUnchanged : public ::testing::TestWithParam<UnchangedCase>
{
};

TEST_P(MidiOneTempoUnchanged, IsLeftAsItIs)
{
    EXPECT_FALSE(MidiWithOneTempo(span(GetParam().song)));
}

std::vector<UnchangedCase> unchangedCases()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.mid")), slow = dir.filePath(QStringLiteral("slow.mid"));
    const bool made = fixtures::makeMidi(plain, 0.5) && fixtures::makeTempoMidi(slow, false);
    const QByteArray once = made ? fixtures::readAll(slow) : QByteArray();
    return {
        {"NoTempoEvent", made ? fixtures::readAll(plain) : QByteArray("made")},
        {"OneTempoFromTheStart", once},
        {"OneTempoFromTheStartInRiff", riff(once)},
        {"SameTempoSaidAgain", songOf(QByteArray(kFormat0) + "1, 0, Start_track\n1, 0, Tempo, 700000\n"
                                                             "1, 0, Note_on_c, 0, 60, 90\n1, 480, Tempo, 700000\n"
                                                             "1, 960, Note_off_c, 0, 60, 0\n1, 960, End_track\n"
                                                             "0, 0, End_of_file\n")},
        {"DefaultTempoSaidLater", songOf(QByteArray(kFormat0) + "1, 0, Start_track\n1, 0, Note_on_c, 0, 60, 90\n"
                                                                "1, 480, Tempo, 500000\n1, 960, Note_off_c, 0, 60, 0\n"
                                                                "1, 960, End_track\n0, 0, End_of_file\n")},
        {"RefusedByTheCheck", QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x40", 22)},
        {"NotMidi", QByteArray("RIFF....WAVE")},
    };
}

INSTANTIATE_TEST_SUITE_P(Songs, MidiOneTempoUnchanged, ::testing::ValuesIn(unchangedCases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
