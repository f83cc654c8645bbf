// The keyboard of the real window, keys sent to the window as the window system sends them: each
// transport key runs what its button runs (the same engine commands, the same current song and
// stop flag, checked against a click on the button), the two toggles decide by the play state,
// Ctrl+Left and Ctrl+Right seek 5 s within the song, Ctrl+O and Ctrl+S open the playlist's dialogs,
// Ctrl+Q ends the player as Exit does, Ctrl+P opens the options dialog, Ctrl+E the equalizer. The list
// keeps its arrows and Delete; typing in the options dialog and the tag editor types and runs no
// key of the window; Esc closes the options dialog (applying it) and cancels the tag editor.
#include "WindowFixture.h"

#include "player/common/FileKinds.h"
#include "player/playlist/Playlist.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/settings/widgets/frmEqualizer.h"
#include "player/settings/widgets/frmOptions.h"
#include "tests/support/OptionWindows.h"
#include "player/skin/widgets/SkinButton.h"
#include "player/tags/widgets/FrmID3.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

QByteArray tagBlock(const QByteArray &title, const QByteArray &artist)
{
    const auto field = [](const QByteArray &text, int width) { return text.left(width).leftJustified(width, ' '); };
    return "TAG" + field(title, 30) + field(artist, 30) + field("", 30) + field("", 4) + field("", 30) + char(17);
}

// What a command left behind: the engine's commands and the two transport fields.
struct Outcome
{
    QStringList calls;
    int currentSong;
    bool stoppedByUser;

    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << "{" << o.calls.join(", ").toStdString() << "; current " << o.currentSong << "; stopped "
        << o.stoppedByUser << "}";
}

class Keys : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        engine.setDefaultDuration(600); // no song ends while a test runs
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        for (const char *path : {"/m/one.wav", "/m/two.wav", "/m/three.wav"})
            ASSERT_TRUE(window->controller().playlist().AddSong(QString::fromLatin1(path)));
        window->controller().state().options.confirmDelete = false;
        window->show();
        window->activateWindow();
        ASSERT_TRUE(becomesActive(window.get()));
        list = child<PlaylistView>(*window, "lstPlayList1");
        list->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), list);
    }

    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
    }

    // Song 1 current and open in the engine in the given state, song 2 selected.
    void prepare(int mediaState)
    {
        window->controller().playlist().order().makeCurrent(1);
        window->controller().state().bStoppedByUser = mediaState != MediaEngine::Playing && mediaState != MediaEngine::Paused;
        list->selectAndShowSong(2);
        engine.setMediaFile(mediaState == MediaEngine::NoFile ? QString() : QStringLiteral("/m/one.wav"));
        if (mediaState == MediaEngine::Playing || mediaState == MediaEngine::Paused)
            engine.MediaPlay();
        if (mediaState == MediaEngine::Paused)
            engine.MediaPause();
        ASSERT_EQ(engine.MediaState(), mediaState);
        engine.clearCalls();
    }

    // Waits until `top` is the window that keys go to.
    static bool becomesActive(QWidget *top)
    {
        return QTest::qWaitFor([top] { return QApplication::activeWindow() == top; });
    }

    Outcome outcome() const
    {
        return {engine.calls(), window->controller().playOrder().Current(), window->controller().state().bStoppedByUser};
    }

    // A key as the user presses it: through the active window, to whatever has the focus there.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *active = QApplication::activeWindow();
        ASSERT_TRUE(active);
        // The text a keyboard gives with the key: a letter, the space, or none (media keys, Esc,
        // arrows; and any key with Ctrl held, which types nothing).
        QString text;
        if (key >= Qt::Key_A && key <= Qt::Key_Z && !(modifiers & Qt::ControlModifier))
            text = QChar(char16_t((modifiers & Qt::ShiftModifier ? u'A' : u'a') + (key - Qt::Key_A)));
        else if (key == Qt::Key_Space)
            text = QStringLiteral(" ");
        QTest::sendKeyEvent(QTest::Click, active->windowHandle(), key, text, modifiers);
    }

    PlaylistView *list = nullptr;
};

// ---- the transport keys ----

struct TransportCase
{
    Qt::Key key;
    int mediaState;
    const char *button; // the button whose click the key must equal; null when there is none
    QStringList calls;  // the engine commands the key gives
};

constexpr int kStopped = MediaEngine::Stopped;
constexpr int kPaused = MediaEngine::Paused;
constexpr int kPlaying = MediaEngine::Playing;

std::string stateName(int mediaState)
{
    switch (mediaState) {
    case kStopped: return "stopped";
    case kPaused: return "paused";
    case kPlaying: return "playing";
    case MediaEngine::NoFile: return "with no file";
    }
    return "in state " + std::to_string(mediaState);
}

const TransportCase kTransportCases[] = {
    {Qt::Key_Z, kStopped, "imgPrev", {"MediaFile /m/three.wav", "MediaPlay"}}, // from song 1 wraps to the last
    {Qt::Key_X, kStopped, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},   // the selected song
    {Qt::Key_C, kPlaying, "imgPause", {"MediaPause"}},
    {Qt::Key_C, kPaused, "imgPause", {"MediaPlay"}},
    {Qt::Key_C, kStopped, "imgPause", {"MediaPlay"}}, // as the button: plays the open song, still "stopped"
    {Qt::Key_V, kPlaying, "imgStop", {"MediaStop", "MediaPosition 0"}},
    {Qt::Key_B, kPlaying, "imgNext", {"MediaFile /m/two.wav", "MediaPlay"}},
    {Qt::Key_MediaPrevious, kPlaying, "imgPrev", {"MediaFile /m/three.wav", "MediaPlay"}},
    {Qt::Key_MediaStop, kPaused, "imgStop", {"MediaStop", "MediaPosition 0"}},
    {Qt::Key_MediaNext, kStopped, "imgNext", {"MediaFile /m/two.wav", "MediaPlay"}},
    // A key of one button runs that button in every state.
    {Qt::Key_X, kPlaying, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},
    {Qt::Key_X, kPaused, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},
    {Qt::Key_Z, kPaused, "imgPrev", {"MediaFile /m/three.wav", "MediaPlay"}},
    {Qt::Key_B, kPaused, "imgNext", {"MediaFile /m/two.wav", "MediaPlay"}},
    {Qt::Key_V, kStopped, "imgStop", {"MediaStop", "MediaPosition 0"}},
    // The toggles: the Pause button while a song plays or is paused, the Play button otherwise.
    {Qt::Key_Space, kPlaying, "imgPause", {"MediaPause"}},
    {Qt::Key_Space, kPaused, "imgPause", {"MediaPlay"}},
    {Qt::Key_Space, kStopped, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},
    {Qt::Key_Space, MediaEngine::NoFile, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},
    {Qt::Key_MediaTogglePlayPause, kPlaying, "imgPause", {"MediaPause"}},
    {Qt::Key_MediaTogglePlayPause, kStopped, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},
    {Qt::Key_MediaTogglePlayPause, kPaused, "imgPause", {"MediaPlay"}},
    {Qt::Key_MediaTogglePlayPause, MediaEngine::NoFile, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},
    // X11 reports most keyboards' one play/pause key as "play": it toggles too.
    {Qt::Key_MediaPlay, kPlaying, "imgPause", {"MediaPause"}},
    {Qt::Key_MediaPlay, kPaused, "imgPause", {"MediaPlay"}},
    {Qt::Key_MediaPlay, kStopped, "imgPlay", {"MediaFile /m/two.wav", "MediaPlay"}},
    // The pause key pauses and never starts anything.
    {Qt::Key_MediaPause, kPlaying, "imgPause", {"MediaPause"}},
    {Qt::Key_MediaPause, kPaused, nullptr, {}},
    {Qt::Key_MediaPause, kStopped, nullptr, {}},
    {Qt::Key_MediaPause, MediaEngine::NoFile, nullptr, {}},
};

TEST_F(Keys, EachTransportKeyRunsWhatItsButtonRuns)
{
    for (const TransportCase &c : kTransportCases) {
        const std::string name = QKeySequence(c.key).toString().toStdString() + " " + stateName(c.mediaState);
        std::optional<Outcome> byButton;
        if (c.button) {
            prepare(c.mediaState);
            QTest::mouseClick(child<SkinButton>(*window, c.button), Qt::LeftButton);
            byButton = outcome();
        }
        prepare(c.mediaState);
        press(c.key);
        const Outcome byKey = outcome();
        EXPECT_EQ(byKey.calls, c.calls) << name;
        if (byButton) {
            EXPECT_EQ(byKey, *byButton) << name << " against a click on " << c.button;
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Keys, ShuffleAndRepeatHoldForTheKeysToo)
{
    // Next on the last song without Repeat opens song 1 and stops there, as the button does.
    prepare(kPlaying);
    window->controller().playlist().order().makeCurrent(3);
    press(Qt::Key_B);
    EXPECT_EQ(engine.calls(), (QStringList{"MediaFile /m/one.wav"}));
    EXPECT_EQ(window->controller().playOrder().Current(), 1);
    EXPECT_TRUE(window->controller().state().bStoppedByUser);

    // With Shuffle on, Next never picks the song that is on.
    child<QCheckBox>(*window, "cbShuffle")->setChecked(true);
    for (int i = 0; i < 10; ++i) {
        prepare(kPlaying);
        press(Qt::Key_MediaNext);
        EXPECT_NE(window->controller().playOrder().Current(), 1);
        EXPECT_EQ(engine.calls().size(), 2) << engine.calls().join(", ").toStdString();
    }
}

// Tab walks from the list through the bottom row, left to right, and back to the list; the
// transport keys (Space above all) do there what they do from the list and leave the focused
// button or box alone; Return clicks the focused one.
TEST_F(Keys, TabReachesTheBottomRowWhereTheKeysStillRunTheirCommands)
{
    const QStringList row{"Command1", "cmdSave", "cmdClear", "Command2", "cbRepeat", "cbShuffle"};
    QStringList visited;
    for (int i = 0; i <= row.size(); ++i) {
        press(Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, row + QStringList{"lstPlayList1"});

    const TransportCase keys[] = {
        {Qt::Key_Space, kPlaying, nullptr, {"MediaPause"}},
        {Qt::Key_Space, kPaused, nullptr, {"MediaPlay"}},
        {Qt::Key_Space, kStopped, nullptr, {"MediaFile /m/two.wav", "MediaPlay"}},
        {Qt::Key_X, kStopped, nullptr, {"MediaFile /m/two.wav", "MediaPlay"}},
        {Qt::Key_C, kPlaying, nullptr, {"MediaPause"}},
        {Qt::Key_V, kPlaying, nullptr, {"MediaStop", "MediaPosition 0"}},
        {Qt::Key_B, kPlaying, nullptr, {"MediaFile /m/two.wav", "MediaPlay"}},
        {Qt::Key_Z, kPlaying, nullptr, {"MediaFile /m/three.wav", "MediaPlay"}},
    };
    for (const QString &name : row) {
        auto *control = child<QAbstractButton>(*window, name.toLatin1().constData());
        for (const TransportCase &c : keys) {
            const std::string what = QKeySequence(c.key).toString().toStdString() + " " + stateName(c.mediaState)
                                     + " on " + name.toStdString();
            prepare(c.mediaState);
            control->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), control) << what;
            const bool checked = control->isChecked();
            QSignalSpy clicked(control, &QAbstractButton::clicked);
            press(c.key);
            EXPECT_EQ(engine.calls(), c.calls) << what;
            EXPECT_EQ(clicked.count(), 0) << what;
            EXPECT_EQ(control->isChecked(), checked) << what;
        }
    }

    for (const char *name : {"cbRepeat", "Command2"}) {
        auto *control = child<QAbstractButton>(*window, name);
        control->setFocus();
        const bool checked = control->isChecked();
        QSignalSpy clicked(control, &QAbstractButton::clicked);
        press(Qt::Key_Return);
        EXPECT_EQ(clicked.count(), 1) << name;
        press(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicked.count(), 2) << name;
        EXPECT_EQ(control->isChecked(), checked) << name << ": two clicks";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Keys, TransportKeysWithModifiersOrHeldDownDoNotRepeatTheCommand)
{
    prepare(kPlaying);
    // With Shift or Ctrl a letter is no transport key.
    press(Qt::Key_B, Qt::ShiftModifier);
    press(Qt::Key_Z, Qt::ShiftModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
    // A held Space: the press and the window system's repeats are one toggle.
    QWindow *w = window->windowHandle();
    QTest::keyPress(w, Qt::Key_Space);
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(w, true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QTest::keyRelease(w, Qt::Key_Space);
    EXPECT_EQ(engine.calls(), QStringList{"MediaPause"});
}

// ---- seeking by keys ----

struct SeekCase
{
    const char *what;
    int mediaState;       // playing or paused on song 1 (600 s), or no file open
    double at;            // where the song is when the key is pressed
    Qt::Key key;          // with Ctrl
    int repeats;          // the window system's repeats of a held key
    std::optional<double> to; // where the engine is sent; none: no command at all
};

const SeekCase kSeekCases[] = {
    {"forward in the middle", kPlaying, 100, Qt::Key_Right, 0, 105},
    {"back in the middle", kPlaying, 100, Qt::Key_Left, 0, 95},
    {"forward while paused", kPaused, 100, Qt::Key_Right, 0, 105},
    {"back while paused", kPaused, 7.5, Qt::Key_Left, 0, 2.5},
    {"back near the start stops at 0", kPlaying, 3, Qt::Key_Left, 0, 0},
    {"back at the start stays at 0", kPlaying, 0, Qt::Key_Left, 0, 0},
    {"forward near the end stops at the length", kPlaying, 597, Qt::Key_Right, 0, 600},
    {"held forward steps on from each landing", kPlaying, 100, Qt::Key_Right, 2, 115},
    {"held back ends at 0", kPlaying, 8, Qt::Key_Left, 3, 0},
    {"forward with no file open", MediaEngine::NoFile, 0, Qt::Key_Right, 0, std::nullopt},
    {"back with no file open", MediaEngine::NoFile, 0, Qt::Key_Left, 0, std::nullopt},
};

// The seek bar's value as the desktop reads it: seconds into the song.
double knobSeconds(QWidget *seekBar)
{
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(seekBar);
    return bar && bar->valueInterface() ? bar->valueInterface()->currentValue().toDouble() : -1;
}

TEST_F(Keys, CtrlLeftAndCtrlRightSeekFiveSecondsWithinTheSong)
{
    QWidget *seekBar = child(*window, "KelSlider1");
    ASSERT_TRUE(seekBar);
    for (const SeekCase &c : kSeekCases) {
        if (c.mediaState == MediaEngine::NoFile) {
            prepare(MediaEngine::NoFile);
        } else {
            // Opened through the window, so the seek bar knows the song's length.
            window->controller().transport().PlaySong(1);
            if (c.mediaState == kPaused)
                engine.MediaPause();
            ASSERT_EQ(engine.MediaState(), c.mediaState) << c.what;
        }
        engine.scriptPosition(c.at);
        engine.clearCalls();
        QWindow *w = window->windowHandle();
        QTest::keyPress(w, c.key, Qt::ControlModifier);
        for (int i = 0; i < c.repeats; ++i)
            QTest::simulateEvent(w, true, c.key, Qt::ControlModifier, QString(), true);
        QTest::keyRelease(w, c.key, Qt::ControlModifier);
        if (!c.to) {
            EXPECT_TRUE(engine.calls().isEmpty()) << c.what << ": " << engine.calls().join(", ").toStdString();
            EXPECT_EQ(engine.MediaPosition(), 0) << c.what;
            continue;
        }
        // One seek per press and per repeat, each from where the one before landed.
        ASSERT_EQ(engine.calls().size(), c.repeats + 1) << c.what << ": " << engine.calls().join(", ").toStdString();
        EXPECT_EQ(engine.calls().last(), QStringLiteral("MediaPosition ") + QString::number(*c.to)) << c.what;
        EXPECT_DOUBLE_EQ(engine.MediaPosition(), *c.to) << c.what;
        // The knob shows the new place at once, also while paused.
        EXPECT_NEAR(knobSeconds(seekBar), *c.to, 0.01) << c.what;
        // The song goes on as it was.
        EXPECT_EQ(engine.MediaState(), c.mediaState) << c.what;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The seek keys act from wherever the focus is in the window: the list and the bottom row's
// buttons and boxes keep none of them.
TEST_F(Keys, TheSeekKeysActWithTheFocusAnywhereInTheWindow)
{
    for (const char *name : {"lstPlayList1", "Command1", "cmdClear", "cbRepeat", "cbShuffle"}) {
        window->controller().transport().PlaySong(1);
        engine.scriptPosition(50);
        auto *control = child(*window, name);
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control) << name;
        const int selected = list->SelectedSong();
        engine.clearCalls();
        press(Qt::Key_Right, Qt::ControlModifier);
        press(Qt::Key_Right, Qt::ControlModifier);
        press(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(engine.calls(), (QStringList{"MediaPosition 55", "MediaPosition 60", "MediaPosition 55"})) << name;
        EXPECT_EQ(list->SelectedSong(), selected) << name;
        EXPECT_EQ(QApplication::focusWidget(), control) << name;
    }
}

// ---- the playlist's dialogs and Exit ----

TEST_F(Keys, JAndCtrlFOpenJumpToSongWhichTakesTheKeysAndPlaysTheChosenSong)
{
    prepare(MediaEngine::Stopped);
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_J, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        press(key, modifiers);
        auto *dialog = window->findChild<QDialog *>(QStringLiteral("frmJump"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(becomesActive(dialog));
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("txtJump"));
        ASSERT_NE(box, nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        engine.clearCalls();
        // Letters that are the player's keys (X plays, B goes on) are typed into the box instead.
        for (const Qt::Key letter : {Qt::Key_T, Qt::Key_H, Qt::Key_R, Qt::Key_E, Qt::Key_E})
            press(letter);
        EXPECT_EQ(box->text(), "three");
        press(Qt::Key_B);
        press(Qt::Key_Backspace);
        EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
        if (modifiers == Qt::NoModifier) {
            press(Qt::Key_Escape);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(becomesActive(window.get()));
            continue;
        }
        press(Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(window->controller().playOrder().Current(), 3); // played as a double click plays it
        EXPECT_EQ(engine.MediaFile(), "/m/three.wav");
        EXPECT_EQ(list->SelectedSong(), 3);
    }
}

TEST_F(Keys, CtrlOAndCtrlSOpenThePlaylistsDialogs)
{
    const struct
    {
        Qt::Key key;
        QFileDialog::AcceptMode mode;
        QStringList filters;
    } cases[] = {
        // The filters themselves are the playlist tests' business; here: the right dialog for each key.
        {Qt::Key_O, QFileDialog::AcceptOpen,
         file_kinds::OpenFilter(window->controller().playlist().MoreFormats()).split(";;")},
        {Qt::Key_S, QFileDialog::AcceptSave, Playlist::kSaveFilter.split(";;")},
    };
    for (const auto &c : cases) {
        int seen = 0;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            ++seen;
            EXPECT_EQ(dialog->acceptMode(), c.mode);
            EXPECT_EQ(dialog->nameFilters(), c.filters);
            dialog->reject();
        });
        press(c.key, Qt::ControlModifier);
        EXPECT_EQ(seen, 1) << QKeySequence(c.key).toString().toStdString();
        window->activateWindow();
        ASSERT_TRUE(becomesActive(window.get()));
        // Without Ctrl the letter is no command of the window.
        press(c.key);
        QTest::qWait(50);
        EXPECT_EQ(seen, 1);
    }
    EXPECT_EQ(window->controller().playlist().model().Count(), 3);
}

TEST_F(Keys, CtrlQEndsThePlayerAsExitDoes)
{
    window->controller().state().options.savePlaylist = true;
    window->controller().state().options.saveSettings = true;
    QFile::remove(images + "skin.ini");
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    // Shut-down ran: the playlist and the settings were saved as the options say.
    EXPECT_EQ(fixtures::readAll(app + "playlist.mpl"), QByteArray("/m/one.wav\r\n/m/two.wav\r\n/m/three.wav\r\n"));
    EXPECT_TRUE(QFile::exists(images + "skin.ini"));
}

TEST_F(Keys, CtrlPAndCtrlEOpenTheOptionsAndTheEqualizerAsTheirMenuItemsDo)
{
    struct Opener
    {
        const char *name;
        std::function<void()> open;
    };
    // Each way in opens the one dialog; its key again, in the dialog, opens no second one.
    const auto check = [&]<class Dialog>(Dialog *, Qt::Key key, const std::vector<Opener> &openers) {
        for (const Opener &opener : openers) {
            SCOPED_TRACE(opener.name);
            ASSERT_EQ(window->findChild<Dialog *>(), nullptr);
            opener.open();
            QPointer<Dialog> dialog = window->findChild<Dialog *>();
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(becomesActive(dialog));
            press(key, Qt::ControlModifier);
            QTest::qWait(50);
            EXPECT_EQ(window->findChildren<Dialog *>().size(), 1);
            ASSERT_TRUE(option_windows::closedAndGone(dialog));
            window->activateWindow();
            ASSERT_TRUE(becomesActive(window.get()));
        }
        // Without Ctrl the letter is no command of the window.
        press(key);
        QTest::qWait(50);
        EXPECT_EQ(window->findChild<Dialog *>(), nullptr);
    };
    EXPECT_EQ(child<QAction>(*window, "mnuListOptions")->text(), QStringLiteral("&Options"));
    EXPECT_EQ(child<QAction>(*window, "mnuEqualizer")->text(), QStringLiteral("&Equalizer"));
    engine.clearCalls();
    check(static_cast<frmOptions *>(nullptr), Qt::Key_P,
          {{"Ctrl+P", [&] { press(Qt::Key_P, Qt::ControlModifier); }},
           {"the window menu's Preferences", [&] { child<QAction>(*window, "mnuOptions")->trigger(); }},
           {"the playlist menu's Preferences", [&] { child<QAction>(*window, "mnuListOptions")->trigger(); }}});
    check(static_cast<frmEqualizer *>(nullptr), Qt::Key_E,
          {{"Ctrl+E", [&] { press(Qt::Key_E, Qt::ControlModifier); }},
           {"the window menu's Preferences", [&] { child<QAction>(*window, "mnuEqualizer")->trigger(); }}});
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
}

// ---- the list's own keys ----

TEST_F(Keys, TheListKeepsItsArrowsAndDelete)
{
    prepare(kPlaying);
    press(Qt::Key_Down);
    EXPECT_EQ(list->SelectedSong(), 3);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(list->SelectedSong(), 1);
    press(Qt::Key_Delete);
    EXPECT_EQ(window->controller().playlist().model().Filenames(), (QStringList{"/m/two.wav", "/m/three.wav"}));
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
    // And Space, no key of the list, still toggles with the list in focus.
    ASSERT_EQ(QApplication::focusWidget(), list);
    press(Qt::Key_Space);
    EXPECT_EQ(engine.calls(), QStringList{"MediaPause"});
}

// ---- the dialogs ----

TEST_F(Keys, TypingInTheOptionsDialogTypesAndRunsNoKey)
{
    prepare(kPlaying);
    child<QAction>(*window, "mnuOptions")->trigger();
    auto *options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    ASSERT_TRUE(becomesActive(options));
    options->Text1->setFocus();
    options->Text1->clear();
    int fileDialogs = 0;
    whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            ++fileDialogs;
            dialog->reject();
        },
        30, false);
    for (const Qt::Key key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_Space})
        press(key);
    press(Qt::Key_O, Qt::ControlModifier);
    press(Qt::Key_S, Qt::ControlModifier);
    press(Qt::Key_Q, Qt::ControlModifier);
    press(Qt::Key_MediaNext);
    press(Qt::Key_Left, Qt::ControlModifier);
    press(Qt::Key_Right, Qt::ControlModifier);
    QTest::qWait(400);
    EXPECT_EQ(options->Text1->text(), QStringLiteral("zxcvb "));
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(options->isVisible());

    // A check box of the dialog keeps its Space.
    options->cbScroll->setFocus();
    const bool before = options->cbScroll->isChecked();
    press(Qt::Key_Space);
    EXPECT_NE(options->cbScroll->isChecked(), before);
    EXPECT_TRUE(engine.calls().isEmpty());
}

TEST_F(Keys, EscClosesTheOptionsDialogAsItsCloseButtonDoes)
{
    window->controller().state().options.playerName = QStringLiteral("Old");
    window->controller().state().options.savePlaylist = false;
    for (const bool inTheTitleBox : {true, false}) {
        child<QAction>(*window, "mnuOptions")->trigger();
        QPointer<frmOptions> options = window->findChild<frmOptions *>();
        ASSERT_TRUE(options);
        ASSERT_TRUE(becomesActive(options));
        options->cbSavePlaylist->setChecked(!window->controller().state().options.savePlaylist);
        const bool wanted = options->cbSavePlaylist->isChecked();
        if (inTheTitleBox) {
            options->Text1->setFocus();
            options->Text1->setText(QStringLiteral("New"));
        } else {
            options->cbDelete->setFocus();
        }
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return options.isNull(); })) << "closed and gone";
        // Closing applies every control, as the close button's close does.
        EXPECT_EQ(window->controller().state().options.savePlaylist, wanted);
        EXPECT_EQ(window->controller().state().options.playerName, QStringLiteral("New"));
        EXPECT_TRUE(window->isVisible());
        window->activateWindow();
        ASSERT_TRUE(becomesActive(window.get()));
    }
}

class TagEditorKeys : public Keys
{
protected:
    void SetUp() override
    {
        Keys::SetUp();
        const QString tone = dir.filePath("tone.mp3");
        ASSERT_TRUE(fixtures::makeMp3(tone, 0.2));
        song = dir.filePath("tagged.mp3");
        ASSERT_TRUE(fixtures::writeAll(song, fixtures::readAll(tone) + tagBlock("Title", "Band")));
        ASSERT_TRUE(window->controller().playlist().AddSong(song));
        list->selectAndShowSong(4);
        engine.clearCalls();
    }

    // Opens the tag editor from the playlist menu and runs act once it is up.
    bool withEditor(const std::function<void(FrmID3 &)> &act)
    {
        bool opened = false;
        whenModal<FrmID3>([&](FrmID3 *editor) {
            opened = true;
            act(*editor);
            // Whatever the test left open is cancelled, so the menu command returns.
            if (editor->isVisible())
                editor->reject();
        });
        child<QAction>(*window, "mnuFileInfo")->trigger();
        return opened;
    }

    QString song;
};

TEST_F(TagEditorKeys, TypingInTheTagEditorTypesAndRunsNoKey)
{
    QString typed;
    bool stillOpen = false;
    ASSERT_TRUE(withEditor([&](FrmID3 &editor) {
        ASSERT_TRUE(becomesActive(&editor));
        editor.txtSong->setFocus();
        editor.txtSong->clear();
        for (const Qt::Key key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_Space})
            press(key);
        press(Qt::Key_Q, Qt::ControlModifier);
        press(Qt::Key_MediaPlay);
        typed = editor.txtSong->text();
        stillOpen = editor.isVisible();
    }));
    EXPECT_EQ(typed, QStringLiteral("zxcvb "));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(engine.calls().isEmpty()) << engine.calls().join(", ").toStdString();
}

TEST_F(TagEditorKeys, EscCancelsTheTagEditor)
{
    const QByteArray before = fixtures::readAll(song);
    bool closedByEsc = false;
    int result = -1;
    ASSERT_TRUE(withEditor([&](FrmID3 &editor) {
        ASSERT_TRUE(becomesActive(&editor));
        editor.txtArtist->setFocus();
        editor.txtArtist->setText(QStringLiteral("Changed"));
        press(Qt::Key_Escape);
        closedByEsc = !editor.isVisible();
        result = editor.result();
    }));
    EXPECT_TRUE(closedByEsc);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(fixtures::readAll(song), before) << "nothing written";
    EXPECT_EQ(window->controller().playlist().model().Artist(4), QStringLiteral("Band"));
    EXPECT_TRUE(window->isVisible());
}

} // namespace
