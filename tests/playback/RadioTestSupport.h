#pragma once
// The fixture of the engine's tests with internet radio stations: the tests' own HTTP server
// (RadioServer) playing a tone as a station, over TLS too with a self-signed certificate, and a
// GStreamer engine into the capture sink that records every StreamNews it tells.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RadioServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

namespace radiotest {

// Bounded waits: generous, so that only a real hang fails them.
inline constexpr int kLong = 40000;

// The resident memory of this process, in bytes.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

class RadioEngine : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        mp3_ = new QString(folder_->filePath(QStringLiteral("tone.mp3")));
        ASSERT_TRUE(fixtures::makeMp3(*mp3_, 8.0, 440.0));
        QString certificate, key;
        ASSERT_TRUE(fixtures::MakeSelfSignedCertificate(folder_->path(), &certificate, &key));
        server_ = new fixtures::RadioServer(*mp3_, certificate, key);
        ASSERT_TRUE(server_->ok());
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete mp3_;
        delete folder_;
    }

    // An engine into the capture sink, quick to give a still stream up and to reconnect.
    std::unique_ptr<GstMediaEngine> makeEngine(std::chrono::milliseconds stall = std::chrono::milliseconds(3000))
    {
        auto engine = std::make_unique<GstMediaEngine>(capture_.sinkFactory());
        engine->setStreamPatience(stall, std::chrono::milliseconds(200));
        QObject::connect(engine.get(), &MediaEngine::MediaStreamChanged, &receiver_,
                         [this, e = engine.get()] { news_.push_back(e->MediaStream()); });
        return engine;
    }

    static inline QTemporaryDir *folder_ = nullptr;
    static inline QString *mp3_ = nullptr;
    static inline fixtures::RadioServer *server_ = nullptr;
    AudioCapture capture_;
    QObject receiver_;
    std::vector<StreamNews> news_;
};

} // namespace radiotest
