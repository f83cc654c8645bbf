// A station through the desktop's media controls, on the real GStreamer engine (on its own thread
// behind its proxy) and the tests' own station server: OpenUri with an http address adds and plays
// it; playerctl reads the song on now as xesam:title and xesam:artist (split from the ICY
// "Artist - Title"), the address as xesam:url, no length, and CanSeek false.
#include "tests/desktop/MprisTestSupport.h"

#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playlist/PlaylistModel.h"
#include "player/shell/window/frmMain.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RadioServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mpristest;

namespace {

[[maybe_unused]] const ::testing::Environment *const bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);
// GStreamer's HTTP source asks GLib for the desktop's proxy settings, whose dconf backend joins the
// session bus, and GLib ends the process (SIGTERM) once that bus goes away: this program's private
// bus ends before the program does. The settings are kept in memory instead.
[[maybe_unused]] const bool settingsInMemory = qputenv("GSETTINGS_BACKEND", "memory");

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.quenlo");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

class MprisRadio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        const QString app = dir.path() + QStringLiteral("/app/");
        ASSERT_GT(fixtures::copyDefaultSkin(app + QStringLiteral("images/")), 0);
        const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
        ASSERT_TRUE(fixtures::makeMp3(tone, 8.0, 440.0));
        server = std::make_unique<fixtures::RadioServer>(tone);
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), {}));
        window = std::make_unique<frmMain>(PlayerServices{
            engine, dir.path() + QStringLiteral("/store"), [this](const QString &text) { messages << text; },
            [this](const QString &, const QString &) { return dir.path() + QStringLiteral("/app"); }});
        const common::Outcome<> started = window->controller().Form_Load();
        ASSERT_TRUE(started) << started.message().toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->controller().desktopBusName(), kName);
    }

    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }

    QString metadata(const char *key)
    {
        const Client c = playerctl({QStringLiteral("metadata"), QString::fromLatin1(key)});
        return c.ok() ? c.out.trimmed() : QString();
    }

    QTemporaryDir dir;
    std::unique_ptr<fixtures::RadioServer> server;
    QStringList messages;
    AudioCapture capture;
    EngineProxy engine{[this] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); }};
    std::unique_ptr<frmMain> window;
};

TEST_F(MprisRadio, OpenUriPlaysAStationWhoseSongTheControlsReadWithoutALengthOrASeek)
{
    const QString address = server->url(QStringLiteral("/station.mp3"));
    const Client opened = gdbusCall(kName, kPlayer + QStringLiteral(".OpenUri"), {address});
    ASSERT_TRUE(opened.ok()) << opened.text();
    ASSERT_TRUE(waitUntil([&] { return window->controller().playlist().model().Count() == 1; }));
    EXPECT_EQ(window->controller().playlist().model().Path(1), address);
    ASSERT_TRUE(capture.waitForSeconds(0.5, kLongWaitMs)) << engine.MediaError().toStdString();

    const QRegularExpression song(QStringLiteral("^Song (\\d+)$"));
    QString title;
    ASSERT_TRUE(waitUntil([&] {
        title = metadata("xesam:title");
        return song.match(title).hasMatch();
    })) << title.toStdString();
    // The artist is the first part of that same title (it may have moved on meanwhile: read both again).
    ASSERT_TRUE(waitUntil([&] {
        title = metadata("xesam:title");
        const QString artist = metadata("xesam:artist");
        return song.match(title).hasMatch() && artist == QStringLiteral("Artist ") + song.match(title).captured(1);
    })) << title.toStdString();
    EXPECT_EQ(metadata("xesam:url"), address);
    EXPECT_TRUE(metadata("mpris:length").isEmpty());
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out.trimmed(), QStringLiteral("Playing"));
    const Client canSeek = gdbusGet(kName, kPlayer, QStringLiteral("CanSeek"));
    ASSERT_TRUE(canSeek.ok()) << canSeek.text();
    EXPECT_TRUE(canSeek.out.contains(QStringLiteral("false"))) << canSeek.text();
}

} // namespace
