// The real window on an engine that lives on a thread of its own and becomes ready only after
// start-up: the window shows song 1 in its labels and caption and paints while the engine starts,
// an early click on Play is carried out once the engine is ready, and the status timer waits for it.
#include "WindowFixture.h"

#include "player/playback/EngineProxy.h"
#include "tests/support/Gate.h"

#include <QTest>
#include <QTimer>

namespace {

class EngineStartup : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        deferred = std::make_unique<EngineProxy>([this]() -> std::unique_ptr<MediaEngine> {
            if (!gate.wait())
                return nullptr;
            auto fake = std::make_unique<FakeMediaEngine>();
            fake->setDefaultDuration(90);
            real = fake.get();
            return fake;
        });
        windowEngine = deferred.get();
        QByteArray list;
        for (const char *name : {"first.wav", "second.wav"}) {
            songs << dir.path() + QLatin1Char('/') + QString::fromLatin1(name);
            ASSERT_TRUE(fixtures::makeToneWav(songs.back(), 0.2));
            list += songs.back().toUtf8() + "\r\n";
        }
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), list));
    }
    void TearDown() override
    {
        gate.open();
        window.reset();
        deferred.reset();
    }
    // Ready, with every command given so far carried out and answered.
    bool becameReady() { return QTest::qWaitFor([&] { return deferred->isSettled(); }, 20000); }

    fixtures::Gate gate;
    std::unique_ptr<EngineProxy> deferred;
    FakeMediaEngine *real = nullptr;
};

TEST_F(EngineStartup, TheWindowShowsSongOneAndPaintsBeforeTheEngineIsThere)
{
    window = start();
    const QString title = dir.path() + QStringLiteral("/first");
    EXPECT_EQ(child<QLabel>(*window, "Label1")->text(), QStringLiteral("Current Song: ") + title + " by Unknown");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quenlo - [") + title + QStringLiteral("-Unknown]  "));
    EXPECT_EQ(window->controller().playOrder().Current(), 1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->repaint();
    EXPECT_FALSE(deferred->isReady());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    gate.open();
    ASSERT_TRUE(becameReady());
    // Start-up's own commands, in start-up's order, and nothing played.
    EXPECT_EQ(real->calls(), (QStringList{"MediaVolume 0", "MediaFile " + songs[0]}));
    EXPECT_EQ(deferred->MediaState(), MediaEngine::Stopped);
    EXPECT_TRUE(window->controller().state().bStoppedByUser);
}

TEST_F(EngineStartup, AnEarlyClickOnPlayIsCarriedOutOnceTheEngineIsReady)
{
    window = start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *timer = child<QTimer>(*window, "Timer1");
    ASSERT_TRUE(timer);
    timer->stop();

    QTest::mouseClick(child(*window, "imgPlay"), Qt::LeftButton);
    // Ticks before the engine is there neither advance nor show a time.
    for (int k = 0; k < 3; ++k)
        QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(window->controller().playOrder().Current(), 1);
    EXPECT_TRUE(window->controller().state().bStoppedByUser);
    EXPECT_EQ(real, nullptr);

    gate.open();
    ASSERT_TRUE(becameReady());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->calls(), (QStringList{"MediaVolume 0", "MediaFile " + songs[0], "MediaFile " + songs[0], "MediaPlay"}));
    EXPECT_EQ(deferred->MediaState(), MediaEngine::Playing);
    EXPECT_FALSE(window->controller().state().bStoppedByUser);

    // The timer works on the real engine now: the status shows the song's time.
    deferred->onEngine([](MediaEngine &e) { static_cast<FakeMediaEngine &>(e).scriptPosition(65); });
    ASSERT_TRUE(becameReady());
    QMetaObject::invokeMethod(timer, "timeout");
    const QString status = child<QLabel>(*window, "Label2")->text();
    EXPECT_TRUE(status.startsWith("Playing") && status.endsWith(" 1:05/1:30")) << status.toStdString();
}

} // namespace
