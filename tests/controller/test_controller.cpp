// The player controller without a window: start-up and shut-down, the playlist's slide, the state
// it keeps (the volume, the balance, the views, the options) and the colours, on the scripted engine
// and a recording view. What the window would show is what the
// controller told the view.
#include "tests/controller/InstallFixture.h"

#include "tests/support/FakeMediaEngine.h"
#include "player/settings/ColorValue.h"
#include "player/settings/MoreFormatsSetting.h"
#include "player/settings/PlaybackSettings.h"
#include "player/settings/PlaylistColumnsSetting.h"
#include "player/settings/PreferId3v2Setting.h"
#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"
#include "player/shell/controller/PlayerController.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <optional>

namespace {

// The controls by the names the window gives them, so the view's log reads as the window would.
QString nameOf(TextControl control)
{
    switch (control) {
    case TextControl::lstPlayList1: return QStringLiteral("lstPlayList1");
    case TextControl::Label1: return QStringLiteral("Label1");
    case TextControl::Label2: return QStringLiteral("Label2");
    case TextControl::cbRepeat: return QStringLiteral("cbRepeat");
    case TextControl::cbShuffle: return QStringLiteral("cbShuffle");
    }
    return QStringLiteral("unknown text control %1").arg(int(control));
}

QString nameOf(BackControl control)
{
    switch (control) {
    case BackControl::lstPlayList1: return QStringLiteral("lstPlayList1");
    case BackControl::frmMain: return QStringLiteral("frmMain");
    case BackControl::cbRepeat: return QStringLiteral("cbRepeat");
    case BackControl::cbShuffle: return QStringLiteral("cbShuffle");
    }
    return QStringLiteral("unknown back control %1").arg(int(control));
}

class RecordingView : public PlayerView
{
public:
    void setPicture(SkinControl control, const QPixmap &picture) override
    {
        if (!picture.isNull())
            pictures << skinControlName(control);
    }
    void setStatePicture(StateButton, const QPixmap &) override {}
    common::Outcome<> setKnobBitmap(const QString &) override { return common::Done; }
    void setSongLabel(const QString &text) override { songLabel = text; }
    void setStatusLabel(const QString &) override {}
    void setCaption(const QString &text) override { caption = text; }
    void setForeColor(TextControl control, const QColor &color) override
    {
        fore[control] = color;
        painted << QStringLiteral("fore ") + nameOf(control);
    }
    void setBackColor(BackControl control, const QColor &color) override
    {
        back[control] = color;
        painted << QStringLiteral("back ") + nameOf(control);
    }
    void setShowPlaylistTextColor(const QColor &color) override { showPlaylistColors << color.name(); }
    void setFont(TextControl control, const QFont &font) override { fonts[control] = font; }
    void setCheckState(PlayerCheck box, int state) override { checks[int(box)] = state; }
    void setSliderValue(PlayerSlider slider, int value) override { sliders[int(slider)] = value; }
    void setSeekMax(int32_t) override {}
    void setSeekMin(int32_t) override {}
    void setSeekValue(float) override {}
    int32_t SeekPercent() const override { return 0; }
    int SelectedSong() const override { return 0; }
    void selectAndShowSong(int) override {}
    void ShowPlaylistMenu(const QPoint &) override {}
    void showMessageBox(const QString &text) override { log << QStringLiteral("box ") + text; }
    QStringList OpenFileNames(const QString &, DialogFolders &) override { return {}; }
    QString SaveFileName(const QString &, DialogFolders &) override { return {}; }
    bool AskYesNo(const QString &, const QString &) override { return false; }
    std::unique_ptr<PlaylistProgress> StartProgress(const QString &) override { return nullptr; }
    bool dialogOpen() const override { return modal; }
    float panelHeight(SkinControl panel) const override
    {
        return panel == SkinControl::Picture4 ? kPlaylistPanel : 600.0f;
    }
    void placeMovingParts(const WindowGeometry &geometry) override
    {
        log << QStringLiteral("place");
        firstRowTop = geometry.rowTop(0);
    }
    void beginSlide(bool showing) override
    {
        log << (showing ? QStringLiteral("begin show") : QStringLiteral("begin hide"));
    }
    void paintSlideStep() override
    {
        log << QStringLiteral("paint");
        if (onPaint)
            onPaint();
    }
    void endSlide(bool shown) override { log << (shown ? QStringLiteral("end shown") : QStringLiteral("end hidden")); }
    void setPlaylistGrowth(float growth) override { log << QStringLiteral("grow %1").arg(growth); }
    void setWidthGrowth(float) override {}
    QSizeF screenRoom() const override { return {1e9, 1e9}; }
    std::optional<QPoint> windowPlace() const override { return std::nullopt; }
    void placeWindow(std::optional<QPoint>) override {}
    void setCompactChecked(bool on) override
    {
        compact = on;
        log << (on ? QStringLiteral("compact marked") : QStringLiteral("compact unmarked"));
    }
    void raiseWindow() override { log << QStringLiteral("raise"); }
    void closeWindow() override { log << QStringLiteral("close"); }
    void windowUnloading() override { log << QStringLiteral("unloading"); }
    void cancelDialogs() override { log << QStringLiteral("cancel dialogs"); }

    static constexpr float kPlaylistPanel = 2700.0f;
    QStringList log;
    QStringList pictures;
    QStringList painted;
    QString songLabel;
    QString caption;
    std::map<TextControl, QColor> fore;
    std::map<BackControl, QColor> back;
    std::map<TextControl, QFont> fonts;
    QStringList showPlaylistColors;
    int checks[2] = {};
    int sliders[2] = {};
    bool compact = false;
    bool modal = false;
    float firstRowTop = 0;
    std::function<void()> onPaint;
};

// A player on the install folder, store and engine of the fixture, with a recording view in the
// window's place: no window is linked into this test.
class Controller : public InstallFixture
{
protected:
    PlayerController &make()
    {
        player = std::make_unique<PlayerController>(
            PlayerServices{engine, store, [this](const QString &text) { messages << text; },
                           [this](const QString &, const QString &) { return answer; }},
            view);
        return *player;
    }

    RecordingView view;
    std::unique_ptr<PlayerController> player;
};

TEST_F(Controller, StartsAndEndsOnTheViewAlone)
{
    const QString song = dir.path() + QStringLiteral("/song.wav");
    ASSERT_TRUE(fixtures::makeToneWav(song, 0.2));
    ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), song.toUtf8() + "\r\n"));
    PlayerController &p = make();
    QStringList order;
    QObject::connect(&p, &PlayerController::Unloading, [&] { order << QStringLiteral("Unloading") << view.log; });

    const common::Outcome<> started = p.Form_Load();
    ASSERT_TRUE(started) << started.message().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(p.state().sAppPath, app);
    ASSERT_EQ(p.playlist().model().Count(), 1);
    EXPECT_EQ(p.playlist().model().Path(1), song);
    // Every panel and button of the skin got its picture.
    for (const char *name :
         {"imgPrev", "imgPlay", "imgPause", "imgStop", "imgNext", "Picture2", "Picture3", "Picture4"})
        EXPECT_TRUE(view.pictures.contains(QString::fromLatin1(name))) << name;

    // Shut-down: the desktop hears first, then the window's dialogs close, then the list is saved.
    ASSERT_TRUE(QFile::remove(app + QStringLiteral("playlist.mpl")));
    p.state().options.savePlaylist = true;
    view.log.clear();
    p.Form_Unload();
    EXPECT_EQ(order, QStringList{QStringLiteral("Unloading")});
    EXPECT_EQ(view.log, QStringList{QStringLiteral("unloading")});
    EXPECT_EQ(fixtures::readAll(app + QStringLiteral("playlist.mpl")), song.toUtf8() + "\r\n");

    // Once only: a second close saves nothing and tells no one.
    ASSERT_TRUE(QFile::remove(app + QStringLiteral("playlist.mpl")));
    p.Form_Unload();
    EXPECT_EQ(order.size(), 1);
    EXPECT_EQ(view.log.size(), 1);
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("playlist.mpl")));
}

TEST_F(Controller, TheSlideRunsInStepsAndIgnoresAToggleMeanwhile)
{
    PlayerController &p = make();
    const float start = WindowGeometry().rowTop(0);
    int busyPaints = 0;
    view.onPaint = [&] {
        busyPaints += p.Busy() && p.sliding();
        // A toggle that arrives during the slide (a click, a menu item) is ignored.
        p.TogglePlaylist();
    };

    p.TogglePlaylist();
    QStringList expected{QStringLiteral("begin hide")};
    for (int i = 0; i < WindowGeometry::kSlideSteps; ++i)
        expected << QStringLiteral("place") << QStringLiteral("paint");
    expected << QStringLiteral("end hidden");
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(busyPaints, WindowGeometry::kSlideSteps);
    EXPECT_TRUE(p.playlistHidden());
    EXPECT_FALSE(p.canResizeHeight()) << "the bottom edge is the playlist's, and it is away";
    EXPECT_FALSE(p.sliding());
    EXPECT_FALSE(p.Busy());
    // The row went up by the playlist panel's height, the step the geometry takes per slide.
    const float slid = WindowGeometry::kSlideSteps * RecordingView::kPlaylistPanel / WindowGeometry::kStepDivisor;
    EXPECT_NEAR(view.firstRowTop, start - slid, 0.5);
    EXPECT_NEAR(p.windowGeometry().rowTop(0), view.firstRowTop, 0.01);

    // And back down again.
    view.onPaint = nullptr;
    view.log.clear();
    p.TogglePlaylist();
    EXPECT_EQ(view.log.first(), QStringLiteral("begin show"));
    EXPECT_EQ(view.log.last(), QStringLiteral("end shown"));
    EXPECT_NEAR(p.windowGeometry().rowTop(0), start, 0.5);
    EXPECT_FALSE(p.playlistHidden());
    EXPECT_TRUE(p.canResizeHeight());

    // A dialog of the player keeps requests from outside waiting too.
    view.modal = true;
    EXPECT_TRUE(p.Busy());
}

TEST_F(Controller, TheCompactViewIsTheControllersAndItsMarkIsShown)
{
    PlayerController &p = make();
    const float fullTop = p.windowGeometry().stripTop();
    p.ToggleCompact();
    EXPECT_TRUE(p.compact());
    EXPECT_EQ(view.log, (QStringList{QStringLiteral("compact marked"), QStringLiteral("place")}));
    EXPECT_FALSE(p.canResizeHeight()) << "the compact strip has no bottom edge to drag";
    EXPECT_TRUE(p.canResizeWidth());
    EXPECT_NE(p.windowGeometry().stripTop(), fullTop);
    view.log.clear();
    p.ToggleCompact();
    EXPECT_FALSE(p.compact());
    EXPECT_EQ(view.log, (QStringList{QStringLiteral("compact unmarked"), QStringLiteral("place")}));
    EXPECT_TRUE(p.canResizeHeight());
}

// The settings file's lines as the shipped one has them, some changed: the line numbers are the
// file's (1 Playlist Font Color, 2 All Other Font Color, 3 Playlist Font Name, 4 Other Font Name,
// 7 Confirm Delete, 8 Save Playlist, 9 Save Settings, 10 Scroll Title, 13 Volume, 14
// Balance, 15 Player Title).
QByteArray settingsWith(const QString &shipped, const std::map<int, QByteArray> &changed)
{
    QList<QByteArray> lines = fixtures::readAll(shipped).split('\n');
    for (const auto &[number, text] : changed)
        lines[number - 1] = text + "\r";
    return lines.join('\n');
}

// What the settings file and the user's store hold reaches the view, the playlist, the transport and
// the engine at start, and the controller answers from what it keeps.
TEST_F(Controller, TheViewIsToldTheStoredStateAtStart)
{
    struct Case
    {
        const char *name;
        QByteArray volume, balance;
        int shownVolume, shownBalance;
    };
    const Case cases[] = {
        {"within the sliders' ranges", "-1200", "300", -1200, 300},
        {"held within them", "500", "-4000", 0, -3000},
        {"the ends", "-3000", "3000", -3000, 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"),
                                       settingsWith(skinSource() + QStringLiteral("/skin.ini"),
                                                    {{7, "False //Confirm Delete"},
                                                     {10, "True //Scroll Title"},
                                                     {13, c.volume + " //Volume"},
                                                     {14, c.balance + " //Balance"},
                                                     {15, "Mine //Player Title"}})));
        WritePreferID3v2(RegistryStore(store), false);
        WriteGapless(RegistryStore(store), false);
        WriteReplayGain(RegistryStore(store), 2);
        view = RecordingView();
        PlayerController &p = make();
        QSignalSpy controls(&p, &PlayerController::ControlsChanged);
        ASSERT_TRUE(p.Form_Load());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

        EXPECT_EQ(view.sliders[int(PlayerSlider::Slider1)], c.shownVolume);
        EXPECT_EQ(view.sliders[int(PlayerSlider::Slider2)], c.shownBalance);
        EXPECT_EQ(p.volumePosition(), c.shownVolume);
        EXPECT_EQ(p.balancePosition(), c.shownBalance);
        EXPECT_EQ(controls.count(), c.shownVolume != 0 ? 1 : 0) << "the desktop hears of a volume that changed";
        EXPECT_FALSE(view.compact);
        EXPECT_FALSE(p.compact());
        EXPECT_FALSE(p.playlistHidden());

        PlayerOptions expected;
        expected.saveSettings = true;
        expected.savePlaylist = true;
        expected.scrollTitle = true;
        expected.confirmDelete = false;
        expected.playerName = QStringLiteral("Mine");
        expected.preferId3v2 = false;
        expected.moreFormats = true; // nothing stored
        expected.gapless = false;
        expected.replayGain = 2;
        EXPECT_EQ(p.options(), expected);
        EXPECT_FALSE(p.playlist().PreferId3v2());
        EXPECT_TRUE(p.playlist().MoreFormats());
        EXPECT_FALSE(p.transport().Gapless());
        EXPECT_EQ(engine.MediaReplayGain(), 2);
        player.reset();
    }
}

// A change made through the controller is kept by it, shown, heard by the engine and stored; what a
// view's control might hold meanwhile is never read back.
TEST_F(Controller, AChangeThroughTheControllerIsKeptAndStored)
{
    PlayerController &p = make();
    ASSERT_TRUE(p.Form_Load());
    ASSERT_TRUE(p.options().saveSettings) << "the shipped settings save on the way out";
    QSignalSpy controls(&p, &PlayerController::ControlsChanged);
    engine.clearCalls();

    p.moveVolume(-700);
    p.moveBalance(-250);
    p.moveVolume(-9000); // past the slider's end: held at it
    EXPECT_EQ(view.sliders[int(PlayerSlider::Slider1)], -3000);
    EXPECT_EQ(view.sliders[int(PlayerSlider::Slider2)], -250);
    EXPECT_EQ(controls.count(), 2);
    EXPECT_EQ(engine.calls(), (QStringList{QStringLiteral("MediaVolume -700"), QStringLiteral("MediaBalance -250"),
                                           QStringLiteral("MediaVolume -3000")}));
    p.moveVolume(-700);

    const RegistryStore kept(store);
    const QVariant nothing(qint32(-1));
    ASSERT_EQ(ReadRegistryValue(kept, kRegistryKeyPath, kGaplessValue, nothing), nothing);
    PlayerOptions options = p.options();
    options.gapless = false;
    options.replayGain = 1;
    options.scrollTitle = true;
    options.playerName = QStringLiteral("Other");
    p.setOptions(options);
    EXPECT_EQ(p.options(), options);
    EXPECT_FALSE(p.transport().Gapless());
    EXPECT_EQ(engine.MediaReplayGain(), 1);
    EXPECT_FALSE(ReadGapless(kept));
    EXPECT_EQ(ReadReplayGain(kept), 1);
    // What did not change is not written.
    EXPECT_EQ(ReadRegistryValue(kept, kRegistryKeyPath, kMoreFormatsValue, nothing), nothing);
    EXPECT_EQ(ReadRegistryValue(kept, kRegistryKeyPath, kPreferId3v2Value, nothing), nothing);

    // The equalizer and the list's columns the same way: kept in the store, read back from it.
    EqualizerSetting equalizer = p.equalizer();
    ASSERT_FALSE(equalizer.on());
    equalizer.setOn(true);
    ASSERT_TRUE(equalizer.choosePreset(QStringLiteral("Rock")));
    p.keepEqualizer(equalizer);
    EXPECT_TRUE(ReadEqualizer(kept).on());
    EXPECT_EQ(ReadEqualizer(kept).gains(), equalizer.gains());
    EXPECT_EQ(p.equalizer().gains(), equalizer.gains());
    p.applyEqualizer(equalizer.gains());
    EXPECT_EQ(engine.MediaEqualizer(), equalizer.gains());
    p.choosePlaylistColumns(2);
    EXPECT_EQ(ReadPlaylistColumns(kept, 3), 2);
    EXPECT_EQ(p.playlistColumns(3), 2);

    // Whatever the view's sliders say now, the settings file gets what the controller keeps.
    view.sliders[0] = view.sliders[1] = 5;
    p.Form_Unload();
    const QByteArray saved = fixtures::readAll(images + QStringLiteral("skin.ini"));
    for (const char *line : {"-700 //Volume", "-250 //Balance", "True //Scroll Title", "Other //Player Title"})
        EXPECT_TRUE(saved.contains(line)) << line << "\n" << saved.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Controller, ColoursKeepTheirValuesAndPaintOnlyTheirControl)
{
    // As start-up leaves them before the settings file: the system's window text on the system's
    // window for the list, white on black for the rest.
    const qint32 systemText = static_cast<qint32>(0x80000008);
    const qint32 systemWindow = static_cast<qint32>(0x80000005);
    const qint32 red = 0x0000FF;
    const qint32 green = 0x00FF00;
    struct Case
    {
        const char *name;
        std::optional<TextControl> text; // else `back`
        BackControl back;
        qint32 value;
        QString painted;
        qint32 listFore, otherFore, listBack, windowBack;
    };
    const Case cases[] = {
        {"the list's text keeps a system colour as given", TextControl::lstPlayList1, {}, systemWindow, "fore lstPlayList1",
         systemWindow, 0xFFFFFF, systemWindow, 0},
        {"cbRepeat's text colour is the one the labels share", TextControl::cbRepeat, {}, red, "fore cbRepeat", systemText,
         red, systemWindow, 0},
        {"a label's own colour paints it but keeps the shared value", TextControl::Label2, {}, green, "fore Label2",
         systemText, 0xFFFFFF, systemWindow, 0},
        {"the list's background is its own", std::nullopt, BackControl::lstPlayList1, red, "back lstPlayList1", systemText,
         0xFFFFFF, red, 0},
        {"the window's background is the check boxes' value too", std::nullopt, BackControl::frmMain, green, "back frmMain",
         systemText, 0xFFFFFF, systemWindow, green},
        {"a check box's own background keeps the window's value", std::nullopt, BackControl::cbShuffle, red, "back cbShuffle",
         systemText, 0xFFFFFF, systemWindow, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.painted.clear();
        PlayerController &p = make();
        if (c.text)
            p.setForeColor(*c.text, c.value);
        else
            p.setBackColor(c.back, c.value);
        EXPECT_EQ(view.painted, QStringList{c.painted});
        // The control shows the colour the value names (a system colour as the palette has it).
        EXPECT_EQ(c.text ? view.fore[*c.text] : view.back[c.back], ColorFromValue(c.value));
        EXPECT_EQ(p.foreColor(TextControl::lstPlayList1), c.listFore);
        EXPECT_EQ(p.foreColor(TextControl::Label1), c.otherFore);
        EXPECT_EQ(p.foreColor(TextControl::cbShuffle), c.otherFore);
        EXPECT_EQ(p.backColor(BackControl::lstPlayList1), c.listBack);
        EXPECT_EQ(p.backColor(BackControl::cbRepeat), c.windowBack);
    }
}

// The settings file's values on the way out: one per line, before its "//".
QStringList savedValues(const QString &path)
{
    QStringList values;
    for (const QByteArray &line : fixtures::readAll(path).split('\n'))
        if (const qsizetype mark = line.indexOf(" //"); mark >= 0)
            values << QString::fromLocal8Bit(line.left(mark));
    return values;
}

constexpr TextControl kOtherTextControls[] = {TextControl::Label1, TextControl::Label2, TextControl::cbRepeat,
                                              TextControl::cbShuffle};

// The settings file's fonts and text colours reach the view at start, and from then on the
// controller answers from what it keeps: controls changed behind its back are never read, neither
// by the "Show Playlist" label's press nor by the settings file on the way out.
TEST_F(Controller, TheStoredFontsAndTextColoursAreShownAndKeptNotReadBack)
{
    const qint32 systemText = static_cast<qint32>(0x80000008);
    struct Case
    {
        const char *name;
        QByteArray listName, otherName; // as the file has them
        QString listFamily, otherFamily;
        qint32 listColor, otherColor;
    };
    const Case cases[] = {
        {"two names and two colours", "DejaVu Serif", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu Sans Mono", 0x0000FF,
         0x00FF00},
        {"spaces around a name are not the name's", "  Liberation Mono ", "DejaVu Sans ", "Liberation Mono",
         "DejaVu Sans", 0x102030, 0xFFFFFF},
        {"a system colour kept as its number", "DejaVu Sans", "DejaVu Serif", "DejaVu Sans", "DejaVu Serif", systemText,
         0x000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"),
                                       settingsWith(skinSource() + QStringLiteral("/skin.ini"),
                                                    {{1, QByteArray::number(c.listColor) + " //Playlist Font Color"},
                                                     {2, QByteArray::number(c.otherColor) + " //All Other Font Color"},
                                                     {3, c.listName + " //Playlist Font Name"},
                                                     {4, c.otherName + " //Other Font Name"},
                                                     {9, "True //Save Settings"}})));
        view = RecordingView();
        PlayerController &p = make();
        ASSERT_TRUE(p.Form_Load());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

        ASSERT_TRUE(view.fonts.count(TextControl::lstPlayList1));
        EXPECT_EQ(view.fonts[TextControl::lstPlayList1].family(), c.listFamily);
        EXPECT_EQ(view.fore[TextControl::lstPlayList1], ColorFromValue(c.listColor));
        for (const TextControl control : kOtherTextControls) {
            SCOPED_TRACE(nameOf(control).toStdString());
            ASSERT_TRUE(view.fonts.count(control));
            EXPECT_EQ(view.fonts[control].family(), c.otherFamily);
            EXPECT_EQ(view.fore[control], ColorFromValue(c.otherColor));
            EXPECT_EQ(p.font(control).name, c.otherFamily);
        }
        EXPECT_EQ(p.font(TextControl::lstPlayList1).name, c.listFamily);

        // Whatever the view's controls hold now, the answers are the controller's.
        for (auto &[control, font] : view.fonts)
            font = QFont(QStringLiteral("Behind Its Back"));
        for (auto &[control, color] : view.fore)
            color = QColor(Qt::magenta);
        p.skin().MouseDown(SkinControl::cmdShowPlaylist);
        p.skin().MouseUp(SkinControl::cmdShowPlaylist);
        EXPECT_EQ(view.showPlaylistColors,
                  (QStringList{ColorFromValue(c.listColor).name(), ColorFromValue(c.otherColor).name()}))
            << "pressed, the label takes the list's text colour; let go, the song label's";
        p.Form_Unload();
        const QStringList saved = savedValues(images + QStringLiteral("skin.ini"));
        ASSERT_EQ(saved.size(), 15);
        EXPECT_EQ(saved.mid(0, 4), (QStringList{QString::number(c.listColor), QString::number(c.otherColor),
                                                c.listFamily, c.otherFamily}));
        player.reset();
    }
}

// A font changed through the controller, as the font commands change it, is kept, shown and
// saved; only the properties set go over the font a control inherits.
TEST_F(Controller, AFontChangedThroughTheControllerIsShownAndSaved)
{
    ASSERT_TRUE(QFile::remove(images + QStringLiteral("skin.ini")));
    // The player's look gives the application's font a size, as the window's start does.
    const QFont before = QGuiApplication::font();
    const auto restore = qScopeGuard([&] { QGuiApplication::setFont(before); });
    QFont sized = before;
    sized.setPointSize(9);
    QGuiApplication::setFont(sized);
    PlayerController &p = make();
    ASSERT_TRUE(p.Form_Load());
    p.state().options.saveSettings = true;
    // Before any change a control draws with the application's font.
    const QFont application = QGuiApplication::font();
    EXPECT_EQ(p.font(TextControl::cbRepeat).name, application.family());
    EXPECT_EQ(p.font(TextControl::cbRepeat).size, 9);

    p.setFontName(TextControl::lstPlayList1, QStringLiteral("DejaVu Serif"));
    for (const TextControl control : kOtherTextControls) {
        p.setFontName(control, QStringLiteral("DejaVu Sans Mono"));
        p.setFontSize(control, 7);
        p.setFontItalic(control, true);
    }
    p.setFontBold(TextControl::cbShuffle, true);
    EXPECT_EQ(p.font(TextControl::lstPlayList1),
              (FontChoice{QStringLiteral("DejaVu Serif"), p.font(TextControl::lstPlayList1).size, false, false}));
    EXPECT_EQ(p.font(TextControl::cbRepeat), (FontChoice{QStringLiteral("DejaVu Sans Mono"), 7, false, true}));
    EXPECT_EQ(p.font(TextControl::cbShuffle), (FontChoice{QStringLiteral("DejaVu Sans Mono"), 7, true, true}));

    // The view was told each control's font; over a control's own, only what was set shows.
    QFont inherited(QStringLiteral("Inherited"));
    inherited.setPointSize(11);
    const QFont list = view.fonts[TextControl::lstPlayList1].resolve(inherited);
    EXPECT_EQ(list.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(list.pointSize(), 11) << "the size was not set: the control keeps the one it inherits";
    const QFont label = view.fonts[TextControl::Label2].resolve(inherited);
    EXPECT_EQ(label.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(label.pointSize(), 7);
    EXPECT_TRUE(label.italic());
    EXPECT_FALSE(label.bold());

    // The settings file gets the controller's names, whatever the view holds.
    for (auto &[control, font] : view.fonts)
        font = QFont(QStringLiteral("Behind Its Back"));
    p.Form_Unload();
    const QStringList saved = savedValues(images + QStringLiteral("skin.ini"));
    ASSERT_EQ(saved.size(), 15);
    EXPECT_EQ(saved[2], QStringLiteral("DejaVu Serif")) << "Playlist Font Name";
    EXPECT_EQ(saved[3], QStringLiteral("DejaVu Sans Mono")) << "Other Font Name";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Controller, CommandsRunWhatTheirButtonsRun)
{
    PlayerController &p = make();
    ASSERT_TRUE(p.Form_Load());
    const QString one = dir.path() + QStringLiteral("/one.wav");
    const QString two = dir.path() + QStringLiteral("/two.wav");
    ASSERT_TRUE(fixtures::makeToneWav(one, 0.2));
    ASSERT_TRUE(fixtures::makeToneWav(two, 0.2));
    engine.clearCalls();

    // Outside paths are added in order, and the first one added plays.
    p.OpenPaths({one, two}, true);
    // They come in from a walk beside this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.playlist().Walking(); }, 120000));
    EXPECT_EQ(p.playlist().model().Filenames(), (QStringList{one, two}));
    EXPECT_EQ(p.playOrder().Current(), 1);
    EXPECT_EQ(engine.MediaFile(), one);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Playing);

    p.runCommand(WindowCommand::Stop);
    EXPECT_EQ(engine.MediaState(), MediaEngine::Stopped);
    EXPECT_TRUE(p.state().bStoppedByUser);
    view.log.clear();
    p.runCommand(WindowCommand::Exit);
    p.Raise();
    EXPECT_EQ(view.log, (QStringList{QStringLiteral("close"), QStringLiteral("raise")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
