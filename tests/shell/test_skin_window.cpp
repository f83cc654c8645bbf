// The skin's pictures on the real window: the resting pictures, what each button shows while a
// mouse button is down on it and after, the pictures the engine's states bring, "Refresh" putting
// the resting pictures back, and the "Show Playlist" label's press colours. Pictures are compared
// with the skin's own files.
#include "WindowFixture.h"

#include "player/skin/widgets/SkinButton.h"

#include <QPushButton>
#include <QTest>

namespace {

class SkinWindow : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }

    QImage file(const char *name) const
    {
        const QImage image(images + QString::fromLatin1(name));
        EXPECT_FALSE(image.isNull()) << name;
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QImage shown(const char *control)
    {
        auto *label = child<QLabel>(*window, control);
        return label ? label->pixmap().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }

    // The file each control shows, named in the failure.
    void expectShown(const std::vector<std::pair<const char *, const char *>> &expected)
    {
        for (const auto &[control, name] : expected)
            EXPECT_TRUE(shown(control) == file(name)) << control << " should show " << name;
    }

};

const std::vector<std::pair<const char *, const char *>> kResting = {
    {"imgPlay", "Play.bmp"},         {"imgPause", "Pause.bmp"},      {"imgStop", "Stop.bmp"},
    {"imgPrev", "PrevTrack.bmp"},    {"imgNext", "NextTrack.bmp"},   {"Picture2", "bkgrnd1.bmp"},
    {"Picture3", "bkgrnd2.bmp"},     {"Picture4", "bkgrnd3.bmp"},
};

TEST_F(SkinWindow, StartsWithTheRestingPictures)
{
    expectShown(kResting);
    // Panels and buttons take their picture's size.
    EXPECT_EQ(child(*window, "Picture2")->size(), file("bkgrnd1.bmp").size());
    EXPECT_EQ(child(*window, "imgPlay")->size(), file("Play.bmp").size());
}

TEST_F(SkinWindow, ButtonsShowTheirPressedPictures)
{
    struct Press
    {
        const char *button;
        const char *down;
        const char *afterRelease;
    };
    const Press presses[] = {
        {"imgNext", "NextTrackDown.bmp", "NextTrack.bmp"},
        {"imgPrev", "PrevTrackDown.bmp", "PrevTrack.bmp"},
        // Play, Pause and Stop keep the pressed picture until the state changes.
        {"imgPlay", "PlayDown.bmp", "PlayDown.bmp"},
        {"imgPause", "PauseDown.bmp", "PauseDown.bmp"},
        {"imgStop", "StopDown.bmp", "StopDown.bmp"},
    };
    // Any mouse button; the right one runs no transport command.
    for (const Press &p : presses) {
        SkinButton *button = child<SkinButton>(*window, p.button);
        ASSERT_TRUE(button);
        QTest::mousePress(button, Qt::RightButton, {}, QPoint(3, 3));
        EXPECT_TRUE(shown(p.button) == file(p.down)) << p.button << " while down";
        QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(3, 3));
        EXPECT_TRUE(shown(p.button) == file(p.afterRelease)) << p.button << " after the release";
    }
}

TEST_F(SkinWindow, EngineStatesBringTheirPicturesAndRefreshPutsTheRestingOnesBack)
{
    struct State
    {
        int state;
        const char *stop, *play, *pause;
    };
    const State states[] = {
        {2, "Stop.bmp", "PlayActive.bmp", "Pause.bmp"},
        {1, "Stop.bmp", "PlayActive.bmp", "PauseActive.bmp"},
        {0, "StopActive.bmp", "Play.bmp", "Pause.bmp"},
        {6, "StopActive.bmp", "Play.bmp", "Pause.bmp"},
    };
    for (const State &s : states) {
        // A pressed picture gives way to the state's too.
        QTest::mousePress(child(*window, "imgPlay"), Qt::RightButton, {}, QPoint(3, 3));
        engine.scriptState(s.state);
        SCOPED_TRACE(s.state);
        expectShown({{"imgStop", s.stop}, {"imgPlay", s.play}, {"imgPause", s.pause}});
    }

    engine.scriptState(2);
    QTest::mouseClick(child(*window, "Command2"), Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    expectShown(kResting); // Play.bmp while the song still plays
    engine.scriptState(1);
    expectShown({{"imgPlay", "PlayActive.bmp"}, {"imgPause", "PauseActive.bmp"}});
}

// A skin whose StopActive picture is missing (the store keeps the sixteen before it): the state that
// wants it leaves the Stop button as it was and still shows the others.
TEST_F(WindowFixture, AStatePictureMissingFromTheSkinLeavesItsButtonAsItWas)
{
    ASSERT_TRUE(QFile::remove(images + QStringLiteral("StopActive.bmp")));
    const auto window = start();
    EXPECT_FALSE(messages.isEmpty()) << "the broken skin is reported";
    const auto shown = [&](const char *control) {
        return child<QLabel>(*window, control)->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto file = [&](const char *name) {
        return QImage(images + QString::fromLatin1(name)).convertToFormat(QImage::Format_RGB32);
    };
    engine.scriptState(2);
    ASSERT_TRUE(shown("imgPlay") == file("PlayActive.bmp"));
    engine.scriptState(0);
    EXPECT_TRUE(shown("imgStop") == file("Stop.bmp"));
    EXPECT_TRUE(shown("imgPlay") == file("Play.bmp"));
    EXPECT_TRUE(shown("imgPause") == file("Pause.bmp"));
}

// FIFOs named like the skin's pictures, the knob's among them, are reported as pictures that do not
// load, and start-up goes on; nothing waits for a writer.
TEST_F(WindowFixture, FifosNamedLikeSkinPicturesAreReportedAndStartUpGoesOn)
{
    for (const char *name : {"Play.bmp", "smallbutton.bmp"}) {
        SCOPED_TRACE(name);
        messages.clear();
        const QString path = images + QString::fromLatin1(name);
        const QByteArray picture = fixtures::readAll(path);
        ASSERT_FALSE(picture.isEmpty());
        ASSERT_TRUE(QFile::remove(path));
        {
            fixtures::FeedingFifo fifo(path, picture);
            ASSERT_TRUE(fifo.ok());
            const auto window = start();
            ASSERT_EQ(messages.size(), std::string(name) == "Play.bmp" ? 2 : 1) << messages.join('\n').toStdString();
            EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" in LoadImages"))) << messages[0].toStdString();
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        ASSERT_TRUE(fixtures::writeAll(path, picture));
    }
}

TEST_F(SkinWindow, ShowPlaylistLabelTakesThePlaylistColourWhilePressed)
{
    window->controller().TogglePlaylist();
    auto *label = child<QLabel>(*window, "cmdShowPlaylist");
    ASSERT_TRUE(label && label->isVisibleTo(window.get()));
    const QColor playlist = child(*window, "lstPlayList1")->palette().color(QPalette::Text);
    const QColor songLabel = child(*window, "Label1")->palette().color(QPalette::WindowText);
    ASSERT_NE(playlist, songLabel) << "the shipped settings give the two texts different colours";

    QTest::mousePress(label, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), playlist);
    QTest::mouseRelease(label, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), songLabel);
    EXPECT_TRUE(label->isVisibleTo(window.get())) << "a right click does not show the playlist";
}

} // namespace
