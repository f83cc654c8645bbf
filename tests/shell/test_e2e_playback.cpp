// The player as a user meets it: the real main window on the GStreamer engine (on its own thread
// behind its proxy, as the program runs it), playing real short
// files in real time into a capturing sink, steered by clicks, drags and keys, with the status timer
// moving on from song to song. What is checked is what the engine was asked to play, in which order,
// and what came out of it.
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playlist/widgets/JumpDialog.h"
#include "player/playlist/PlaylistModel.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/shell/window/frmMain.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Watchdog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using gsttest::waitUntil;

namespace {

// Generous: the tests share the machine with others, sanitizers included.
constexpr int kLongWaitMs = 20000;

// Tone songs last 2.2 s, and each one is heard whole before the player moves on.
constexpr double kToneSeconds = 2.2;
constexpr double kMp3Hz = 660;
constexpr double kWavHz = 1000;
// The seek song: its first half one tone, its second half another, so the sound tells where the
// engine is playing.
constexpr double kTwoToneHalf = 3.0;
constexpr double kLowHz = 500;
constexpr double kHighHz = 1500;
// The level of sox's half-scale sine: an RMS of 0.354, -9 dB.
const double kFullLevelDb = 20 * std::log10(0.5 / std::sqrt(2.0));

// A pure tone's frequency over [from, to) seconds of channel 0, from the time between its first and
// last rising zero crossing (interpolated between samples); 0 when there are fewer than two.
double toneFrequency(const AudioCapture &capture, double from, double to)
{
    const std::vector<float> s = capture.channel(0);
    const double rate = capture.sampleRate();
    const auto begin = std::size_t(std::max(0.0, from * rate)) + 1;
    const auto end = std::min(s.size(), std::size_t(std::max(0.0, to * rate)));
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first)
        return 0;
    return (crossings - 1) * rate / (last - first);
}

class EndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        songs = new QTemporaryDir;
        ASSERT_TRUE(songs->isValid());
        ASSERT_TRUE(fixtures::makeMp3(song("one.mp3"), kToneSeconds, kMp3Hz));
        ASSERT_TRUE(fixtures::makeToneWav(song("two.wav"), kToneSeconds, kWavHz));
        ASSERT_TRUE(fixtures::makeMidi(song("three.mid"), 2.0));
        ASSERT_TRUE(fixtures::makeToneWav(song("low.wav"), kTwoToneHalf, kLowHz));
        ASSERT_TRUE(fixtures::makeToneWav(song("high.wav"), kTwoToneHalf, kHighHz));
        ASSERT_TRUE(fixtures::run("sox", {song("low.wav"), song("high.wav"), song("twotone.wav")}));
    }
    static void TearDownTestSuite()
    {
        delete songs;
        songs = nullptr;
    }
    static QString song(const char *name) { return songs->filePath(QString::fromLatin1(name)); }
    static QStringList threeSongs() { return {song("one.mp3"), song("two.wav"), song("three.mid")}; }

    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        app = dir.path() + QStringLiteral("/app/");
        images = app + QStringLiteral("images/");
        ASSERT_GE(fixtures::copyDefaultSkin(images), 22);

        QObject::connect(&engine, &MediaEngine::MediaStateChanged, &receiver, [this](int, int state) {
            log.push_back({engine.MediaFile(), state, capture.seconds()});
        });
        // A song that follows without a gap starts playing with no change of state.
        QObject::connect(&engine, &MediaEngine::MediaNextStarted, &receiver, [this](std::uint64_t) {
            log.push_back({engine.MediaFile(), MediaEngine::Playing, capture.seconds()});
        });
    }

    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }

    // The window as main() makes it, with the songs in the start-up playlist, shown.
    void start(const QStringList &playlist)
    {
        QByteArray lines;
        for (const QString &path : playlist)
            lines += path.toUtf8() + "\r\n";
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), lines));
        window = std::make_unique<frmMain>(PlayerServices{
            engine, dir.path() + QStringLiteral("/store"),
            [this](const QString &text) { messages << text; },
            [this](const QString &, const QString &) { return dir.path() + QStringLiteral("/app"); }});
        const common::Outcome<> started = window->controller().Form_Load();
        ASSERT_TRUE(started) << started.message().toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->controller().playlist().model().Count(), playlist.size());
        ASSERT_TRUE(answered());  // start-up's open of song 1
    }

    // The engine has carried out, and answered, everything the window asked of it so far.
    bool answered() { return waitUntil([&] { return engine.isSettled(); }, kLongWaitMs); }

    template <class T = QWidget>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    void click(const char *button) { QTest::mouseClick(child(button), Qt::LeftButton); }

    // Whether the skin button shows the picture of that skin file.
    bool shows(const char *button, const char *file) const
    {
        const QImage expected(images + QString::fromLatin1(file));
        const QImage shown = child<QLabel>(button)->pixmap().toImage();
        return !expected.isNull()
            && shown.convertToFormat(QImage::Format_ARGB32) == expected.convertToFormat(QImage::Format_ARGB32);
    }

    // What the user sees of the playlist: a click and then the double click on a row.
    void doubleClickRow(int n)
    {
        auto *view = child<PlaylistView>("lstPlayList1");
        const QPoint at = view->visualRect(view->model()->index(n - 1, PlaylistModel::TitleColumn)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    struct Change
    {
        QString file;
        int state;
        double at; // seconds of sound captured when it happened
    };

    // The songs that started playing, in order, with where their sound begins in the capture.
    std::vector<Change> starts() const
    {
        std::vector<Change> playing;
        std::copy_if(log.begin(), log.end(), std::back_inserter(playing),
                     [](const Change &c) { return c.state == MediaEngine::Playing; });
        return playing;
    }
    std::size_t startCount() const { return starts().size(); }

    // Waits until the given length of sound has been captured past mark.
    bool soundAfter(double mark, double seconds) const
    {
        return capture.waitForSeconds(mark + seconds, kLongWaitMs);
    }

    static QString nameOf(const QString &path) { return QFileInfo(path).fileName(); }
    std::vector<QString> startedFiles() const
    {
        std::vector<QString> names;
        for (const Change &c : starts())
            names.push_back(nameOf(c.file));
        return names;
    }

    static QTemporaryDir *songs;
    QTemporaryDir dir;
    QString app;
    QString images;
    QStringList messages;
    std::vector<Change> log;

    // The capture outlives the engine, the engine the window.
    AudioCapture capture;
    EngineProxy engine{[this] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); }};
    QObject receiver;
    std::unique_ptr<frmMain> window;
};

QTemporaryDir *EndToEnd::songs = nullptr;

TEST_F(EndToEnd, PlaylistPlaysThroughByItselfInOrderThenRestsOnTheFirstSong)
{
    start(threeSongs());
    ASSERT_EQ(engine.MediaFile(), song("one.mp3")); // opened at start-up, not played
    ASSERT_EQ(engine.MediaState(), MediaEngine::Stopped);
    click("imgPlay");

    // After the last song the first is opened again and nothing plays.
    ASSERT_TRUE(waitUntil(
        [&] {
            return startCount() == 3 && engine.MediaFile() == song("one.mp3")
                && engine.MediaState() == MediaEngine::Stopped;
        },
        kLongWaitMs))
        << startCount() << " songs started";
    const double endedAt = capture.seconds();

    EXPECT_EQ(startedFiles(), (std::vector<QString>{"one.mp3", "two.wav", "three.mid"}));
    EXPECT_EQ(window->controller().playOrder().Current(), 1);
    EXPECT_TRUE(window->controller().state().bStoppedByUser);
    const PlaylistModel &model = window->controller().playlist().model();
    EXPECT_EQ(child<QLabel>("Label1")->text(),
              QStringLiteral("Current Song: ") + model.Title(1) + QStringLiteral(" by ") + model.Artist(1));
    EXPECT_EQ(child<PlaylistView>("lstPlayList1")->SelectedSong(), 1);
    EXPECT_EQ((std::vector<bool>{model.IsBold(1), model.IsBold(2), model.IsBold(3)}),
              (std::vector<bool>{true, false, false}));

    // What came out: each song's own sound, for its whole length.
    const std::vector<Change> s = starts();
    ASSERT_EQ(s.size(), 3u);
    const double lengths[] = {s[1].at - s[0].at, s[2].at - s[1].at, endedAt - s[2].at};
    // (Where a song starts in the capture is read when the start is reported, a little late.)
    for (const double length : {lengths[0], lengths[1]})
        EXPECT_NEAR(length, kToneSeconds, 0.1);
    EXPECT_GT(lengths[2], 1.8);
    EXPECT_LT(lengths[2], kToneSeconds + 1.0);
    EXPECT_NEAR(toneFrequency(capture, s[0].at + 0.2, s[1].at - 0.2), kMp3Hz, 3);
    EXPECT_NEAR(toneFrequency(capture, s[1].at + 0.2, s[2].at - 0.2), kWavHz, 3);
    // The MIDI note is a piano's, not a tone: well above silence is enough.
    EXPECT_GT(capture.rmsDb(0, s[2].at + 0.1, s[2].at + 0.9), -50.0);
    EXPECT_GT(capture.rmsDb(1, s[2].at + 0.1, s[2].at + 0.9), -50.0);

    // It stays there over several ticks: no song starts and no sound comes.
    QTest::qWait(1600);
    EXPECT_EQ(startCount(), 3u);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_LT(capture.seconds() - endedAt, 0.1);
}

TEST_F(EndToEnd, WithRepeatTheLastSongIsFollowedByTheFirst)
{
    start(threeSongs());
    auto *repeat = child<QCheckBox>("cbRepeat");
    repeat->click();
    ASSERT_TRUE(repeat->isChecked());
    doubleClickRow(2);

    ASSERT_TRUE(waitUntil([&] { return startCount() == 3; }, kLongWaitMs)) << startCount() << " songs started";
    EXPECT_EQ(startedFiles(), (std::vector<QString>{"two.wav", "three.mid", "one.mp3"}));
    const double wrappedAt = starts().back().at;
    ASSERT_TRUE(soundAfter(wrappedAt, 0.8));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    EXPECT_EQ(window->controller().playOrder().Current(), 1);
    EXPECT_FALSE(window->controller().state().bStoppedByUser);
    EXPECT_NEAR(toneFrequency(capture, wrappedAt + 0.2, wrappedAt + 0.8), kMp3Hz, 3);
}

TEST_F(EndToEnd, StopStaysStoppedOverManyTicks)
{
    start(threeSongs());
    click("imgPlay");
    ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    ASSERT_TRUE(soundAfter(starts()[0].at, 0.6));
    EXPECT_TRUE(shows("imgPlay", "PlayActive.bmp"));
    EXPECT_TRUE(shows("imgStop", "Stop.bmp"));
    click("imgStop");
    ASSERT_TRUE(answered());
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_NEAR(engine.MediaPosition(), 0.0, 0.05);
    const double stoppedAt = capture.seconds();

    // Longer than the song itself: a player that took the stop for the song's end would be on
    // the next one by now.
    QTest::qWait(3000);
    EXPECT_EQ(startCount(), 1u);
    EXPECT_EQ(engine.MediaFile(), song("one.mp3"));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_EQ(window->controller().playOrder().Current(), 1);
    EXPECT_LT(capture.seconds() - stoppedAt, 0.1);
    EXPECT_EQ(child<QLabel>("Label2")->text(), QStringLiteral("Stopped                 0:00/0:00"));
    EXPECT_TRUE(shows("imgPlay", "Play.bmp"));
    EXPECT_TRUE(shows("imgStop", "StopActive.bmp"));
}

TEST_F(EndToEnd, ASongThatCannotBeOpenedIsPassedOver)
{
    QByteArray garbage(64 * 1024, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);
    const QString broken = dir.filePath(QStringLiteral("broken.wav"));
    ASSERT_TRUE(fixtures::writeAll(broken, garbage));
    start({broken, dir.filePath(QStringLiteral("missing.mp3")), song("two.wav")});
    click("imgPlay");
    ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    EXPECT_EQ(startedFiles(), std::vector<QString>{"two.wav"});
    EXPECT_EQ(window->controller().playOrder().Current(), 3);
    ASSERT_TRUE(soundAfter(starts()[0].at, 0.5));
    EXPECT_NEAR(toneFrequency(capture, starts()[0].at + 0.1, starts()[0].at + 0.5), kWavHz, 3);

    // The two that were passed over say why, in the engine's words, on their rows; the song that
    // played is a plain row.
    auto *view = child<PlaylistView>("lstPlayList1");
    const auto tip = [&](int n) {
        return view->model()->index(n - 1, PlaylistModel::TitleColumn).data(Qt::ToolTipRole).toString();
    };
    const auto dimmed = [&](int n) {
        return view->model()->index(n - 1, PlaylistModel::TitleColumn).data(PlaylistModel::UnplayableRole).toBool();
    };
    EXPECT_FALSE(tip(1).isEmpty());
    EXPECT_NE(tip(1), tip(2));
    EXPECT_EQ(tip(2), QStringLiteral("The file does not exist."));
    EXPECT_TRUE(tip(3).isEmpty());
    EXPECT_EQ((std::vector<bool>{dimmed(1), dimmed(2), dimmed(3)}), (std::vector<bool>{true, true, false}));

    // Once the missing song is there and opens, its row is plain again.
    ASSERT_TRUE(QFile::copy(song("one.mp3"), dir.filePath(QStringLiteral("missing.mp3"))));
    doubleClickRow(2);
    ASSERT_TRUE(waitUntil([&] { return startCount() == 2; }, kLongWaitMs));
    EXPECT_TRUE(tip(2).isEmpty());
    EXPECT_FALSE(dimmed(2));
    EXPECT_TRUE(dimmed(1));
}

TEST_F(EndToEnd, AMalformedMidiFileAsTheFirstSongNeitherHangsNorStopsThePlayer)
{
    // A valid header and one track whose length field is 0xFFFFFFFF: GStreamer's MIDI parser spins
    // on it for ever, and taking its pipeline down would wait for that thread.
    const QString endless = dir.filePath(QStringLiteral("endless.mid"));
    ASSERT_TRUE(fixtures::writeAll(endless, QByteArray("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\xFF\xFF\xFF\xFF\0\x90\x45\x64", 26)));
    {
        using namespace std::chrono_literals;
        fixtures::Watchdog watchdog(120s, "starting with a malformed MIDI file as the first song");
        start({endless, song("two.wav")});
        EXPECT_EQ(engine.MediaState(), MediaEngine::NoFile);
        // The window's thread goes on serving its events.
        bool ticked = false;
        QTimer::singleShot(50, &receiver, [&] { ticked = true; });
        EXPECT_TRUE(waitUntil([&] { return ticked; }, kLongWaitMs));
        click("imgPlay");
        ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    }
    EXPECT_EQ(startedFiles(), std::vector<QString>{"two.wav"});
    EXPECT_EQ(window->controller().playOrder().Current(), 2);
    ASSERT_TRUE(soundAfter(starts()[0].at, 0.5));
    EXPECT_NEAR(toneFrequency(capture, starts()[0].at + 0.1, starts()[0].at + 0.5), kWavHz, 3);
}

// Drags on the seek bar's knob with the mouse, as a user does it: on the knob's label, which takes
// the mouse, at positions given in the bar's own pixels.
class SeekDrag
{
public:
    explicit SeekDrag(QWidget *bar)
        : bar_(bar), knob_(bar->findChild<QWidget *>(QStringLiteral("Slider"))),
          label_(bar->findChild<QLabel *>(QStringLiteral("lblPercent")))
    {
    }
    bool found() const { return knob_ && label_; }

    // Grabs the knob 4 px into it and drags it until its left edge is at the given share of the
    // track (below 0 or above 1: past that end).
    void dragTo(double share)
    {
        const int grab = knob_->x() + 4;
        const double track = bar_->width() - knob_->width();
        const int target = int(std::lround(share * track)) + 4;
        QTest::mousePress(label_, Qt::LeftButton, {}, onLabel(grab));
        QTest::mouseMove(label_, onLabel((grab + target) / 2));
        QTest::mouseMove(label_, onLabel(target));
        QTest::mouseRelease(label_, Qt::LeftButton, {}, onLabel(target));
    }
    // The knob's left edge as a share of the track.
    double knobShare() const { return double(knob_->x()) / double(bar_->width() - knob_->width()); }

private:
    // The label moves with the knob, so the point within it is worked out anew for every event.
    QPoint onLabel(int barX) const { return {barX - knob_->x() - label_->x(), knob_->height() / 2}; }

    QWidget *bar_;
    QWidget *knob_;
    QLabel *label_;
};

TEST_F(EndToEnd, DraggingTheSeekKnobMovesWhereTheSongPlays)
{
    start({song("twotone.wav")});
    SeekDrag seek(child("KelSlider1"));
    ASSERT_TRUE(seek.found());
    click("imgPlay");
    ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    const double start = starts()[0].at;
    ASSERT_TRUE(soundAfter(start, 0.6));
    ASSERT_LT(engine.MediaPosition(), 2.0);

    seek.dragTo(0.75);
    ASSERT_TRUE(answered());
    const double duration = engine.MediaDuration();
    EXPECT_NEAR(engine.MediaPosition(), 0.75 * duration, 0.1 * duration);
    const double forwardAt = capture.seconds();
    ASSERT_TRUE(soundAfter(forwardAt, 0.6));
    // The status timer moves the knob on from where it was dropped, not back to the start.
    ASSERT_TRUE(waitUntil([&] { return std::abs(seek.knobShare() - engine.MediaPosition() / duration) < 0.05; },
                          kLongWaitMs));
    EXPECT_GT(seek.knobShare(), 0.7);

    // Back to the left end: the song starts over.
    seek.dragTo(-0.5);
    ASSERT_TRUE(answered());
    EXPECT_NEAR(engine.MediaPosition(), 0.0, 0.1);
    const double backAt = capture.seconds();
    ASSERT_TRUE(soundAfter(backAt, 0.6));

    EXPECT_EQ(startCount(), 1u); // seeking never restarts or pauses the song
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    EXPECT_NEAR(toneFrequency(capture, start + 0.1, forwardAt - 0.05), kLowHz, 3);
    EXPECT_NEAR(toneFrequency(capture, forwardAt + 0.1, forwardAt + 0.6), kHighHz, 3);
    EXPECT_NEAR(toneFrequency(capture, backAt + 0.1, backAt + 0.6), kLowHz, 3);
}

TEST_F(EndToEnd, DraggingTheKnobToTheRightEndEndsTheSong)
{
    start({song("twotone.wav"), song("two.wav")});
    SeekDrag seek(child("KelSlider1"));
    ASSERT_TRUE(seek.found());
    click("imgPlay");
    ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    ASSERT_TRUE(soundAfter(starts()[0].at, 0.3));

    seek.dragTo(1.5);
    ASSERT_TRUE(answered());
    // At the end; or already on into the next song, which follows without a gap.
    if (engine.MediaFile() == song("twotone.wav")) {
        EXPECT_NEAR(engine.MediaPosition(), engine.MediaDuration(), 0.05);
    }
    ASSERT_TRUE(waitUntil([&] { return startCount() == 2; }, kLongWaitMs));
    EXPECT_EQ(startedFiles(), (std::vector<QString>{"twotone.wav", "two.wav"}));
    const double nextAt = starts()[1].at;
    // The first song's sound ends where the knob was dropped, well before its second half was heard.
    EXPECT_LT(nextAt - starts()[0].at, 2.0);
    ASSERT_TRUE(soundAfter(nextAt, 0.6));
    EXPECT_NEAR(toneFrequency(capture, nextAt + 0.1, nextAt + 0.6), kWavHz, 3);
}

TEST_F(EndToEnd, OnlyTheUsersMoveOfTheVolumeSliderChangesTheLevel)
{
    // The settings file puts the slider half way down; the engine plays on at full level.
    QByteArray settings = fixtures::readAll(images + QStringLiteral("skin.ini"));
    ASSERT_TRUE(settings.contains("\r\n0 //Volume\r\n"));
    settings.replace("\r\n0 //Volume\r\n", "\r\n-1500 //Volume\r\n");
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"), settings));

    start({song("twotone.wav")});
    auto *volume = child<QSlider>("Slider1");
    EXPECT_EQ(volume->value(), -1500);
    EXPECT_EQ(engine.MediaVolume(), 0);
    click("imgPlay");
    ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    const double start = starts()[0].at;
    ASSERT_TRUE(soundAfter(start, 0.6));

    // The program moves the slider, as loading the settings does: the engine is not told.
    volume->setValue(-600);
    const double programmaticAt = capture.seconds();
    ASSERT_TRUE(soundAfter(programmaticAt, 0.5));
    EXPECT_EQ(engine.MediaVolume(), 0);

    // The user takes it to its left end with the keyboard: 30 dB down.
    QTest::keyClick(volume, Qt::Key_Home);
    EXPECT_EQ(volume->value(), -3000);
    ASSERT_TRUE(answered());
    EXPECT_EQ(engine.MediaVolume(), -3000);
    const double userAt = capture.seconds();
    ASSERT_TRUE(soundAfter(userAt, 0.5));

    const double before = capture.rmsDb(0, start + 0.1, programmaticAt);
    EXPECT_NEAR(before, kFullLevelDb, 0.5);
    EXPECT_NEAR(capture.rmsDb(0, programmaticAt + 0.1, userAt), before, 0.5);
    EXPECT_NEAR(capture.rmsDb(0, userAt + 0.15, userAt + 0.5) - before, -30, 1.0);
    EXPECT_NEAR(capture.rmsDb(1, userAt + 0.15, userAt + 0.5) - before, -30, 1.0);
}

TEST_F(EndToEnd, TheUsersMoveOfTheBalanceSliderQuietensOneSide)
{
    start({song("twotone.wav")});
    auto *balance = child<QSlider>("Slider2");
    EXPECT_EQ(balance->value(), 0);
    click("imgPlay");
    ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    const double start = starts()[0].at;
    ASSERT_TRUE(soundAfter(start, 0.5));

    // To the right end: the left channel goes 30 dB down, the right one stays.
    QTest::keyClick(balance, Qt::Key_End);
    EXPECT_EQ(balance->value(), 3000);
    ASSERT_TRUE(answered());
    EXPECT_EQ(engine.MediaBalance(), 3000);
    const double movedAt = capture.seconds();
    ASSERT_TRUE(soundAfter(movedAt, 0.5));

    const double left = capture.rmsDb(0, start + 0.1, movedAt), right = capture.rmsDb(1, start + 0.1, movedAt);
    EXPECT_NEAR(left, kFullLevelDb, 0.5);
    EXPECT_NEAR(right, kFullLevelDb, 0.5);
    EXPECT_NEAR(capture.rmsDb(0, movedAt + 0.15, movedAt + 0.5) - left, -30, 1.0);
    EXPECT_NEAR(capture.rmsDb(1, movedAt + 0.15, movedAt + 0.5) - right, 0, 0.5);
}

// ---- a search over a full playlist while a song plays ----

// Rows 2..32,767 of a full playlist: ten artists and a few hundred numbered ones, titles of two to
// four common words, files in artist folders. Only the search reads them; none is played.
std::vector<PlaylistSong> libraryRows(int count)
{
    const char *const words[] = {"love", "night", "help", "day", "heart", "time", "around", "world", "light",
                                 "yesterday", "dream", "home", "fire", "rain", "blue", "road", "star", "summer"};
    const char *const names[] = {"The Beatles", "Sigur Rós", "Daft Punk", "Björk", "Beyoncé",
                                 "Radiohead", "Massive Attack", "Portishead", "Air", "Mötley Crüe"};
    std::mt19937 gen(11);
    std::vector<PlaylistSong> rows;
    for (int k = 0; k < count; ++k) {
        const int artist = k / 80;
        const QString name = artist < 10 ? QString::fromUtf8(names[artist]) : QStringLiteral("Artist %1").arg(artist);
        QString title;
        for (int w = 0, n = 2 + int(gen() % 3); w < n; ++w)
            title += (w ? QStringLiteral(" ") : QString()) + QString::fromLatin1(words[gen() % std::size(words)]);
        rows.push_back({QStringLiteral("/music/%1/%2 - %3.mp3").arg(name).arg(k % 80).arg(title), title, name});
    }
    return rows;
}

// How much sound has been captured against the wall clock, read every couple of milliseconds on a
// thread of its own (the window's thread is the one kept busy by the search).
class CaptureClock
{
public:
    explicit CaptureClock(const AudioCapture &capture)
        : thread_([this, &capture] {
              while (!stop_) {
                  const auto now = std::chrono::steady_clock::now();
                  readings_.push_back({std::chrono::duration<double>(now.time_since_epoch()).count(), capture.seconds()});
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~CaptureClock() { finish(); }

    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // The longest the sound fell behind the wall clock: the largest rise, from its lowest point so
    // far, of wall time less sound captured. A sink that plays in real time keeps this to about one
    // buffer; a stream held up for a while shows the whole hold-up.
    double longestHoldUp() const
    {
        double lowest = 0, worst = 0;
        for (const Reading &r : readings_) {
            const double behind = (r.wall - readings_.front().wall) - (r.sound - readings_.front().sound);
            lowest = std::min(lowest, behind);
            worst = std::max(worst, behind - lowest);
        }
        return worst;
    }
    double wallSeconds() const { return readings_.back().wall - readings_.front().wall; }
    double soundSeconds() const { return readings_.back().sound - readings_.front().sound; }
    double firstSound() const { return readings_.front().sound; }
    double lastSound() const { return readings_.back().sound; }

private:
    struct Reading
    {
        double wall;
        double sound;
    };
    std::vector<Reading> readings_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The longest run of near-silent samples of channel 0 over [from, to) seconds, in seconds.
double longestSilence(const AudioCapture &capture, double from, double to)
{
    const std::vector<float> s = capture.channel(0);
    const double rate = capture.sampleRate();
    const auto end = std::min(s.size(), std::size_t(to * rate));
    std::size_t run = 0, longest = 0;
    for (std::size_t i = std::size_t(from * rate); i < end; ++i) {
        run = std::abs(s[i]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / rate;
}

// Types `text` key by key as the keyboard sends it to the active window, letting the window paint
// the results after each key as it would between the user's keystrokes.
void typeKeys(const QString &text, QTreeView *results)
{
    for (const QChar c : text) {
        const Qt::Key key = c == u' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (c.unicode() - u'a'));
        QTest::sendKeyEvent(QTest::Click, QApplication::activeWindow()->windowHandle(), key, QString(c), Qt::NoModifier);
        results->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}

TEST_F(EndToEnd, TheSongPlaysOnWithoutAGapWhileJumpToSongSearchesAFullPlaylist)
{
    // Long enough that the song still plays when the search is over, sanitizers included.
    constexpr double kSongSeconds = 40;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    ASSERT_TRUE(fixtures::makeToneWav(path, kSongSeconds, kWavHz));
    start({path});
    PlaylistModel &model = window->controller().playlist().model();
    model.Append(libraryRows(PlaylistModel::kMaxSongs - 1));
    ASSERT_EQ(model.Count(), PlaylistModel::kMaxSongs);

    click("imgPlay");
    ASSERT_TRUE(waitUntil([&] { return startCount() == 1; }, kLongWaitMs));
    ASSERT_TRUE(soundAfter(starts()[0].at, 0.5));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
    const double positionBefore = engine.MediaPosition();
    const auto wallBefore = std::chrono::steady_clock::now();

    CaptureClock clock(capture);
    // J opens the dialog over the whole list; then three queries, key by key, each typed twice
    // (the second time over a box emptied by Backspace, so the whole list comes back in between).
    QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_J, QStringLiteral("j"), Qt::NoModifier);
    auto *dialog = window->findChild<JumpDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->txtJump; }));
    std::vector<int> found;
    for (const char *query : {"beatles yesterday", "sigur ros heart", "daft punk around world"}) {
        for (int round = 0; round < 2; ++round) {
            dialog->txtJump->selectAll();
            typeKeys(QString::fromLatin1(query), dialog->lstJump);
            found.push_back(dialog->lstJump->model()->rowCount());
            dialog->txtJump->selectAll();
            QTest::sendKeyEvent(QTest::Click, QApplication::activeWindow()->windowHandle(), Qt::Key_Backspace,
                                QString(), Qt::NoModifier);
            dialog->lstJump->viewport()->repaint();
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog->lstJump->model()->rowCount(), PlaylistModel::kMaxSongs) << query;
        }
    }
    QTest::sendKeyEvent(QTest::Click, QApplication::activeWindow()->windowHandle(), Qt::Key_Escape, QString(),
                        Qt::NoModifier);
    ASSERT_FALSE(dialog->isVisible());
    // A little more sound after the search, so a hold-up at its very end shows too.
    ASSERT_TRUE(soundAfter(capture.seconds(), 0.3));
    clock.finish();
    const double wallSpan = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();

    // The search found something and never everything: it ran over the rows.
    for (const int count : found) {
        EXPECT_GT(count, 0);
        EXPECT_LT(count, PlaylistModel::kMaxSongs);
    }
    EXPECT_EQ(startCount(), 1u) << "the song never started over";
    ASSERT_EQ(engine.MediaState(), MediaEngine::Playing);
    ASSERT_LT(engine.MediaPosition(), kSongSeconds - 1) << "the search outlasted the song; make it longer";
    // Generous bounds: a sound card's buffer holds about 200 ms; what the user hears as a gap is a
    // hold-up longer than that. The sink plays in real time, so the sound follows the wall clock.
    EXPECT_LT(clock.longestHoldUp(), 0.25) << "over " << clock.wallSeconds() << " s";
    EXPECT_NEAR(clock.soundSeconds(), clock.wallSeconds(), 0.25);
    EXPECT_NEAR(engine.MediaPosition() - positionBefore, wallSpan, 0.5);
    EXPECT_LT(longestSilence(capture, clock.firstSound(), clock.lastSound()), 0.005);
    EXPECT_NEAR(toneFrequency(capture, clock.firstSound(), clock.lastSound()), kWavHz, 1);
}

} // namespace
