// The transport as the real window wires it, on the scripted engine: which control event runs which
// command, the volume and balance sliders as the layout builds them, the status timer's ticks, the
// seek bar made by the slider library, and the state pictures on the real buttons.
#include "WindowFixture.h"

#include "player/playlist/widgets/PlaylistView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// Adds a mouse click by object name to the fixture. It goes to the fixture's window member, so a
// test must have filled that through open() or start() first; tests that keep their window in a
// local variable can't use it.
class TransportWiring : public WindowFixture
{
protected:
    void click(const char *name, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(child(*window, name), button);
    }
};

// Gives the place of the handle in the slider's own coordinates, as the style draws it. The option
// is filled by hand because QSlider's initStyleOption is protected. State_Horizontal is set
// without asking, so the result is meant for horizontal sliders with the minimum at the left.
QRect handleOf(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.state |= QStyle::State_Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// Turns the wheel over the middle of the slider. Qt counts 120 units of angle delta to a notch,
// and a positive delta is a turn away from the user, which raises the value. sendEvent delivers at
// once, so the caller can check the result on the next line.
void wheel(QSlider *slider, int notches)
{
    const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
    QWheelEvent event(at, slider->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &event);
}

TEST_F(TransportWiring, TheTimerTicksEveryHalfSecondFromTheStart)
{
    auto w = start();
    auto *t = child<QTimer>(*w, "Timer1");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isActive());
    EXPECT_EQ(t->interval(), 500);
    EXPECT_FALSE(t->isSingleShot());
    // Its ticks reach the status display by themselves: nothing is open yet.
    auto *status = child<QLabel>(*w, "Label2");
    // Waits on the real timer for up to 60 rounds of 50 ms, that is 3 seconds, and leaves as soon
    // as a text appears. With a tick due after 500 ms, that leaves ample room on a slow machine.
    for (int i = 0; i < 60 && status->text().isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_EQ(status->text(), QStringLiteral("No file selected        0:00/0:00"));
}

TEST_F(TransportWiring, EachButtonRunsItsOwnCommandAndTheStateBringsItsPictures)
{
    open(3);
    // QImage's comparison also looks at the pixel format, so the picture on the label and the one
    // from the file are both brought to RGB32 before they are compared.
    const auto picture = [&](const char *name) { return child<QLabel>(*window, name)->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto file = [&](const char *name) { return QImage(images + QString::fromLatin1(name)).convertToFormat(QImage::Format_RGB32); };
    struct Step
    {
        const char *button;
        Qt::MouseButton mouse;
        // The engine calls expected from this click, complete and in order; an empty list means
        // the click must not reach the engine.
        QStringList calls;
        int current;
        bool stoppedByUser;
        const char *stop;
        const char *play;
        const char *pause;
    };
    // The rows are one running sequence, not separate cases: each starts in the state the row
    // before left behind. So the first click on imgPause pauses and the second resumes with
    // MediaPlay, and imgPrev goes from song 2 to 1 and then wraps round to 3. Stop leaves song 3
    // current, and the right click after it must change nothing. Inserting or moving a row changes
    // what the later ones should expect.
    const Step steps[] = {
        {"imgPlay", Qt::LeftButton, played(1), 1, false, "Stop.bmp", "PlayActive.bmp", "Pause.bmp"},
        {"imgPause", Qt::LeftButton, {"MediaPause"}, 1, false, "Stop.bmp", "PlayActive.bmp", "PauseActive.bmp"},
        {"imgPause", Qt::LeftButton, {"MediaPlay"}, 1, false, "Stop.bmp", "PlayActive.bmp", "Pause.bmp"},
        {"imgNext", Qt::LeftButton, played(2), 2, false, "Stop.bmp", "PlayActive.bmp", "Pause.bmp"},
        {"imgPrev", Qt::LeftButton, played(1), 1, false, "Stop.bmp", "PlayActive.bmp", "Pause.bmp"},
        {"imgPrev", Qt::LeftButton, played(3), 3, false, "Stop.bmp", "PlayActive.bmp", "Pause.bmp"},
        {"imgStop", Qt::LeftButton, {"MediaStop", "MediaPosition 0"}, 3, true, "StopActive.bmp", "Play.bmp", "Pause.bmp"},
        // Only a left click is a click.
        {"imgNext", Qt::RightButton, {}, 3, true, "StopActive.bmp", "Play.bmp", "Pause.bmp"},
    };
    for (const Step &s : steps) {
        // Without this the list would still hold the calls of opening the window or of the earlier
        // rows, and the exact comparison below would fail.
        engine.clearCalls();
        click(s.button, s.mouse);
        EXPECT_EQ(engine.calls(), s.calls) << s.button;
        EXPECT_EQ(window->controller().playOrder().Current(), s.current) << s.button;
        EXPECT_EQ(window->controller().state().bStoppedByUser, s.stoppedByUser) << s.button;
        EXPECT_EQ(picture("imgStop"), file(s.stop)) << s.button << " " << s.stop;
        EXPECT_EQ(picture("imgPlay"), file(s.play)) << s.button << " " << s.play;
        EXPECT_EQ(picture("imgPause"), file(s.pause)) << s.button << " " << s.pause;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TransportWiring, OnlyATickedBoxTurnsRepeatOrShuffleOn)
{
    // Next on the last of three songs plays on only with Repeat or Shuffle on; a greyed box, as the
    // settings file can leave it, counts as off.
    open(3);
    struct Case
    {
        Qt::CheckState repeat, shuffle;
        bool plays;
    };
    // Each box is tried ticked and greyed while the other is off, after one case with both off.
    // Only the two fully ticked cases may play on.
    const Case cases[] = {{Qt::Unchecked, Qt::Unchecked, false},      {Qt::Checked, Qt::Unchecked, true},
                          {Qt::PartiallyChecked, Qt::Unchecked, false}, {Qt::Unchecked, Qt::Checked, true},
                          {Qt::Unchecked, Qt::PartiallyChecked, false}};
    for (const Case &c : cases) {
        child<QCheckBox>(*window, "cbRepeat")->setCheckState(c.repeat);
        child<QCheckBox>(*window, "cbShuffle")->setCheckState(c.shuffle);
        // A Next that plays on moves the current song, so every case has to be put back on the
        // last of the three.
        window->controller().playlist().order().makeCurrent(3);
        engine.clearCalls();
        click("imgNext");
        // Where Next plays on, only the presence of MediaPlay is checked, not which song was
        // loaded, so the check holds for Repeat and for Shuffle alike.
        EXPECT_EQ(engine.calls().contains(QStringLiteral("MediaPlay")), c.plays)
            << "repeat " << c.repeat << " shuffle " << c.shuffle;
        if (!c.plays) {
            // At the end of the list Next still loads the first song, but that is the sole call:
            // no MediaPlay follows, and the player counts as stopped by the user.
            EXPECT_EQ(engine.calls(), QStringList{QStringLiteral("MediaFile ") + songs[0]});
            EXPECT_TRUE(window->controller().state().bStoppedByUser);
        }
    }
}

TEST_F(TransportWiring, TheCurrentSongIsShownInTheLabelsAndTheCaptionWhichScrolls)
{
    // 227.4 s is 3 minutes and 47.4 seconds, which the status display further down shows as 3:47,
    // with the fraction dropped.
    open(2, 227.4);
    click("imgNext");
    // The two blanks at the end belong to the caption. Once it scrolls round, they keep its end
    // apart from its beginning.
    const QString caption = QStringLiteral("Quenlo - [%1-%2]  ")
                                .arg(window->controller().playlist().model().Title(2), window->controller().playlist().model().Artist(2));
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(window->controller().state().sFormTitle, caption);
    EXPECT_EQ(child<QLabel>(*window, "Label1")->text(),
              QStringLiteral("Current Song: %1 by %2")
                  .arg(window->controller().playlist().model().Title(2), window->controller().playlist().model().Artist(2)));

    engine.scriptPosition(65.0);
    tick();
    EXPECT_EQ(child<QLabel>(*window, "Label2")->text(), QStringLiteral("Playing                 1:05/3:47"));
    EXPECT_EQ(window->windowTitle(), caption); // scrolling is off in the shipped settings

    window->controller().state().options.scrollTitle = true;
    tick();
    // A tick takes one character from the front and puts it at the back, so a caption beginning
    // "Quenlo" now begins "uenlo" and ends in "Q". The state's copy must turn along with the
    // window's title.
    EXPECT_EQ(window->windowTitle(), caption.mid(1) + caption.left(1));
    EXPECT_EQ(window->controller().state().sFormTitle, window->windowTitle());
}

TEST_F(TransportWiring, VolumeAndBalanceSlidersAreBuiltAsTheLayoutSaysAndSettingsOnlyPositionThem)
{
    QByteArray settings = fixtures::readAll(images + QStringLiteral("skin.ini"));
    // QByteArray::replace does nothing when it finds no match. Without this check a changed
    // settings file would go unnoticed here, and the test would fail later for no visible reason.
    ASSERT_TRUE(settings.contains("\r\n0 //Volume\r\n0 //Balance\r\n"));
    settings.replace("\r\n0 //Volume\r\n0 //Balance\r\n", "\r\n-3000 //Volume\r\n3000 //Balance\r\n");
    // The edited file must be in place before the window opens, since the sliders take their
    // starting values from it.
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"), settings));
    open(1);

    struct Case
    {
        const char *name;
        // The values written to the settings lie at the ends of the ranges, -3000 for the first
        // slider and 3000 for the second. A range set too narrow would therefore clamp them and
        // show up in the value as well.
        int minimum, maximum, fromSettings;
    };
    for (const Case &c : {Case{"Slider1", -3000, 0, -3000}, Case{"Slider2", -3000, 3000, 3000}}) {
        auto *slider = child<QSlider>(*window, c.name);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal) << c.name;
        EXPECT_FALSE(slider->invertedAppearance()) << c.name; // the minimum at the left end
        EXPECT_EQ(slider->minimum(), c.minimum) << c.name;
        EXPECT_EQ(slider->maximum(), c.maximum) << c.name;
        EXPECT_EQ(slider->singleStep(), 1) << c.name;
        EXPECT_EQ(slider->pageStep(), 5) << c.name;
        EXPECT_EQ(slider->value(), c.fromSettings) << c.name;
    }
    // The balance slider's middle is 0.
    auto *balance = child<QSlider>(*window, "Slider2");
    EXPECT_EQ((balance->minimum() + balance->maximum()) / 2, 0);

    // Neither the settings nor any other move by the program reaches the engine.
    child<QSlider>(*window, "Slider1")->setValue(-1200);
    // QSlider emits valueChanged for setValue just as for a move by the user, so a window that
    // simply forwarded that signal to the engine would fail the checks below.
    balance->setValue(-700);
    click("Command2"); // Refresh puts them back where the settings say
    EXPECT_EQ(child<QSlider>(*window, "Slider1")->value(), -3000);
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(QLatin1Char(',')).toStdString();
    // The sliders stand at -3000 and 3000 by now, yet the engine keeps its 0 for both.
    EXPECT_EQ(engine.MediaVolume(), 0);
    EXPECT_EQ(engine.MediaBalance(), 0);
}

TEST_F(TransportWiring, TheUsersMovesOfTheSlidersReachTheEngineUnchanged)
{
    open(1);
    struct Case
    {
        const char *name;
        const char *command;
        // Well inside both ranges, so that the small steps below are not cut off at an end.
        int start;
    };
    for (const Case &c : {Case{"Slider1", "MediaVolume", -1500}, Case{"Slider2", "MediaBalance", 1000}}) {
        auto *slider = child<QSlider>(*window, c.name);
        slider->setValue(c.start);
        // Builds the expected call from the slider's value at the moment it is called, so it has
        // to be used after the move, not before.
        const auto sent = [&] { return QStringLiteral("%1 %2").arg(QLatin1String(c.command)).arg(slider->value()); };

        struct Move
        {
            const char *what;
            std::function<void()> act;
            int expected;
        };
        // The moves run one after another from the start value: the first slider goes from -1500
        // to -1497, back to -1500, then to -1505. A notch moves 3, which is Qt's usual three
        // scroll lines times the single step of 1; a click on the track beside the handle moves
        // one page step of 5.
        const Move moves[] = {
            {"wheel up", [&] { wheel(slider, 1); }, c.start + 3},
            {"wheel down", [&] { wheel(slider, -1); }, c.start},
            {"click on the track's left end", [&] { QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(1, slider->height() / 2)); },
             c.start - 5},
        };
        for (const Move &m : moves) {
            engine.clearCalls();
            m.act();
            EXPECT_EQ(slider->value(), m.expected) << c.name << " " << m.what;
            // Comparing the whole list also proves that a move sends its command once, not twice.
            EXPECT_EQ(engine.calls(), QStringList{sent()}) << c.name << " " << m.what;
        }

        // Dragging the handle past the left end: every step is passed on, the last one the minimum.
        engine.clearCalls();
        // Looked up only now, because the moves above have shifted the handle.
        const QPoint grab = handleOf(slider).center();
        QTest::mousePress(slider, Qt::LeftButton, {}, grab);
        QTest::mouseMove(slider, QPoint(grab.x() / 2, grab.y()));
        // The slider holds the mouse while the button is down, so it still gets this position 20
        // pixels outside its left edge and stops at its minimum.
        QTest::mouseMove(slider, QPoint(-20, grab.y()));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(-20, grab.y()));
        EXPECT_EQ(slider->value(), -3000) << c.name;
        // One call for the move halfway and one for the move past the end is the least that shows
        // the engine is told during the drag, not just at the release.
        ASSERT_GE(engine.calls().size(), 2) << c.name;
        EXPECT_EQ(engine.calls().back(), sent()) << c.name;
        for (const QString &call : engine.calls())
            EXPECT_TRUE(call.startsWith(QLatin1String(c.command))) << call.toStdString();
    }
    EXPECT_EQ(engine.MediaVolume(), -3000);
    EXPECT_EQ(engine.MediaBalance(), -3000);
}

// The seek bar's knob and the label that takes its mouse events.
struct SeekBar
{
    // Both parts are found by object name and are null when the bar lacks them. The other methods
    // use them unchecked, so the tests assert them first.
    explicit SeekBar(QWidget *bar)
        : bar(bar), knob(bar->findChild<QWidget *>(QStringLiteral("Slider"))),
          label(bar->findChild<QLabel *>(QStringLiteral("lblPercent")))
    {
    }
    // The knob's place from 0 at the left end to 1 at the right, measured over the way its left
    // edge can travel. With a bar of 300, a knob of 20 and the knob at 140, that is 140 / 280 =
    // 0.5.
    double share() const { return double(knob->x()) / double(bar->width() - knob->width()); }
    // Turns an x on the bar into a point on the label, by taking off the knob's place on the bar
    // and the label's place on the knob. With the knob at 100 and the label at 2, bar x 150
    // becomes 48. The knob's present place goes into it, so the result is stale once the knob has
    // moved.
    QPoint onLabel(int barX) const { return {barX - knob->x() - label->x(), knob->height() / 2}; }
    void dragTo(int barX)
    {
        // Two pixels inside the knob's left edge. After the drag the edge therefore trails the
        // pointer by about that much.
        const int grab = knob->x() + 2;
        QTest::mousePress(label, Qt::LeftButton, {}, onLabel(grab));
        QTest::mouseMove(label, onLabel((grab + barX) / 2));
        // The point is worked out anew, since the move before has already carried the knob, and
        // the label with it, halfway along.
        QTest::mouseMove(label, onLabel(barX));
        QTest::mouseRelease(label, Qt::LeftButton, {}, onLabel(barX));
    }

    QWidget *bar;
    QWidget *knob;
    QLabel *label;
};

TEST_F(TransportWiring, TheSeekBarFollowsTheSongAndOnlyItsDragSeeks)
{
    // 2.5 s makes the bar's Max 2 (half to even): one second is then half the track.
    open(2, 2.5);
    SeekBar seek(child(*window, "KelSlider1"));
    ASSERT_TRUE(seek.knob && seek.label);
    click("imgPlay");
    engine.scriptPosition(1.0);
    engine.clearCalls();
    tick();
    // The tolerance leaves room for the knob standing on whole pixels.
    EXPECT_NEAR(seek.share(), 0.5, 0.02);
    // The tick moves the knob by program; if that were taken for a drag, each tick would seek in
    // the song it is only following.
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(QLatin1Char(',')).toStdString();

    // Paused: the knob stays where it is.
    click("imgPause");
    // The position is set back near the start, so a knob that still followed would visibly leave
    // the middle.
    engine.scriptPosition(0.2);
    engine.clearCalls();
    tick();
    EXPECT_NEAR(seek.share(), 0.5, 0.02);
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(QLatin1Char(',')).toStdString();
}

TEST_F(TransportWiring, TheSeekBarsRangeFollowsALengthLearntAfterTheOpen)
{
    // The song opens with an estimate of 100 s; the engine learns later that it lasts 200 s.
    open(1, 100.0);
    SeekBar seek(child(*window, "KelSlider1"));
    ASSERT_TRUE(seek.knob && seek.label);
    click("imgPlay");
    engine.scriptPosition(50.0);
    tick();
    EXPECT_NEAR(seek.share(), 0.5, 0.02);
    engine.scriptDurationChange(200.0);
    tick();
    EXPECT_NEAR(seek.share(), 0.25, 0.02); // the same place, on a track twice as long
}

TEST_F(TransportWiring, DraggingTheKnobSeeksToWholePercentsOfTheLengthAndNothingElse)
{
    const double length = 240.0;
    open(1, length);
    SeekBar seek(child(*window, "KelSlider1"));
    ASSERT_TRUE(seek.knob && seek.label);
    // The way the knob's left edge can travel, the same measure share() divides by.
    const int track = seek.bar->width() - seek.knob->width();

    struct Case
    {
        const char *name;
        bool paused;
        int barX;
        double position; // < 0: a whole percent near the knob's place
    };
    // The first two drags overshoot the bar by 40 pixels and must land exactly on the length and
    // on 0. The other two end inside the track, where only a whole percent can be expected, as the
    // pixel width of the bar decides which one.
    const Case cases[] = {{"past the right end", false, seek.bar->width() + 40, length},
                          {"past the left end", false, -40, 0.0},
                          {"a third of the way", false, track / 3, -1},
                          {"while paused", true, track * 3 / 4, -1}};
    for (const Case &c : cases) {
        engine.clearCalls();
        click("imgPlay");
        if (c.paused)
            click("imgPause");
        // Kept to show that a drag leaves a playing song playing and a paused one paused.
        const int state = engine.MediaState();
        engine.clearCalls();
        seek.dragTo(c.barX);

        ASSERT_FALSE(engine.calls().isEmpty()) << c.name;
        for (const QString &call : engine.calls())
            EXPECT_TRUE(call.startsWith(QLatin1String("MediaPosition "))) << c.name << ": " << call.toStdString();
        EXPECT_EQ(engine.MediaState(), state) << c.name;
        const double percent = engine.MediaPosition() / length * 100.0;
        if (c.position >= 0) {
            EXPECT_DOUBLE_EQ(engine.MediaPosition(), c.position) << c.name;
        } else {
            // With a length of 240 s, 33 percent is 79.2 s, which gives 33 again here. The tiny
            // tolerance covers floating point rounding only.
            EXPECT_NEAR(percent, std::round(percent), 1e-9) << c.name;
            // One and a half percent covers both the rounding to whole percents and the knob's
            // whole pixels.
            EXPECT_NEAR(percent, seek.share() * 100.0, 1.5) << c.name;
        }
    }
}

TEST_F(TransportWiring, APressOnTheSeekBarsTrackSeeksThereAndTheKnobFollowsUntilTheRelease)
{
    const double length = 240.0;
    open(1, length);
    SeekBar seek(child(*window, "KelSlider1"));
    ASSERT_TRUE(seek.knob && seek.label);
    click("imgPlay");
    const int state = engine.MediaState();
    // The knob's middle height in the bar's coordinates, since these events go to the bar itself
    // and not to the label on the knob.
    const int y = seek.knob->y() + seek.knob->height() / 2;
    const auto positionShare = [&] { return engine.MediaPosition() / length; };

    // The first press is to the right of the knob, which stands at the start; the second is to its
    // left, as the first pass leaves it beyond two thirds. So the track is tried on both sides.
    for (const int x : {seek.bar->width() * 2 / 3, seek.bar->width() / 4}) {
        SCOPED_TRACE(x);
        ASSERT_FALSE(seek.knob->geometry().contains(x, y)); // the track, not the knob
        engine.clearCalls();
        QTest::mousePress(seek.bar, Qt::LeftButton, {}, {x, y});
        // An assertion that ends the test, because the next line reads the first call.
        ASSERT_EQ(engine.calls().size(), 1) << engine.calls().join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(engine.calls()[0].startsWith(QLatin1String("MediaPosition ")));
        EXPECT_LE(std::abs(seek.knob->x() + seek.knob->width() / 2 - x), 1); // middle under the pointer
        EXPECT_NEAR(positionShare(), seek.share(), 0.01);

        QTest::mouseMove(seek.bar, {x + 30, y}); // held: the knob and the song follow
        EXPECT_LE(std::abs(seek.knob->x() + seek.knob->width() / 2 - (x + 30)), 1);
        EXPECT_NEAR(positionShare(), seek.share(), 0.01);
        QTest::mouseRelease(seek.bar, Qt::LeftButton, {}, {x + 30, y});

        engine.clearCalls();
        QTest::mouseMove(seek.bar, {x, y}); // released: nothing follows
        EXPECT_TRUE(engine.calls().isEmpty());
        EXPECT_EQ(engine.MediaState(), state);
    }
}

TEST_F(TransportWiring, WhenTheListHasPlayedToItsEndOrIsStoppedTheKnobIsBackAtTheStart)
{
    // The display says 0:00/0:00 then; the knob says the same.
    struct Case
    {
        const char *name;
        bool stop; // stopped by the user rather than played to the end of the list
    };
    for (const Case c : {Case{"the album played to its end", false}, Case{"Stop", true}}) {
        SCOPED_TRACE(c.name);
        songs.clear();
        open(2, 120.0);
        SeekBar seek(child(*window, "KelSlider1"));
        ASSERT_TRUE(seek.knob && seek.label);
        // Play starts the song selected in the list, so the last one is chosen here to bring the
        // end of the list near.
        window->findChild<PlaylistView *>(QStringLiteral("lstPlayList1"))->selectAndShowSong(2);
        click("imgPlay"); // the last song
        engine.scriptPosition(119.6);
        tick();
        ASSERT_GT(seek.share(), 0.98) << "the knob at the right end while the song ends";
        if (c.stop)
            click("imgStop");
        else
            engine.scriptEnd();
        // Only this tick lets the window act on the end reported by the engine and bring the
        // display up to date.
        tick();
        // Playing past the last song makes the first one current again, while Stop stays on song
        // 2.
        EXPECT_EQ(window->controller().playOrder().Current(), c.stop ? 2 : 1);
        EXPECT_TRUE(child<QLabel>(*window, "Label2")->text().endsWith(QLatin1String("0:00/0:00")))
            << child<QLabel>(*window, "Label2")->text().toStdString();
        EXPECT_EQ(seek.knob->x(), 0);
        // The old window goes before the next pass opens its own on the same engine.
        window.reset();
    }
}

TEST_F(TransportWiring, OnlyTheLeftButtonOnTheSeekBarsTrackMovesTheKnobAndARightClickOpensTheWindowMenu)
{
    struct Case
    {
        const char *name;
        bool loaded;
        Qt::MouseButton button;
        bool moves;
    };
    const Case cases[] = {{"right, nothing loaded", false, Qt::RightButton, false},
                          {"middle, nothing loaded", false, Qt::MiddleButton, false},
                          {"right, a song playing", true, Qt::RightButton, false},
                          {"left, a song playing", true, Qt::LeftButton, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        songs.clear();
        if (c.loaded) {
            open(1, 240.0);
            click("imgPlay");
        } else {
            // With no playlist file to load, the window starts with an empty list.
            QFile::remove(app + QStringLiteral("playlist.mpl"));
            window = start();
        }
        window->show();
        // A popup menu needs a window that is really on the screen, so the test waits for it to be
        // exposed before pressing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        SeekBar seek(child(*window, "KelSlider1"));
        ASSERT_TRUE(seek.knob && seek.label);
        engine.clearCalls();
        const QPoint at(seek.bar->width() * 2 / 3, seek.knob->y() + seek.knob->height() / 2);
        ASSERT_FALSE(seek.knob->geometry().contains(at));
        QTest::mousePress(seek.bar, c.button, {}, at);
        // The knob of a fresh window stands at 0 and no tick is sent here, so any place above 0
        // comes from the press.
        EXPECT_EQ(seek.knob->x() > 0, c.moves);
        EXPECT_EQ(engine.calls().isEmpty(), !c.moves) << engine.calls().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(QApplication::activePopupWidget() == window->findChild<QMenu *>(QStringLiteral("mnuForm")),
                  c.button == Qt::RightButton);
        // An open popup takes the mouse and would still be there in the next case, so it is closed
        // before the release.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QTest::mouseRelease(seek.bar, c.button, {}, at);
        window.reset();
    }
}

TEST_F(TransportWiring, ASongShorterThanHalfASecondPlaysWithoutTroublingTheSeekBar)
{
    // 0.4 s rounds to a Max of 0, which leaves the bar an empty range.
    open(2, 0.4);
    SeekBar seek(child(*window, "KelSlider1"));
    ASSERT_TRUE(seek.knob);
    click("imgPlay");
    const int knobAt = seek.knob->x();
    tick(); // the empty range takes the position without moving the knob
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seek.knob->x(), knobAt);
    EXPECT_EQ(window->controller().playOrder().Current(), 1);  // still playing: no end reported yet
    // The end comes from the engine's report and not from the bar's range, so even here the next
    // tick moves on to song 2.
    engine.scriptEnd();
    tick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->controller().playOrder().Current(), 2);
}

TEST_F(TransportWiring, WithoutTheSliderLibraryThePlayerStillPlays)
{
    const QString song = dir.path() + QStringLiteral("/song.wav");
    ASSERT_TRUE(fixtures::makeToneWav(song, 0.2));
    // The file holds a tone of only 0.2 s, but the scripted engine is told to report 65 s for it,
    // so the display has a length worth checking.
    engine.setDurationFor(song, 65.0);
    ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), song.toUtf8() + "\r\n"));
    const QString nowhere = dir.path() + QStringLiteral("/no-plugins");
    // The window is built by hand so that it can be given a single plugin directory that doesn't
    // exist. Messages are collected in the fixture's list, and questions get the fixture's
    // prepared answer.
    frmMain w(PlayerServices{engine, store, [this](const QString &text) { messages << text; },
                              [this](const QString &, const QString &) { return answer; }, {nowhere}});
    const common::Outcome<> started = w.controller().Form_Load();
    // Loading must succeed even though the library is not found; the failure shows only as the one
    // message checked next.
    ASSERT_TRUE(started) << started.message().toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("libkelslider.so"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(nowhere)) << messages[0].toStdString();
    EXPECT_TRUE(child(w, "KelSlider1")); // an empty strip holds the seek bar's place

    auto *timer = child<QTimer>(w, "Timer1");
    // Stopped so that no tick of its own comes in between. Raising timeout by name below then
    // gives exactly one tick, after the position has been set.
    timer->stop();
    QTest::mouseClick(child(w, "imgPlay"), Qt::LeftButton);
    engine.scriptPosition(60.0);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(child<QLabel>(w, "Label2")->text(), QStringLiteral("Playing                 1:00/1:05"));
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);
    // Playing and ticking without the seek bar must not add further messages to the one from the
    // start.
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
