// The GStreamer engine with stations that fail or misbehave, against the tests' own HTTP server:
// refused, unknown, missing, a certificate nobody vouches for, redirect loops, a hang, a trickle
// end as a file that does not open does, with the reason; memory stays bounded whatever the
// server sends (noise without end, a stream sent as fast as it is taken, metadata blocks of 4,080
// bytes, a megabyte of headers).
#include "player/playback/EngineProxy.h"
#include "tests/playback/RadioTestSupport.h"

#include <QElapsedTimer>

using gsttest::waitUntil;
using radiotest::kLong;
using radiotest::RadioEngine;

namespace {

struct Failure
{
    const char *what;
    QString url;  // "%1": the server's address
    const char *reasonHolds;
};

TEST_F(RadioEngine, AStationThatFailsEndsAsAFileThatDoesNotOpenWithTheReason)
{
    const QString refused = QStringLiteral("http://127.0.0.1:%1/station.mp3").arg(fixtures::UnusedPort());
    const QString server = server_->url(QString());
    const std::vector<Failure> cases{
        {"refused", refused, "refused"},
        {"unknown host", QStringLiteral("http://quenlo-test-station.invalid/radio.mp3"), "not known"},
        {"404", server + QStringLiteral("/missing"), "HTTP 404"},
        {"a certificate nobody vouches for", server_->tlsUrl(QStringLiteral("/station.mp3")), "secure connection"},
        {"redirect loop", server + QStringLiteral("/loop"), "HTTP 302"},
        {"redirect to a file", server + QStringLiteral("/tofile"), "HTTP 302"},
        {"accepts and never answers", server + QStringLiteral("/hang"), "too little"},
        {"answers and never sends", server + QStringLiteral("/silent"), "too little"},
        {"a byte a second", server + QStringLiteral("/trickle"), "too little"},
    };
    for (const Failure &c : cases) {
        SCOPED_TRACE(c.what);
        auto engine = makeEngine();
        engine->setMediaFile(c.url);
        ASSERT_EQ(engine->MediaState(), MediaEngine::Stopped);
        engine->MediaPlay();
        ASSERT_TRUE(waitUntil([&] { return engine->MediaState() == MediaEngine::NoFile; }, kLong));
        const QString reason = engine->MediaError();
        std::printf("  %s: %s\n", c.what, qPrintable(reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonHolds))) << reason.toStdString();
        // A station that never sounded is not tried again.
        EXPECT_TRUE(engine->MediaStream().notice.isEmpty());
        EXPECT_EQ(capture_.frames(), 0u);
    }
    EXPECT_EQ(server_->requests(QStringLiteral("/missing")), 1);
    // The redirect to a file was never followed (nothing of /etc/passwd played), and the loop ended.
    EXPECT_GE(server_->requests(QStringLiteral("/loop")), 2);
    EXPECT_LE(server_->requests(QStringLiteral("/loop")), 100);
}

TEST_F(RadioEngine, MemoryStaysBoundedWhateverTheServerSends)
{
    struct Hostile
    {
        const char *path;
        bool plays;
    };
    // A megabyte of headers is more than the HTTP library takes: the station is turned away.
    for (const Hostile &h : {Hostile{"/noise", false}, Hostile{"/flood.mp3", true}, Hostile{"/bigmeta.mp3", true},
                             Hostile{"/bighead.mp3", false}}) {
        SCOPED_TRACE(h.path);
        auto engine = makeEngine();
        engine->setMediaFile(server_->url(QString::fromLatin1(h.path)));
        const qint64 before = radiotest::residentBytes();
        qint64 peak = before;
        engine->MediaPlay();
        // Five seconds of it (the noise is sent as fast as it is taken), or until it is given up.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && engine->MediaState() != MediaEngine::NoFile) {
            gsttest::spin(100);
            peak = std::max(peak, radiotest::residentBytes());
        }
        std::printf("  %s: %s, resident memory grew by %lld kB\n", h.path,
                    engine->MediaState() == MediaEngine::NoFile ? qPrintable(engine->MediaError()) : "playing",
                    (peak - before) / 1024);
        EXPECT_LT(peak - before, 96ll << 20);
        if (h.plays) {
            EXPECT_EQ(engine->MediaState(), MediaEngine::Playing) << engine->MediaError().toStdString();
            EXPECT_GT(capture_.frames(), 0u);
        }
        // A title of NULs, escapes, bytes that are not UTF-8 and thousands of characters shows as
        // text without control characters, bounded.
        const QString title = engine->MediaStream().title;
        if (std::string(h.path) == "/bigmeta.mp3") {
            EXPECT_TRUE(title.startsWith(QStringLiteral("Evil"))) << title.toStdString();
            EXPECT_LE(title.size(), 1024);
            for (const QChar c : title)
                EXPECT_GE(c.unicode(), 0x20u);
        }
        capture_.clear();
    }
}

} // namespace
