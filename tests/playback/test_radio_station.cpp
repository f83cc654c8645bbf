// The GStreamer engine with an internet radio station, against the tests' own HTTP server: a
// station plays with its name and its changing ICY titles, through the capture sink; a stream that
// drops while playing is reconnected, and given up after its tries; Stop and the end of the engine
// answer at once while a server hangs.
#include "player/playback/EngineProxy.h"
#include "tests/playback/RadioTestSupport.h"

#include <QElapsedTimer>

using gsttest::waitUntil;
using radiotest::kLong;
using radiotest::RadioEngine;

namespace {

TEST_F(RadioEngine, AStationPlaysWithItsNameAndItsChangingTitles)
{
    auto engine = makeEngine();
    engine->setMediaFile(server_->url(QStringLiteral("/station.mp3")));
    // Opened without a word to the network: the connection is made when it plays.
    ASSERT_EQ(engine->MediaState(), MediaEngine::Stopped) << engine->MediaError().toStdString();
    EXPECT_EQ(server_->requests(QStringLiteral("/station.mp3")), 0);
    EXPECT_EQ(engine->MediaDuration(), 0.0);
    engine->MediaPlay();
    ASSERT_EQ(engine->MediaState(), MediaEngine::Playing);
    // The buffer fills before the sound starts, and says how far it is.
    ASSERT_FALSE(news_.empty());
    EXPECT_EQ(news_.front().buffering, 0);

    ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().title.startsWith(QStringLiteral("Artist ")); }, kLong))
        << engine->MediaError().toStdString();
    const QString first = engine->MediaStream().title;
    EXPECT_EQ(engine->MediaStream().station, QStringLiteral("Test Station"));
    EXPECT_TRUE(engine->MediaStream().artist.isEmpty()); // an ICY title holds both: the window splits it
    ASSERT_TRUE(capture_.waitForSeconds(1.0, kLong));
    EXPECT_EQ(engine->MediaStream().buffering, -1);
    // The server changes its title every two seconds.
    ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().title != first; }, kLong));
    EXPECT_TRUE(engine->MediaStream().title.contains(QStringLiteral(" - Song ")));
    EXPECT_EQ(engine->MediaState(), MediaEngine::Playing);

    // The time played since the start runs on; there is no length and no place to seek to.
    const double place = engine->MediaPosition();
    EXPECT_GT(place, 0.5);
    engine->setMediaPosition(0.0);
    EXPECT_GE(engine->MediaPosition(), place);
    EXPECT_EQ(engine->MediaDuration(), 0.0);
    // The sound is the file's tone.
    EXPECT_NEAR(capture_.dominantFrequency(0, 0.5), 440.0, 5.0);

    // Stop lets the connection go; Play connects afresh, from the start.
    engine->MediaStop();
    EXPECT_EQ(engine->MediaState(), MediaEngine::Stopped);
    EXPECT_EQ(engine->MediaPosition(), 0.0);
    capture_.clear();
    engine->MediaPlay();
    ASSERT_TRUE(capture_.waitForSeconds(0.5, kLong));
    EXPECT_EQ(server_->requests(QStringLiteral("/station.mp3")), 2);
}

TEST_F(RadioEngine, AStreamThatDropsWhilePlayingIsReconnected)
{
    auto engine = makeEngine();
    engine->setMediaFile(server_->url(QStringLiteral("/drop.mp3")));
    engine->MediaPlay();
    // The first two connections end after two seconds each; the third stays.
    ASSERT_TRUE(waitUntil([&] { return server_->requests(QStringLiteral("/drop.mp3")) >= 3; }, kLong));
    ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().notice.isEmpty() && engine->MediaStream().buffering == -1; },
                          kLong));
    capture_.clear();
    ASSERT_TRUE(capture_.waitForSeconds(1.0, kLong));
    EXPECT_EQ(engine->MediaState(), MediaEngine::Playing);
    bool said = false;
    for (const StreamNews &n : news_)
        said = said || n.notice == QStringLiteral("Reconnecting 1 of 3");
    EXPECT_TRUE(said);
    // The time played runs on across the reconnects.
    EXPECT_GT(engine->MediaPosition(), 3.0);
}

TEST_F(RadioEngine, AStationGoneForGoodIsGivenUpAfterItsTries)
{
    auto engine = makeEngine();
    engine->setMediaFile(server_->url(QStringLiteral("/dies.mp3")));
    engine->MediaPlay();
    ASSERT_TRUE(waitUntil([&] { return engine->MediaState() == MediaEngine::NoFile; }, kLong));
    EXPECT_TRUE(engine->MediaError().contains(QStringLiteral("3 reconnects"))) << engine->MediaError().toStdString();
    EXPECT_EQ(server_->requests(QStringLiteral("/dies.mp3")), 4);
    std::vector<QString> notices;
    for (const StreamNews &n : news_)
        if (!n.notice.isEmpty() && (notices.empty() || notices.back() != n.notice))
            notices.push_back(n.notice);
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("Reconnecting 1 of 3"), QStringLiteral("Reconnecting 2 of 3"),
                                             QStringLiteral("Reconnecting 3 of 3")}));
}

TEST_F(RadioEngine, StopAndTheEndAnswerAtOnceWhileAServerHangs)
{
    // The engine on its own thread, as in the player; its patience with a still stream longer than
    // the whole test, so only an engine that waits on the network would hold the commands.
    for (const char *path : {"/hang", "/trickle"}) {
        SCOPED_TRACE(path);
        auto proxy = std::make_unique<EngineProxy>([this] {
            auto engine = std::make_unique<GstMediaEngine>(capture_.sinkFactory());
            engine->setStreamPatience(std::chrono::minutes(10), std::chrono::milliseconds(200));
            return engine;
        });
        ASSERT_TRUE(waitUntil([&] { return proxy->isReady(); }, kLong));
        const int before = server_->requests(QString::fromLatin1(path));
        proxy->setMediaFile(server_->url(QString::fromLatin1(path)));
        proxy->MediaPlay();
        ASSERT_TRUE(waitUntil([&] { return server_->requests(QString::fromLatin1(path)) > before; }, kLong));
        ASSERT_TRUE(waitUntil([&] { return proxy->isSettled() && proxy->MediaState() == MediaEngine::Playing; }, kLong));
        QElapsedTimer answered;
        answered.start();
        proxy->MediaStop();
        ASSERT_TRUE(waitUntil([&] { return proxy->isSettled(); }, kLong));
        EXPECT_EQ(proxy->MediaState(), MediaEngine::Stopped);
        // Played again, then the engine ends (the player's Exit) with the connection hanging.
        proxy->MediaPlay();
        ASSERT_TRUE(waitUntil([&] { return server_->requests(QString::fromLatin1(path)) > before + 1; }, kLong));
        proxy.reset();
        // Far below the ten minutes an engine waiting on the server would take.
        EXPECT_LT(answered.elapsed(), 60000);
    }
}

} // namespace
