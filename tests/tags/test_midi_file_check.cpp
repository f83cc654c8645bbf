// The strict MIDI file check: every malformed structure that would mislead GStreamer's MIDI parser is
// refused with a reason, and well-formed files (made here byte by byte, by the test fixtures and by
// an independent tool) pass.
#include "player/tags/MidiFileCheck.h"
#include "tests/support/Fixtures.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the bytes from the top down, the order MIDI chunk lengths are stored in: be32(6) gives 00
// 00 00 06.
QByteArray be32(quint32 v)
{
    QByteArray b;
    // The shift runs 24, 16, 8, 0 and stops at -8, so it has to be a signed type; an unsigned one
    // would never fall below zero.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
    return b;
}

// The mirror of be32, lowest byte first, for the lengths in a RIFF wrapper: le32(20) gives 14 00
// 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b;
    for (int shift = 0; shift <= 24; shift += 8)
        b.append(char((v >> shift) & 0xFF));
    return b;
}

// Takes ints so that values above 0x7F can be listed plainly; each is cut to its low eight bits by
// the cast to char.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// The length written and the bytes that follow agree only for a length of six or more. A shorter
// one would still be followed by all six bytes, so the cases with a short or overlong header
// length are spelled out by hand. The default division of 480 is 0x01E0 and becomes 01 E0.
QByteArray header(int format, int tracks, int division = 480, quint32 length = 6)
{
    QByteArray b = "MThd" + be32(length) + bytes({format >> 8, format & 0xFF, tracks >> 8, tracks & 0xFF,
                                                   division >> 8, division & 0xFF});
    // A length of 10 adds four zero bytes, which keeps the next chunk where the header says it
    // begins.
    if (length > 6)
        b.append(QByteArray(int(length - 6), '\0'));
    return b;
}

// The length comes from the body and so is right whatever is passed in; a case that needs a false
// length joins the tag and be32 itself. The tag must have at least four characters, as exactly
// four are read.
QByteArray chunk(const char *tag, const QByteArray &body)
{
    return QByteArray(tag, 4) + be32(quint32(body.size())) + body;
}

QByteArray track(const QByteArray &events)
{
    return chunk("MTrk", events);
}

// A delta time of zero, then the end-of-track meta event (FF 2F) with a data length of zero.
const QByteArray kEnd = bytes({0x00, 0xFF, 0x2F, 0x00});
// Note on at once, then note off after the delta time 83 60: 3 * 128 + 96 = 480 ticks, one quarter
// at the default division. With the default tempo that is half a second.
const QByteArray kNote = bytes({0x00, 0x90, 0x45, 0x64, 0x83, 0x60, 0x80, 0x45, 0x40});

// Since the end of track is added here, a case whose fault is an event cut off by the end of its
// track must use header and track directly; otherwise the bytes of kEnd would be read as the rest
// of that event.
QByteArray song(const QByteArray &events)
{
    return header(0, 1) + track(events + kEnd);
}

// The outer length counts what follows it: "RMID", "data" and the inner length make 12 bytes, then
// the song. For the 35 bytes of song(kNote) the two lengths are 47 and 35.
QByteArray rmid(const QByteArray &smf)
{
    return "RIFF" + le32(quint32(smf.size() + 12)) + "RMIDdata" + le32(quint32(smf.size())) + smf;
}

// The bytes are passed as a view, not copied; the caller's array stays alive until the call
// returns.
MidiFileVerdict check(const QByteArray &file)
{
    return CheckMidiFile({reinterpret_cast<const unsigned char *>(file.constData()), std::size_t(file.size())});
}

// One file and what is expected of it. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct Case
{
    const char *name;
    QByteArray file;
    const char *reason; // a part of the reason given; nullptr for a file that passes
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Case; without it
// a failure would print the value in a less readable form.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Built from kEnd and kNote, which must stay defined above it, as globals in one source file are
// initialised in order. Several cases sit right at a limit: TrackLengthOnePastTheEnd claims five
// bytes and has four, and MetaLengthHuge is a well-formed four-byte length of 33554431. Two others
// form a pair: running status lasts across a meta event but not across a system exclusive.
const Case kCases[] = {
    // Well formed.
    {"OneNote", song(kNote), nullptr},
    {"EmptyTrack", header(0, 1) + track({}), nullptr},
    {"NoEndOfTrack", header(0, 1) + track(kNote), nullptr},
    {"RunningStatus", song(bytes({0x00, 0x90, 0x45, 0x64, 0x10, 0x47, 0x64, 0x10, 0x45, 0x00, 0x00, 0x47, 0x00})), nullptr},
    {"RunningStatusAcrossAMetaEvent", song(bytes({0x00, 0x90, 0x45, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 0x45, 0x00})), nullptr},
    {"AllChannelMessages",
     song(bytes({0, 0x80, 1, 2, 0, 0xA1, 1, 2, 0, 0xB2, 7, 100, 0, 0xC3, 5, 0, 0xD4, 9, 0, 0xE5, 0, 0x40})), nullptr},
    {"SysexAndEscape", song(bytes({0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0xF7, 0x01, 0xF8})), nullptr},
    {"TempoAndText", song(bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x03, 0x02, 'h', 'i'})), nullptr},
    {"FourByteDeltaTime", song(bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x45, 0x64})), nullptr},
    {"LongerHeader", header(0, 1, 96, 10) + track(kNote + kEnd), nullptr},
    {"FormatOneTwoTracks", header(1, 2) + track(kEnd) + track(kNote + kEnd), nullptr},
    {"MoreTracksThanDeclared", header(1, 1) + track(kEnd) + track(kNote + kEnd), nullptr},
    {"UnknownChunkSkipped", header(0, 1) + chunk("XFIH", "abc") + track(kNote + kEnd), nullptr},
    {"RiffMidi", rmid(song(kNote)), nullptr},

    // The header.
    {"Nothing", {}, "header is missing"},
    {"NotMidiAtAll", QByteArray("just some words\n"), "header is missing"},
    {"HeaderCut", header(0, 1).left(10), "header is missing"},
    {"HeaderShorterThanSix", "MThd" + be32(4) + bytes({0, 0, 0, 1, 1, 0xE0}) + track(kEnd), "shorter than six"},
    {"HeaderLengthPastTheEnd", "MThd" + be32(0xFFFFFFFF) + bytes({0, 0, 0, 1, 1, 0xE0}), "header runs past"},
    {"FormatTwo", header(2, 1) + track(kNote + kEnd), "format 2"},
    {"FormatSeven", header(7, 1) + track(kNote + kEnd), "format 7"},
    {"NoTracksDeclared", header(1, 0), "declares no tracks"},
    {"FormatZeroWithTwoTracks", header(0, 2) + track(kEnd) + track(kEnd), "exactly one track"},
    {"SmpteDivision", header(0, 1, 0xE728) + track(kNote + kEnd), "SMPTE"},
    {"ZeroDivision", header(0, 1, 0) + track(kNote + kEnd), "zero ticks"},

    // The chunks.
    {"TrackLengthAllOnes", header(0, 1) + "MTrk" + be32(0xFFFFFFFF) + bytes({0x00, 0x90, 0x45, 0x64}), "more than the file holds"},
    {"TrackLengthOnePastTheEnd", header(0, 1) + "MTrk" + be32(5) + kEnd, "more than the file holds"},
    {"UnknownChunkPastTheEnd", header(0, 1) + track(kEnd) + "XFIH" + be32(100) + "abc", "more than the file holds"},
    {"StrayBytesAfterTheLastChunk", song(kNote) + "MTr", "ends inside the header"},
    {"DeclaredTrackMissing", header(1, 3) + track(kEnd) + track(kEnd), "declares 3 tracks but the file holds 2"},
    {"SecondHeader", header(0, 1) + header(0, 1) + track(kEnd), "second MIDI header"},

    // The events.
    {"DeltaTimeOfFiveBytes", song(bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x45, 0x64})), "delta time"},
    {"DeltaTimeCutAtTheEnd", header(0, 1) + track(bytes({0x00, 0xC0, 0x01, 0x81})), "delta time"},
    {"DeltaTimeWithNoEvent", header(0, 1) + track(bytes({0x00, 0xC0, 0x01, 0x00})), "no event after it"},
    {"DataBytesFirst", song(bytes({0x00, 0x45, 0x64})), "no status before them"},
    {"RunningStatusAfterSysex", song(bytes({0x00, 0x90, 0x45, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x45, 0x00})),
     "after a system exclusive"},
    {"NoteCutAtTheEnd", header(0, 1) + track(bytes({0x00, 0x90, 0x45})), "channel message cut off"},
    {"DataByteWithTopBit", song(bytes({0x00, 0x90, 0x45, 0xE4})), "bad data byte"},
    {"MetaWithoutType", header(0, 1) + track(bytes({0x00, 0xFF})), "without a type"},
    {"MetaLengthCut", header(0, 1) + track(bytes({0x00, 0xFF, 0x01, 0x81})), "length is cut off"},
    {"MetaLengthPastTheTrack", song(bytes({0x00, 0xFF, 0x01, 0x7F, 'a'})), "longer than the rest"},
    {"MetaLengthHuge", song(bytes({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F})), "longer than the rest"},
    {"ShortTempo", song(bytes({0x00, 0xFF, 0x51, 0x01, 0x07})), "tempo that is not three"},
    {"EndOfTrackWithData", header(0, 1) + track(bytes({0x00, 0xFF, 0x2F, 0x01, 0x00})), "end of track with data"},
    {"SysexLengthPastTheTrack", song(bytes({0x00, 0xF0, 0x20, 0x01})), "longer than the rest"},
    {"SysexLengthOfFiveBytes", song(bytes({0x00, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x01})), "length is cut off or longer"},
    {"SystemCommonStatus", song(bytes({0x00, 0xF2, 0x01, 0x01})), "no MIDI file may hold"},
    {"RealTimeStatus", song(bytes({0x00, 0xF8})), "no MIDI file may hold"},
    {"FaultInSecondTrack", header(1, 2) + track(kEnd) + track(bytes({0x00, 0x90})), "track 2 has"},

    // RIFF MIDI files.
    {"RiffNotMidi", "RIFF" + le32(20) + "WAVEdata" + le32(0) + song(kNote), "not a MIDI file"},
    {"RiffLengthPastTheEnd", "RIFF" + le32(0xFFFFFFF0) + "RMIDdata" + le32(4) + "MThd", "more bytes than the file"},
    {"RiffDataNotFirst", "RIFF" + le32(40) + "RMIDLIST" + le32(0) + song(kNote), "does not start with its data"},
    {"RiffDataPastTheEnd", "RIFF" + le32(30) + "RMIDdata" + le32(0xFFFFFFFF) + song(kNote), "data chunk runs past"},
    {"RiffHoldingABadSong", rmid(header(0, 1) + "MTrk" + be32(0xFFFFFFFF)), "more than the file holds"},
};

class MidiFileCheck : public ::testing::TestWithParam<Case>
{
};

TEST_P(MidiFileCheck, GivesTheVerdict)
{
    // The parameter is one entry of kCases; whether it has a reason decides which half of the test
    // runs.
    const Case &c = GetParam();
    const MidiFileVerdict verdict = check(c.file);
    // A file that passes must also leave the reason empty, and the return keeps the null pointer
    // away from the search below.
    if (!c.reason) {
        EXPECT_TRUE(verdict.ok) << verdict.reason;
        EXPECT_TRUE(verdict.reason.empty());
        return;
    }
    EXPECT_FALSE(verdict.ok);
    // Being refused is not enough: a file can be refused for some fault other than the one it was
    // made for, and the fragment tells them apart.
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << "reason given: " << verdict.reason;
}

// The lambda names each test after its case instead of its index, so adding a case does not rename
// the others.
INSTANTIATE_TEST_SUITE_P(Files, MidiFileCheck, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// How long a song plays, as the walk over its events finds it: hand-made files whose seconds follow
// from their ticks and tempos.
struct LengthCase
{
    const char *name;
    QByteArray file;
    // Expected length up to the end of the longest track, worked out by hand.
    double seconds;
};

void PrintTo(const LengthCase &c, std::ostream *os)
{
    *os << c.name;
}

// The delta is written as one byte, so it must be below 128. For a longer wait the cases write the
// delta themselves and drop this one with mid(1). 1000000 microseconds a quarter is 0x0F4240 and
// becomes 0F 42 40.
QByteArray tempo(int delta, quint32 microseconds)
{
    return bytes({delta, 0xFF, 0x51, 0x03, int(microseconds >> 16), int((microseconds >> 8) & 0xFF),
                  int(microseconds & 0xFF)});
}

// 960 ticks as a delta time (two bytes), and an end of track after it.
const QByteArray k960 = bytes({0x87, 0x40});
// At 480 ticks a quarter this end comes two quarters in: 1.0 s at the starting tempo of half a
// second a quarter.
const QByteArray kEndAfter960 = k960 + bytes({0xFF, 0x2F, 0x00});
// 83 60 is 480 ticks, one quarter at the default division.
const QByteArray kEndAfter480 = bytes({0x83, 0x60, 0xFF, 0x2F, 0x00});

// Seconds are ticks / division * tempo, added up over each stretch of one tempo.
// TheTempoChangesMidway has 480 ticks at 1 s a quarter and 480 at 0.25 s, so 1.25. In format 1 a
// tempo rules all tracks from its tick on, whichever track holds it:
// ATempoInALaterTrackRulesTheFirst gives 0.5 + 1.0 = 1.5.
const LengthCase kLengths[] = {
    {"TwoQuartersAtTheStartingTempo", header(0, 1) + track(kEndAfter960), 1.0},
    {"NinetySixTicksAQuarter", header(0, 1, 96) + track(bytes({0x60, 0xFF, 0x2F, 0x00})), 0.5},
    {"NothingButTheEnd", song({}), 0.0},
    {"ANoteBeforeTheEnd", song(kNote), 0.5},
    {"TheTempoChangesMidway",
     header(0, 1) + track(tempo(0, 1000000) + bytes({0x83, 0x60}) + tempo(0, 250000).mid(1) + kEndAfter480), 1.25},
    {"TwoTemposAtOneTickTheLastCounts", header(0, 1) + track(tempo(0, 1000000) + tempo(0, 250000) + kEndAfter480), 0.25},
    {"ATempoInTheFirstTrackRulesTheOthers",
     header(1, 2) + track(tempo(0, 1000000) + kEnd) + track(kEndAfter960), 2.0},
    {"ATempoInALaterTrackRulesTheFirst",
     header(1, 2) + track(kEndAfter960) + track(bytes({0x83, 0x60}) + tempo(0, 1000000).mid(1) + kEnd), 1.5},
    {"TheLongestTrackEndsTheSong", header(1, 3) + track(kEndAfter480) + track(kEndAfter960 ) + track(kEnd), 1.0},
    {"AFourByteDeltaTime", song(bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x45, 0x64})), 268435455.0 / 480 * 0.5},
    {"ARiffMidiFile", rmid(header(0, 1) + track(kEndAfter960)), 1.0},
};

class MidiFileLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(MidiFileLength, IsTheTicksThroughTheTempoMap)
{
    const LengthCase &c = GetParam();
    const MidiFileVerdict verdict = check(c.file);
    // Stops here on a refusal, whose length is zero and would only add a second, misleading
    // failure.
    ASSERT_TRUE(verdict.ok) << verdict.reason;
    EXPECT_NEAR(verdict.seconds, c.seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Files, MidiFileLength, ::testing::ValuesIn(kLengths),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MidiFileLengthOfARefusal, IsNone)
{
    // The track ends in a delta time with no event after it. The tempo and the 960 ticks before
    // the fault are readable, yet no partial length may come out of them.
    const MidiFileVerdict verdict = check(header(0, 1) + track(tempo(0, 1000000) + k960));
    ASSERT_FALSE(verdict.ok);
    EXPECT_EQ(verdict.seconds, 0.0);
}

TEST(MidiFileCheckSizes, TheTwentySixByteFileIsRefused)
{
    // The sizes are 14 for the header, 8 for the tag and length, and 4 for the events. Offset 22
    // plus 0xFFFFFFFF would wrap to 21 in 32-bit arithmetic and seem to fit, which makes this
    // length a telling one.
    const QByteArray file = header(0, 1) + "MTrk" + be32(0xFFFFFFFF) + bytes({0x00, 0x90, 0x45, 0x64});
    ASSERT_EQ(file.size(), 26);
    EXPECT_FALSE(check(file).ok);
}

TEST(MidiFileCheckSizes, EveryCutOfAGoodFileIsRefused)
{
    // A file cut anywhere short of its end leaves a length that claims more than there is.
    const QByteArray whole = header(1, 2) + track(bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) + kEnd)
                             + track(kNote + bytes({0x00, 0xF0, 0x02, 0x01, 0xF7}) + kEnd);
    // Without this the loop would prove nothing, since cuts of a file that is already bad are
    // refused anyway.
    ASSERT_TRUE(check(whole).ok);
    // A cut to 33 bytes falls exactly between the tracks: the first is complete, and only the two
    // tracks declared in the header show that something is gone.
    for (int size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(check(whole.left(size)).ok) << "cut to " << size << " bytes";
}

TEST(MidiFileCheckLooks, KnowsAMidiFileByItsFirstBytes)
{
    const auto looks = [](const QByteArray &head) {
        return LooksLikeMidiFile({reinterpret_cast<const unsigned char *>(head.constData()), std::size_t(head.size())});
    };
    EXPECT_TRUE(looks(song(kNote)));
    // Twelve bytes reach just past the form type "RMID", so a RIFF file must be known without its
    // data chunk.
    EXPECT_TRUE(looks(rmid(song(kNote)).left(12)));
    EXPECT_TRUE(looks("MThd"));
    EXPECT_FALSE(looks("MTh"));
    // The same wrapper with another form type: "RIFF" alone must not count as MIDI.
    EXPECT_FALSE(looks("RIFF" + le32(100) + "WAVE"));
    EXPECT_FALSE(looks("ID3\x03"));
    EXPECT_FALSE(looks({}));
}

TEST(MidiFileCheckMadeFiles, TheFixtureMidiFilePasses)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("note.mid");
    // An assertion, because a file that was not made would otherwise show up as a refusal by the
    // check.
    ASSERT_TRUE(fixtures::makeMidi(path, 2.0));
    const MidiFileVerdict verdict = check(fixtures::readAll(path));
    EXPECT_TRUE(verdict.ok) << verdict.reason;
}

TEST(MidiFileCheckMadeFiles, AFileMadeByCsvmidiPasses)
{
    // csvmidi (midicsv) writes two tracks with running status, meta events and a system exclusive
    // message: a writer nobody here wrote.
    QTemporaryDir dir;
    const QString csv = dir.filePath("song.csv"), midi = dir.filePath("song.mid");
    ASSERT_TRUE(fixtures::writeAll(csv, "0, 0, Header, 1, 2, 480\n"
                                        "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Title_t, \"Test\"\n"
                                        "1, 0, Time_signature, 4, 2, 24, 8\n1, 0, End_track\n"
                                        "2, 0, Start_track\n2, 0, Program_c, 0, 0\n2, 0, Note_on_c, 0, 60, 90\n"
                                        "2, 480, Note_on_c, 0, 64, 90\n2, 960, Note_off_c, 0, 60, 0\n"
                                        "2, 960, Note_off_c, 0, 64, 0\n2, 960, Control_c, 0, 7, 100\n"
                                        "2, 960, Pitch_bend_c, 0, 8192\n"
                                        "2, 960, System_exclusive, 5, 126, 127, 9, 1, 247\n"
                                        "2, 1000, End_track\n0, 0, End_of_file\n"));
    // Needs the csvmidi program on the machine; the test fails here if it cannot be run.
    ASSERT_TRUE(fixtures::run("csvmidi", {csv, midi}));
    const QByteArray file = fixtures::readAll(midi);
    ASSERT_TRUE(file.startsWith("MThd"));
    const MidiFileVerdict verdict = check(file);
    EXPECT_TRUE(verdict.ok) << verdict.reason;
    // The length follows the second track's end at tick 1000, not its last message at 960: 1000 /
    // 480 * 0.5 is about 1.0417 s.
    EXPECT_NEAR(verdict.seconds, 1000.0 / 480 * 0.5, 1e-9) << "1000 ticks at 120 beats a minute";
    // And the same file with its last track's length raised by one is refused.
    QByteArray broken = file;
    // The last track ends the file, so there is nothing after it for a longer length to take in.
    const int last = int(broken.lastIndexOf("MTrk"));
    ASSERT_GT(last, 0);
    // The tag takes offsets 0 to 3 and the big-endian length 4 to 7, so offset 7 is its lowest
    // byte. This track is far shorter than 255 bytes, and adding one needs no carry.
    broken[last + 7] = char(broken[last + 7] + 1);
    EXPECT_FALSE(check(broken).ok);
}

} // namespace
