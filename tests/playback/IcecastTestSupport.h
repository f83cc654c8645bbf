#pragma once
// The fixture of the engine's tests against a real station server: icecast2 on a port of its own in
// a folder of the test's own, and a GStreamer engine into the capture sink that records every
// StreamNews it tells, quick to give a still stream up and to reconnect.
#include "player/playback/GstMediaEngine.h"
#include "tests/playback/GstTestSupport.h"
#include "tests/support/AudioCapture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Icecast.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace icecasttest {

// Generous, so that only a real hang fails: the machine is shared.
inline constexpr int kLong = 30000;

class RadioIcecast : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        mp3 = folder.filePath(QStringLiteral("tone.mp3"));
        ASSERT_TRUE(fixtures::makeMp3(mp3, 4.0, 440.0));
        server = std::make_unique<fixtures::Icecast>(folder.path());
        ASSERT_TRUE(server->start());
        engine = std::make_unique<GstMediaEngine>(capture.sinkFactory());
        engine->setStreamPatience(std::chrono::milliseconds(5000), std::chrono::milliseconds(1000));
        QObject::connect(engine.get(), &MediaEngine::MediaStreamChanged, &receiver,
                         [this] { news.push_back(engine->MediaStream()); });
    }
    void TearDown() override
    {
        engine.reset();
        server.reset();
    }

    QTemporaryDir folder;
    QString mp3;
    std::unique_ptr<fixtures::Icecast> server;
    AudioCapture capture;
    QObject receiver;
    std::unique_ptr<GstMediaEngine> engine;
    std::vector<StreamNews> news;
};

} // namespace icecasttest
