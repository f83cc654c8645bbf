// The desktop controls on the real GStreamer engine (on its own thread behind its proxy, as the
// program runs it): real short songs played in real time into a
// capturing sink, steered by playerctl on a private session bus, with the status timer moving on
// from song to song. What is checked is what came out of the engine and what the bus was told.
#include "tests/desktop/MprisTestSupport.h"

#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playlist/PlaylistModel.h"
#include "player/shell/window/frmMain.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace mpristest;

namespace {

[[maybe_unused]] const ::testing::Environment *const bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

// Tone songs of 2.2 s: the player moves on once the rounded position reaches 2 s.
constexpr double kToneSeconds = 2.2;

class MprisPlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        const QString app = dir.path() + QStringLiteral("/app/");
        ASSERT_GT(fixtures::copyDefaultSkin(app + QStringLiteral("images/")), 0);
        first = dir.filePath(QStringLiteral("first.mp3"));
        second = dir.filePath(QStringLiteral("second.wav"));
        ASSERT_TRUE(fixtures::makeMp3(first, kToneSeconds, 660, {"--id3v1-only", "--tt", "First", "--ta", "Player"}));
        ASSERT_TRUE(fixtures::makeToneWav(second, kToneSeconds, 1000));
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), (first + "\r\n" + second + "\r\n").toUtf8()));

        window = std::make_unique<frmMain>(PlayerServices{
            engine, dir.path() + QStringLiteral("/store"), [this](const QString &text) { messages << text; },
            [this](const QString &, const QString &) { return dir.path() + QStringLiteral("/app"); }});
        const common::Outcome<> started = window->controller().Form_Load();
        ASSERT_TRUE(started) << started.message().toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->controller().desktopBusName(), QStringLiteral("org.mpris.MediaPlayer2.quenlo"));
        // Start-up's open of song 1 has been answered: its length is known.
        ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }));
    }

    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }

    QString ctl(const QStringList &args)
    {
        const Client c = playerctl(args);
        EXPECT_TRUE(c.ok()) << args.join(QLatin1Char(' ')).toStdString() << ": " << c.text();
        return c.out;
    }

    // The first PropertiesChanged from `from` on that names the song at path, or null.
    static const SignalLog::Changed *songChange(const SignalLog &log, const QString &path, std::size_t from = 0)
    {
        const QString url = QUrl::fromLocalFile(path).toString();
        for (std::size_t i = from; i < log.changes.size(); ++i) {
            const QVariantMap metadata = log.changes[i].values.value(QStringLiteral("Metadata")).toMap();
            if (metadata.value(QStringLiteral("xesam:url")) == url)
                return &log.changes[i];
        }
        return nullptr;
    }
    // The Seeked values that came after the PropertiesChanged at log.changes[change]. The player
    // sends a song change's Seeked right behind its PropertiesChanged, but the log reads them on its
    // own connection, so the Seeked may still be on its way when the change has been read.
    static std::vector<qlonglong> seeksAfter(const SignalLog &log, std::size_t change)
    {
        std::vector<qlonglong> after;
        std::size_t changes = 0;
        std::size_t seeks = 0;
        for (const QString &kind : log.order) {
            if (kind == QLatin1String("changed")) {
                ++changes;
                continue;
            }
            if (changes > change && seeks < log.seeks.size())
                after.push_back(log.seeks[seeks]);
            ++seeks;
        }
        return after;
    }
    static bool saw(const SignalLog &log, const char *status)
    {
        for (const auto &change : log.changes)
            if (change.values.value(QStringLiteral("PlaybackStatus")) == QLatin1String(status))
                return true;
        return false;
    }

    QTemporaryDir dir;
    QString first;
    QString second;
    QStringList messages;
    // The capture outlives the engine, the engine the window.
    AudioCapture capture;
    EngineProxy engine{[this] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); }};
    std::unique_ptr<frmMain> window;
};

TEST_F(MprisPlayback, TheDesktopPlaysPausesAndFollowsTheSongsToTheEndOfTheList)
{
    SignalLog log;
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    EXPECT_EQ(ctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("First"));
    const qint64 length = ctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toLongLong();
    EXPECT_NEAR(double(length), kToneSeconds * 1e6, 0.1e6);

    // Play: sound comes, and the bus hears of it.
    ctl({QStringLiteral("play")});
    ASSERT_TRUE(capture.waitForSeconds(0.5, kLongWaitMs));
    EXPECT_NEAR(capture.dominantFrequency(0, 0.1), 660, 5);
    ASSERT_TRUE(waitUntil([&] { return saw(log, "Playing"); }));

    // Pause and resume.
    ctl({QStringLiteral("pause")});
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Paused; }));
    ASSERT_TRUE(waitUntil([&] { return saw(log, "Paused"); }));
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    ctl({QStringLiteral("play")});
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Playing; }));

    // The song ends by itself: the next one is announced, with its position from the start.
    ASSERT_TRUE(waitUntil([&] { return songChange(log, second) != nullptr; })) << log.changedKeys().join(';').toStdString();
    EXPECT_EQ(songChange(log, second)->values.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:title")),
              window->controller().playlist().model().Title(2));
    const std::size_t shown = std::size_t(songChange(log, second) - log.changes.data());
    ASSERT_TRUE(waitUntil([&] { return !seeksAfter(log, shown).empty(); }));
    EXPECT_LT(seeksAfter(log, shown).front(), 500000);
    EXPECT_EQ(engine.MediaFile(), second);

    // A seek from the desktop into the second song, once the engine has told its length.
    ASSERT_TRUE(waitUntil([&] { return engine.MediaDuration() > 0.0; }));
    const std::size_t seeks = log.seeks.size();
    ctl({QStringLiteral("position"), QStringLiteral("1.0")});
    ASSERT_TRUE(waitUntil([&] { return log.seeks.size() > seeks; }));
    // Read back from the engine as it plays on from there.
    EXPECT_NEAR(double(log.seeks[seeks]), 1e6, 0.3e6) << log.order.join(',').toStdString();

    // The end of the list, Repeat off: the first song is shown again and the player stops.
    const std::size_t before = log.changes.size();
    ASSERT_TRUE(waitUntil([&] { return songChange(log, first, before) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Stopped; }));
    EXPECT_EQ(ctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    EXPECT_EQ(ctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("First"));
}

// What a desktop shows of a song the player changed to: its real length, or none while the engine
// has not told it yet, and then the length in a later change; never a length of 0.
TEST_F(MprisPlayback, TheMetadataOfASongChangedToTellsItsLengthOrNoneNeverZero)
{
    const QString third = dir.filePath(QStringLiteral("third.mp3"));
    constexpr double kThirdSeconds = 3.4;
    ASSERT_TRUE(fixtures::makeMp3(third, kThirdSeconds, 440));
    ctl({QStringLiteral("play")});
    ASSERT_TRUE(waitUntil([&] { return engine.MediaState() == MediaEngine::Playing; }));
    struct Case
    {
        QStringList command;
        QString song;
        double seconds;
    };
    const Case cases[] = {
        {{QStringLiteral("next")}, second, kToneSeconds},
        {{QStringLiteral("previous")}, first, kToneSeconds},
        {{QStringLiteral("open"), QUrl::fromLocalFile(third).toString()}, third, kThirdSeconds},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.join(QLatin1Char(' ')).toStdString());
        SignalLog log;
        ctl(c.command);
        const QString url = QUrl::fromLocalFile(c.song).toString();
        const auto lengthsTold = [&] {
            std::vector<QVariant> lengths;
            for (const auto &change : log.changes) {
                const QVariantMap metadata = change.values.value(QStringLiteral("Metadata")).toMap();
                if (metadata.value(QStringLiteral("xesam:url")) == url)
                    lengths.push_back(metadata.value(QStringLiteral("mpris:length")));
            }
            return lengths;
        };
        ASSERT_TRUE(waitUntil([&] {
            const auto lengths = lengthsTold();
            return !lengths.empty() && lengths.back().isValid();
        })) << log.changedKeys().join(';').toStdString();
        for (const QVariant &length : lengthsTold()) {
            if (length.isValid()) {
                EXPECT_NEAR(double(length.toLongLong()), c.seconds * 1e6, 0.1e6);
            }
        }
        EXPECT_NEAR(double(ctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toLongLong()), c.seconds * 1e6,
                    0.1e6);
    }
}

TEST_F(MprisPlayback, TheVolumeFromTheDesktopIsHeard)
{
    // Full level first, then 20 dB down: the sound's level falls by 20 dB.
    ctl({QStringLiteral("volume"), QStringLiteral("1.0")});
    ctl({QStringLiteral("play")});
    ASSERT_TRUE(capture.waitForSeconds(0.6, kLongWaitMs));
    const double loud = capture.rmsDb(0, 0.2, 0.6);
    ctl({QStringLiteral("volume"), QStringLiteral("0.1")});
    const double mark = capture.seconds();
    ASSERT_TRUE(capture.waitForSeconds(mark + 0.6, kLongWaitMs));
    const double quiet = capture.rmsDb(0, mark + 0.2, mark + 0.6);
    EXPECT_NEAR(loud - quiet, 20.0, 1.5) << loud << " dB, then " << quiet << " dB";
}

} // namespace

#include "moc_MprisTestSupport.cpp"
