// The player on a real sound server, as a listener hears it: the real window on the GStreamer
// engine with the desktop's own output (autoaudiosink, which finds PulseAudio), playing into a
// private server's null sink whose monitor parec records. The server is Debian's pulseaudio, or,
// with QUENLO_TEST_SOUND_SERVER=pipewire in the environment (ctest runs the song changes so, as a
// test of its own), PipeWire with its PulseAudio service. On PulseAudio the recorder asks for no latency of its own, as a
// desktop's does, so the server keeps the timing it would keep for the player alone.
// What is checked is in the recording, on the server's own sample clock (no wall-clock bound
// decides anything), and in the server's list of playback streams.
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playlist/PlaylistModel.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/shell/window/frmMain.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SoundServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

using gsttest::waitUntil;
using sound::MonitorRecording;

namespace {

constexpr int kLongWaitMs = 30000;
constexpr int kRate = MonitorRecording::kRate;
constexpr double kLowHz = 440;
constexpr double kHighHz = 660;
constexpr double kE5Hz = 659.26;
constexpr int kFlute = 73;

sound::PulseServer *server = nullptr;

sound::PulseServer::Kind serverKind()
{
    return qgetenv("QUENLO_TEST_SOUND_SERVER") == "pipewire" ? sound::PulseServer::Kind::PipeWire
                                                             : sound::PulseServer::Kind::PulseAudio;
}
// QUENLO_TEST_SOUND_SINK=pipe: PulseAudio's pipe sink, its rendered output recorded (what a card
// would play), instead of the null sink's monitor.
sound::PulseServer::Sink serverSink()
{
    return qgetenv("QUENLO_TEST_SOUND_SINK") == "pipe" ? sound::PulseServer::Sink::Pipe : sound::PulseServer::Sink::Null;
}
constexpr double kLowMarkHz = 880;
constexpr double kHighMarkHz = 1320;
constexpr double kMarkSeconds = 0.2;
QTemporaryDir *songs = nullptr;

QString song(const char *name)
{
    return songs->filePath(QString::fromLatin1(name));
}

class SoundServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        songs = new QTemporaryDir;
        server = new sound::PulseServer(serverKind(), serverSink());
        if (!server->ok())
            return; // each test says why
        // Before the first sink of this process connects.
        server->useInThisProcess();
        ASSERT_TRUE(fixtures::makeToneWav(song("low.wav"), 20.0, kLowHz));
        ASSERT_TRUE(fixtures::makeMp3(song("high.mp3"), 20.0, kHighHz));
        // Gapless: two short wave songs, one right after the other.
        ASSERT_TRUE(fixtures::makeToneWav(song("first.wav"), 1.5, kLowHz));
        ASSERT_TRUE(fixtures::makeToneWav(song("second.wav"), 1.5, kHighHz));
        // Seeking: 5 s of the low tone, then 5 s of the high one.
        ASSERT_TRUE(fixtures::makeToneWav(song("a.wav"), 5.0, kLowHz));
        ASSERT_TRUE(fixtures::makeToneWav(song("b.wav"), 5.0, kHighHz));
        ASSERT_TRUE(fixtures::run("sox", {song("a.wav"), song("b.wav"), song("twotone.wav")}));
        // Songs that open with a marker of their own tone, to hear how much of their start sounds.
        for (const auto &[name, mark, tone] : {std::tuple{"mark-low", kLowMarkHz, kLowHz}, std::tuple{"mark-high", kHighMarkHz, kHighHz}}) {
            const QString markWav = songs->filePath(QStringLiteral("%1-m.wav").arg(QLatin1String(name)));
            const QString toneWav = songs->filePath(QStringLiteral("%1-t.wav").arg(QLatin1String(name)));
            ASSERT_TRUE(fixtures::makeToneWav(markWav, kMarkSeconds, mark));
            ASSERT_TRUE(fixtures::makeToneWav(toneWav, 20.0, tone));
            ASSERT_TRUE(fixtures::run("sox", {markWav, toneWav, songs->filePath(QStringLiteral("%1.wav").arg(QLatin1String(name)))}));
        }
        // MIDI: a flute's A4 and E5, one per file (a held level, well above the tone finder's floor).
        ASSERT_TRUE(fixtures::makeMidi(song("low.mid"), 20.0, 69, kFlute));
        ASSERT_TRUE(fixtures::makeMidi(song("high.mid"), 20.0, 76, kFlute));
    }
    static void TearDownTestSuite()
    {
        delete songs;
        delete server;
        songs = nullptr;
        server = nullptr;
    }

    void SetUp() override
    {
        if (!server->ok() && serverKind() == sound::PulseServer::Kind::PipeWire
            && !sound::PulseServer::installed(sound::PulseServer::Kind::PipeWire))
            GTEST_SKIP() << "PipeWire is not installed here (pipewire, wireplumber, pipewire-pulse; see scripts/setup)";
        ASSERT_TRUE(server->ok()) << server->problem().toStdString();
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        ASSERT_GT(fixtures::copyDefaultSkin(dir.path() + QStringLiteral("/app/images/")), 0);
        ASSERT_TRUE(recording.ok() && recording.waitStarted());
        ASSERT_TRUE(streams.ok());
    }

    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }

    void start(const QStringList &playlist)
    {
        QByteArray lines;
        for (const QString &path : playlist)
            lines += path.toUtf8() + "\r\n";
        ASSERT_TRUE(fixtures::writeAll(dir.path() + QStringLiteral("/app/playlist.mpl"), lines));
        window = std::make_unique<frmMain>(PlayerServices{
            engine, dir.path() + QStringLiteral("/store"), [this](const QString &text) { messages << text; },
            [this](const QString &, const QString &) { return dir.path() + QStringLiteral("/app"); }});
        const common::Outcome<> started = window->controller().Form_Load();
        ASSERT_TRUE(started) << started.message().toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }, kLongWaitMs));
        ASSERT_TRUE(engine.MediaOutputProblem().isEmpty()) << engine.MediaOutputProblem().toStdString();
    }

    template <class T = QWidget>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(const char *button) { QTest::mouseClick(child(button), Qt::LeftButton); }
    void doubleClickRow(int n)
    {
        auto *view = child<PlaylistView>("lstPlayList1");
        const QPoint at = view->visualRect(view->model()->index(n - 1, PlaylistModel::TitleColumn)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // Waits until the recording holds hz (stronger than other) at or after sample `from`; where.
    std::size_t heard(double hz, double other, std::size_t from)
    {
        std::size_t at = SIZE_MAX;
        waitUntil(
            [&] {
                at = MonitorRecording::toneStart(recording.samples(), hz, {other}, from);
                // A little of it, so that the start found is not a window's edge.
                return at != SIZE_MAX && recording.size() > at + kRate / 5;
            },
            kLongWaitMs);
        return at;
    }

    // The server's streams while the first song plays (GStreamer's sink opens and closes a stream
    // of its own to try the format before that, so earlier ones do not count).
    std::size_t streamsWhilePlaying()
    {
        const std::vector<int> counts = streams.counts();
        EXPECT_FALSE(counts.empty());
        EXPECT_GE(counts.empty() ? 0 : counts.back(), 1);
        return counts.size();
    }
    // From event `from` on, the server never was without a stream of the player's.
    void expectAStreamThroughout(std::size_t from)
    {
        const std::vector<int> counts = streams.counts();
        for (std::size_t i = from; i < counts.size(); ++i)
            EXPECT_GE(counts[i], 1) << "event " << i << ": the server was left with no playback stream";
    }

    QTemporaryDir dir;
    QStringList messages;
    // The recorder and the watch outlive the engine, the engine the window.
    // pipewire-pulse hands a recorder that asks for no latency its sound in fragments of two
    // seconds: each wait for a sound would take that long, so there the recorder asks for 100 ms.
    MonitorRecording recording = serverSink() == sound::PulseServer::Sink::Pipe
        ? MonitorRecording{*server, MonitorRecording::Rendered{}}
        : MonitorRecording{*server, server->kind() == sound::PulseServer::Kind::PipeWire ? 100 : 0};
    sound::StreamWatch streams{*server};
    EngineProxy engine{[] { return std::make_unique<GstMediaEngine>(); }};
    std::unique_ptr<frmMain> window;
};

// Each command that changes the song, one after the other: the new song sounds, and the server
// keeps a stream of the player's all along (a server left without one relaxes its timing and
// starts the next song late: PulseAudio's null sink by up to two seconds).
TEST_F(SoundServer, CommandedSongChangesSoundTheNewSongOnAStreamKeptAtTheServer)
{
    start({song("low.wav"), song("high.mp3")});
    click("imgPlay");
    std::size_t mark = heard(kLowHz, kHighHz, 0);
    ASSERT_NE(mark, SIZE_MAX) << "the first song was never heard";
    const std::size_t from = streamsWhilePlaying();

    struct Command
    {
        const char *name;
        std::function<void()> act;
        double expect; // the tone of the song it plays
    };
    const std::vector<Command> commands{
        {"Next", [&] { click("imgNext"); }, kHighHz},
        {"Previous", [&] { click("imgPrev"); }, kLowHz},
        {"double click", [&] { doubleClickRow(2); }, kHighHz},
        {"Stop, then Play", [&] {
             click("imgStop");
             ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }, kLongWaitMs));
             doubleClickRow(1);
         }, kLowHz},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        const std::size_t before = recording.size();
        c.act();
        const double other = c.expect == kLowHz ? kHighHz : kLowHz;
        const std::size_t at = heard(c.expect, other, std::max(before, mark + 1));
        ASSERT_NE(at, SIZE_MAX) << "the new song was never heard";
        // Heard from its start: its tone runs on, the other one does not come back.
        const std::vector<std::int16_t> s = recording.samples();
        EXPECT_GT(MonitorRecording::toneLevel(s, c.expect, at + kRate / 20, kRate / 10), 0.1);
        EXPECT_LT(MonitorRecording::toneLevel(s, other, at + kRate / 20, kRate / 10), 0.02);
        mark = at;
    }
    // Each change opened a stream of its own, and the one before went only after it.
    EXPECT_GE(streams.counts().size(), from + 2 * commands.size());
    expectAStreamThroughout(from);
}

// From one MIDI song to another: each change opens a second synthesizer, with its soundfont,
// while the first one still holds its stream; the new one is heard every time, and the server is
// never left without a stream of the player's (else it would start the new song late).
TEST_F(SoundServer, MidiToMidiChangesSoundTheNewNoteOnAStreamKeptAtTheServer)
{
    start({song("low.mid"), song("high.mid")});
    click("imgPlay");
    std::size_t mark = heard(kLowHz, kE5Hz, 0);
    ASSERT_NE(mark, SIZE_MAX) << "the first MIDI song was never heard";
    const std::size_t from = streamsWhilePlaying();
    const struct
    {
        const char *button;
        double expect;
    } changes[]{{"imgNext", kE5Hz}, {"imgPrev", kLowHz}, {"imgNext", kE5Hz}, {"imgPrev", kLowHz}};
    for (const auto &c : changes) {
        SCOPED_TRACE(c.button);
        const std::size_t before = recording.size();
        click(c.button);
        const double other = c.expect == kLowHz ? kE5Hz : kLowHz;
        const std::size_t at = heard(c.expect, other, std::max(before, mark + 1));
        ASSERT_NE(at, SIZE_MAX) << "the new synthesizer was never heard";
        // The new note holds on, the old one does not come back.
        const std::vector<std::int16_t> s = recording.samples();
        EXPECT_GT(MonitorRecording::toneLevel(s, c.expect, at + kRate / 20, kRate / 10), 0.01);
        EXPECT_LT(MonitorRecording::toneLevel(s, other, at + kRate / 20, kRate / 10), 0.003);
        mark = at;
    }
    EXPECT_GE(streams.counts().size(), from + 2 * std::size(changes));
    expectAStreamThroughout(from);
}

// A song's start is heard whole, on a fresh start and after each commanded change: each song opens
// with a marker of a tone of its own, heard for as long as the file holds it. Heard where the sink
// renders: when the stream before goes, PulseAudio takes back what it mixed ahead and mixes it
// again without that stream; a card then plays the new song whole, but a null sink's monitor has
// already handed out part of that stretch and shows the new song's start cut by up to its
// recorder's block.
TEST_F(SoundServer, ASongChangeSoundsTheNewSongFromItsFirstSample)
{
    if (serverSink() != sound::PulseServer::Sink::Pipe)
        GTEST_SKIP() << "heard on the rendered output only (QUENLO_TEST_SOUND_SINK=pipe)";
    start({song("mark-low.wav"), song("mark-high.wav")});
    const struct
    {
        const char *button;
        double mark, tone, otherMark;
    } steps[]{{"imgPlay", kLowMarkHz, kLowHz, kHighMarkHz}, {"imgNext", kHighMarkHz, kHighHz, kLowMarkHz},
              {"imgPrev", kLowMarkHz, kLowHz, kHighMarkHz}, {"imgNext", kHighMarkHz, kHighHz, kLowMarkHz}};
    std::size_t mark = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.button);
        const std::size_t before = recording.size();
        click(step.button);
        const std::size_t markAt = heard(step.mark, step.otherMark, std::max(before, mark));
        ASSERT_NE(markAt, SIZE_MAX) << "the new song's marker was never heard";
        const std::size_t toneAt = heard(step.tone, step.mark, markAt);
        ASSERT_NE(toneAt, SIZE_MAX) << "the new song's tone was never heard";
        const double markHeard = double(toneAt - markAt) / kRate;
        // The tone finder places both edges to a few milliseconds.
        EXPECT_NEAR(markHeard, kMarkSeconds, 0.015);
        mark = toneAt;
    }
}

TEST_F(SoundServer, ASeekSoundsFromItsNewPlace)
{
    start({song("twotone.wav")});
    click("imgPlay");
    const std::size_t lowAt = heard(kLowHz, kHighHz, 0);
    ASSERT_NE(lowAt, SIZE_MAX);
    const std::size_t from = streamsWhilePlaying();
    window->controller().transport().SeekTo(7.0);
    const std::size_t highAt = heard(kHighHz, kLowHz, lowAt);
    ASSERT_NE(highAt, SIZE_MAX);
    // The low half was cut short: the seek, not the song's own course, brought the high half.
    EXPECT_LT(highAt - lowAt, std::size_t(4.5 * kRate));
    // And the song ends at its own end, 3 s of the high tone after the seek.
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }, kLongWaitMs));
    ASSERT_TRUE(waitUntil([&] { return recording.size() > highAt + 4 * kRate; }, kLongWaitMs));
    const std::vector<std::int16_t> s = recording.samples();
    EXPECT_GT(MonitorRecording::toneLevel(s, kHighHz, highAt + 2 * kRate, kRate / 10), 0.1);
    EXPECT_LT(MonitorRecording::toneLevel(s, kHighHz, highAt + 3 * kRate + kRate / 5, kRate / 10), 0.01);
    expectAStreamThroughout(from);
}

TEST_F(SoundServer, SongsFollowWithoutAGapAtTheServer)
{
    start({song("first.wav"), song("second.wav")});
    click("imgPlay");
    const std::size_t firstAt = heard(kLowHz, kHighHz, 0);
    ASSERT_NE(firstAt, SIZE_MAX);
    const std::size_t secondAt = heard(kHighHz, kLowHz, firstAt);
    ASSERT_NE(secondAt, SIZE_MAX);
    // The first song is heard whole (to a window of the search), and the join holds no silence
    // longer than a sine's own crossing of zero.
    EXPECT_NEAR(double(secondAt - firstAt) / kRate, 1.5, 0.012);
    const std::vector<std::int16_t> s = recording.samples();
    EXPECT_LE(MonitorRecording::longestQuiet(s, firstAt, secondAt + kRate), 4u);
}

} // namespace
