// Internet radio as a user meets it: the real main window on the GStreamer engine (on its own thread
// behind its proxy, as the program runs it) playing the tests' own station in real time into a
// capturing sink. Open URL (Ctrl+U) adds and plays a station; its row takes the station's name; the
// song label and the caption follow its ICY titles; the status says "Buffering" until it plays and
// then the time played, with no length; a station that fails is marked as a song that would not
// open and the player goes on; a station is saved in the playlist as its address.
#include "player/playback/EngineProxy.h"
#include "player/playback/GstMediaEngine.h"
#include "player/playlist/PlaylistModel.h"
#include "player/shell/window/frmMain.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RadioServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using gsttest::waitUntil;

namespace {

// Generous: the tests share the machine with others, sanitizers included.
constexpr int kLongWaitMs = 40000;

class RadioWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        ASSERT_TRUE(fixtures::makeMp3(folder->filePath(QStringLiteral("tone.mp3")), 8.0, 440.0));
        ASSERT_TRUE(fixtures::makeToneWav(folder->filePath(QStringLiteral("song.wav")), 60.0, 1000.0));
        server = new fixtures::RadioServer(folder->filePath(QStringLiteral("tone.mp3")));
        ASSERT_TRUE(server->ok());
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete folder;
    }

    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        app = dir.path() + QStringLiteral("/app/");
        ASSERT_GT(fixtures::copyDefaultSkin(app + QStringLiteral("images/")), 0);
    }

    void TearDown() override { window.reset(); }

    void start(const QStringList &playlist)
    {
        QByteArray lines;
        for (const QString &path : playlist)
            lines += path.toUtf8() + "\r\n";
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), lines));
        window = std::make_unique<frmMain>(PlayerServices{
            engine, dir.path() + QStringLiteral("/store"), [this](const QString &text) { messages << text; },
            [this](const QString &, const QString &) { return dir.path() + QStringLiteral("/app"); }});
        const common::Outcome<> started = window->controller().Form_Load();
        ASSERT_TRUE(started) << started.message().toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([&] { return engine.isSettled(); }, kLongWaitMs));
    }

    // Ctrl+U, and the address typed into the dialog it opens.
    void openUrl(const QString &address)
    {
        // The key is the window's: it is the active one again once a dialog before has closed.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        bool typed = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            EXPECT_EQ(dialog->objectName(), QStringLiteral("dlgOpenUrl"));
            dialog->setTextValue(address);
            dialog->accept();
            typed = true;
        });
        QTest::keyClick(window.get(), Qt::Key_U, Qt::ControlModifier);
        EXPECT_TRUE(typed);
    }

    QString label(const char *name) const { return window->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    const PlaylistModel &rows() const { return window->controller().playlist().model(); }

    // Every text the status label showed, sampled while waiting for condition.
    bool watchStatus(const std::function<bool()> &condition)
    {
        return waitUntil(
            [&] {
                const QString now = label("Label2");
                if (statuses.isEmpty() || statuses.last() != now)
                    statuses << now;
                return condition();
            },
            kLongWaitMs);
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline fixtures::RadioServer *server = nullptr;
    QTemporaryDir dir;
    QString app;
    QStringList messages;
    QStringList statuses;
    AudioCapture capture;
    EngineProxy engine{[this] { return std::make_unique<GstMediaEngine>(capture.sinkFactory(/*sync=*/true)); }};
    std::unique_ptr<frmMain> window;
};

TEST_F(RadioWindow, OpenUrlAddsTheStationAndPlaysItShowingItsNameTitlesAndTimePlayed)
{
    start({folder->filePath(QStringLiteral("song.wav"))});
    const QString address = server->url(QStringLiteral("/station.mp3"));
    openUrl(address);
    ASSERT_TRUE(waitUntil([&] { return rows().Count() == 2; }, kLongWaitMs));
    EXPECT_EQ(rows().Path(2), address);

    // It plays, and the buffer it waits for is told first.
    const QRegularExpression song(QStringLiteral("^Current Song: Song (\\d+) by Artist \\1$"));
    ASSERT_TRUE(watchStatus([&] { return song.match(label("Label1")).hasMatch() && capture.seconds() > 1.0; }))
        << label("Label1").toStdString() << " / " << statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window->controller().playlist().order().Current(), 2);
    EXPECT_EQ(engine.MediaFile(), address);
    EXPECT_TRUE(statuses.filter(QRegularExpression(QStringLiteral("^Buffering \\d+%$"))).size() >= 1)
        << statuses.join(QLatin1Char('|')).toStdString();
    // The row takes the station's name; its artist is "Radio".
    EXPECT_EQ(rows().Title(2), QStringLiteral("Test Station"));
    EXPECT_EQ(rows().Artist(2), QStringLiteral("Radio"));
    EXPECT_TRUE(window->windowTitle().contains(QRegularExpression(QStringLiteral("\\[Song \\d+-Artist \\d+\\]"))))
        << window->windowTitle().toStdString();

    // The time played since the start, with no length.
    ASSERT_TRUE(watchStatus([&] { return label("Label2").contains(QStringLiteral("0:02")); }))
        << statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(label("Label2").startsWith(QStringLiteral("Playing"))) << label("Label2").toStdString();
    EXPECT_FALSE(label("Label2").contains(QLatin1Char('/'))) << label("Label2").toStdString();
    EXPECT_EQ(engine.MediaDuration(), 0.0);

    // Each new title shows.
    const QString before = label("Label1");
    ASSERT_TRUE(waitUntil([&] { return label("Label1") != before && song.match(label("Label1")).hasMatch(); }, kLongWaitMs));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RadioWindow, WhatIsNoStationsAddressIsRefusedWithAMessage)
{
    start({folder->filePath(QStringLiteral("song.wav"))});
    for (const QString &text : {QStringLiteral("ftp://example.org/a.mp3"), QStringLiteral("radio.example.org"),
                                QStringLiteral("http://")}) {
        messages.clear();
        openUrl(text);
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }, kLongWaitMs)) << text.toStdString();
        EXPECT_TRUE(messages.first().contains(QStringLiteral("not a station's address"))) << messages.first().toStdString();
        EXPECT_EQ(rows().Count(), 1);
    }
}

TEST_F(RadioWindow, AStationThatFailsIsMarkedAndThePlayerGoesOnSavingItsAddress)
{
    const QString missing = server->url(QStringLiteral("/missing"));
    const QString wave = folder->filePath(QStringLiteral("song.wav"));
    start({missing, wave});
    EXPECT_EQ(rows().Title(1), missing); // titled by its address until it tells its name
    EXPECT_EQ(rows().Artist(1), QStringLiteral("Radio"));
    QTest::keyClick(window.get(), Qt::Key_X); // Play
    ASSERT_TRUE(waitUntil([&] { return engine.MediaFile() == wave && engine.MediaState() == MediaEngine::Playing; },
                          kLongWaitMs));
    EXPECT_TRUE(rows().UnplayableReason(1).contains(QStringLiteral("HTTP 404"))) << rows().UnplayableReason(1).toStdString();
    EXPECT_TRUE(rows().UnplayableReason(2).isEmpty());
    ASSERT_TRUE(capture.waitForSeconds(0.5, kLongWaitMs));

    // Saved as its address, in the player's own list and in the others.
    for (const char *name : {"saved.mpl", "saved.m3u8", "saved.pls"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(window->controller().playlist().SavePlaylist(file).ok());
        EXPECT_TRUE(fixtures::readAll(file).contains(missing.toUtf8())) << name;
    }
    window->controller().playlist().Clear();
    ASSERT_TRUE(window->controller().playlist().LoadPlaylist(dir.filePath(QStringLiteral("saved.pls"))).ok());
    EXPECT_EQ(rows().Filenames(), (QStringList{missing, wave}));
}

} // namespace
