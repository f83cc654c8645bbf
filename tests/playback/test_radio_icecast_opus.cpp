// The GStreamer engine against a real station server, Debian's icecast2 on a port of its own (see
// IcecastTestSupport.h): an Ogg Opus mount whose songs, each with its own title and artist tags,
// follow each other as one chained stream, as a station that sends Ogg plays them.
#include "tests/playback/IcecastTestSupport.h"

#include <QElapsedTimer>

using gsttest::waitUntil;
using icecasttest::kLong;
using icecasttest::RadioIcecast;

namespace {

TEST_F(RadioIcecast, EachSongOfAnOggOpusMountShowsWithItsTitleAndArtist)
{
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(fixtures::makeToneWav(tone, 2.5, 440.0, 48000));
    QStringList songs;
    for (int k = 1; k <= 3; ++k) {
        songs << folder.filePath(QStringLiteral("song%1.opus").arg(k));
        ASSERT_TRUE(fixtures::run(QStringLiteral("opusenc"),
                                  {QStringLiteral("--quiet"), QStringLiteral("--title"), QStringLiteral("Song %1").arg(k),
                                   QStringLiteral("--artist"), QStringLiteral("Artist %1").arg(k), tone, songs.last()}));
    }
    ASSERT_TRUE(server->feedOgg(QStringLiteral("/radio.opus"), songs, 2.5));
    engine->setMediaFile(server->url(QStringLiteral("/radio.opus")));
    engine->MediaPlay();
    ASSERT_TRUE(capture.waitForSeconds(0.5, kLong)) << engine->MediaError().toStdString();
    // Whichever song it joined in, the next two follow with their own tags.
    ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().title.startsWith(QStringLiteral("Song ")); }, kLong));
    const int first = engine->MediaStream().title.mid(5).toInt();
    for (int step = 1; step <= 2; ++step) {
        const int k = (first - 1 + step) % 3 + 1;
        ASSERT_TRUE(waitUntil([&] { return engine->MediaStream().title == QStringLiteral("Song %1").arg(k); }, kLong))
            << "song " << k;
        EXPECT_EQ(engine->MediaStream().artist, QStringLiteral("Artist %1").arg(k));
    }
    EXPECT_EQ(engine->MediaState(), MediaEngine::Playing);
}

} // namespace
