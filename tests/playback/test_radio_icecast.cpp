// The GStreamer engine against a real station server, Debian's icecast2 on a port of its own (see
// IcecastTestSupport.h): an MP3 mount fed by ffmpeg whose title the test changes every few seconds
// through the server's admin interface, and the server stopped and started again while the
// station plays. Each change of title shows within a bounded wait (the delays are printed); the
// stream comes back after the restart.
#include "tests/playback/IcecastTestSupport.h"

#include <QElapsedTimer>

using gsttest::waitUntil;
using icecasttest::kLong;
using icecasttest::RadioIcecast;

namespace {

TEST_F(RadioIcecast, EachTitleOfAnMp3MountShowsAsItChanges)
{
    ASSERT_TRUE(server->feedMp3(QStringLiteral("/radio.mp3"), mp3, QStringLiteral("Quenlo Test Radio")));
    ASSERT_TRUE(server->setTitle(QStringLiteral("/radio.mp3"), QStringLiteral("Artist 0 - Song 0")));
    engine->setMediaFile(server->url(QStringLiteral("/radio.mp3")));
    engine->MediaPlay();
    ASSERT_TRUE(capture.waitForSeconds(0.5, kLong)) << engine->MediaError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().title == QStringLiteral("Artist 0 - Song 0"); }, kLong));
    EXPECT_EQ(engine->MediaStream().station, QStringLiteral("Quenlo Test Radio"));
    for (int k = 1; k <= 3; ++k) {
        const QString title = QStringLiteral("Artist %1 - Song %1").arg(k);
        ASSERT_TRUE(server->setTitle(QStringLiteral("/radio.mp3"), title));
        QElapsedTimer shown;
        shown.start();
        ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().title == title; }, kLong)) << title.toStdString();
        std::printf("  \"%s\" shown %lld ms after the server was told\n", qPrintable(title), shown.elapsed());
    }
    EXPECT_EQ(engine->MediaState(), MediaEngine::Playing);
    EXPECT_NEAR(capture.dominantFrequency(0, 0.2), 440.0, 5.0);
}

TEST_F(RadioIcecast, AStationWhoseServerStopsAndStartsAgainIsReconnected)
{
    ASSERT_TRUE(server->feedMp3(QStringLiteral("/radio.mp3"), mp3, QStringLiteral("Quenlo Test Radio")));
    engine->setMediaFile(server->url(QStringLiteral("/radio.mp3")));
    engine->MediaPlay();
    ASSERT_TRUE(capture.waitForSeconds(1.0, kLong)) << engine->MediaError().toStdString();
    server->stop();
    ASSERT_TRUE(waitUntil([&] { return !engine->MediaStream().notice.isEmpty(); }, kLong));
    EXPECT_EQ(engine->MediaStream().notice, QStringLiteral("Reconnecting 1 of 3"));
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->feedMp3(QStringLiteral("/radio.mp3"), mp3, QStringLiteral("Quenlo Test Radio")));
    ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().notice.isEmpty() || engine->MediaState() != MediaEngine::Playing; },
                          kLong));
    ASSERT_EQ(engine->MediaState(), MediaEngine::Playing) << engine->MediaError().toStdString();
    const double before = capture.seconds();
    ASSERT_TRUE(capture.waitForSeconds(before + 1.0, kLong));
}

} // namespace
