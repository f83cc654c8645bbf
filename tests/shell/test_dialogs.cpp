// The window's dialogs and its font and colour commands, from the real menus of the real window:
// the options dialog (with the window closing while it is open), the six "&Preferences" commands
// with the choosers answered by the test, and "&File Info" with the tag editor on real files. What
// the commands leave in the controls is checked where it ends up: the settings file shut-down saves.
#include "WindowFixture.h"

#include "player/playback/StatusDisplay.h"
#include "player/playlist/widgets/PlaylistView.h"
#include "player/settings/ColorValue.h"
#include "player/settings/widgets/frmOptions.h"
#include "player/skin/FontsColours.h"
#include "player/tags/FileInfo.h"
#include "player/tags/widgets/FrmID3.h"
#include "tests/support/SlowDisk.h"
#include "tests/support/TaggedFixtures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Builds the 128-byte ID3v1 block that closes an MP3 file: 3 bytes of "TAG", then fields of 30,
// 30, 30, 4 and 30 bytes, then one genre byte. The genre comes last, so a test can read it back as
// the file's final byte.
QByteArray tagBlock(const QByteArray &title, const QByteArray &artist, unsigned char genre = 17)
{
    // Both calls are needed: left() cuts a text that is too long, leftJustified() pads a short
    // one. "Intro" becomes five letters and 25 spaces, which keeps the later fields at their fixed
    // offsets.
    const auto field = [](const QByteArray &text, int width) { return text.left(width).leftJustified(width, ' '); };
    return "TAG" + field(title, 30) + field(artist, 30) + field("", 30) + field("", 4) + field("", 30)
           + char(genre);
}

// Stands in for the font and colour choosers. A test queues its answers before triggering
// commands; each call records the value the chooser was started with and takes the next answer. A
// queued std::nullopt plays the user cancelling.
class AnsweringChoosers : public FontColourChoosers
{
public:
    std::optional<FontChoice> ChooseFont(const FontChoice &start) override
    {
        // Recorded before the answer is taken, so the starting value is kept even when the queue
        // turns out to be empty.
        fontStarts.push_back(start);
        return next(fonts);
    }
    std::optional<qint32> ChooseColor(qint32 start) override
    {
        colorStarts.push_back(start);
        return next(colors);
    }

    std::deque<std::optional<FontChoice>> fonts;
    std::deque<std::optional<qint32>> colors;
    std::vector<FontChoice> fontStarts;
    std::vector<qint32> colorStarts;

private:
    // Shared by both queues, first in, first out.
    template <class T> static std::optional<T> next(std::deque<std::optional<T>> &queue)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return one. The check below then keeps front() off an empty deque, where it is
        // undefined, and the command carries on as if cancelled.
        EXPECT_FALSE(queue.empty()) << "chooser shown unexpectedly";
        if (queue.empty())
            return std::nullopt;
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

class Dialogs : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The built-in settings: every option off, no title, white text on black.
        ASSERT_TRUE(QFile::remove(images + "skin.ini"));
        window = std::make_unique<frmMain>(PlayerServices{
            engine, store, [this](const QString &text) { messages << text; },
            [this](const QString &, const QString &) { return answer; }, {}, &choosers});
        const common::Outcome<> started = window->controller().Form_Load();
        ASSERT_TRUE(started) << started.message().toStdString();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        list = child<PlaylistView>(*window, "lstPlayList1");
    }

    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
        // Before the choosers it was given.
        window.reset();
    }

    // Three tagged songs: Intro/Nobody, Second/Someone, Song/Band.
    void addSongs()
    {
        QByteArray audio;
        {
            const QString tone = dir.filePath("tone.mp3");
            ASSERT_TRUE(fixtures::makeMp3(tone, 0.2));
            audio = fixtures::readAll(tone);
        }
        const std::pair<QByteArray, QByteArray> tags[] = {{"Intro", "Nobody"}, {"Second", "Someone"}, {"Song", "Band"}};
        for (int i = 0; i < 3; ++i) {
            songs << dir.filePath(QStringLiteral("song%1.mp3").arg(i + 1));
            ASSERT_TRUE(fixtures::writeAll(songs.last(), audio + tagBlock(tags[i].first, tags[i].second)));
            ASSERT_TRUE(window->controller().playlist().AddSong(songs.last()));
        }
    }

    // Runs the command synchronously. For a command that opens a modal dialog this returns after
    // the dialog has closed, so whatever answers the dialog must be scheduled beforehand.
    void trigger(const char *name) { child<QAction>(*window, name)->trigger(); }

    // The settings file that shut-down wrote, line by line, values only.
    QStringList savedValues()
    {
        // A line such as "0 //Volume" gives "0"; cutting at the comment also drops the carriage
        // return. A line with an empty value still counts, so the positions the tests index stay
        // fixed, while the empty piece after the last newline is skipped.
        const QList<QByteArray> lines = fixtures::readAll(images + "skin.ini").split('\n');
        QStringList values;
        for (const QByteArray &line : lines)
            if (!line.isEmpty())
                values << QString::fromUtf8(line.left(line.indexOf(" //")));
        return values;
    }

    AnsweringChoosers choosers;
    PlaylistView *list = nullptr;
};

// ---- options ----

TEST_F(Dialogs, OptionsTypedTitlePreviewsTheCaptionOfTheSelectedRow)
{
    addSongs();
    list->selectAndShowSong(3);
    trigger("mnuOptions");
    auto *options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(options->isModal()) << "the main window stays usable";
    options->Text1->clear();
    QTest::keyClicks(options->Text1, QStringLiteral("Mix"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mix - [Song-Band]  "));
    EXPECT_EQ(window->controller().state().sFormTitle, QStringLiteral("Mix - [Song-Band]  "));
    QTest::keyClick(options->Text1, Qt::Key_Backspace);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mi - [Song-Band]  "));

    // The user picks another row while the dialog stays open.
    list->selectAndShowSong(1);
    QTest::keyClicks(options->Text1, QStringLiteral("x"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mix - [Intro-Nobody]  "));
}

TEST_F(Dialogs, OptionsTypingWithAnEmptyPlaylistShowsTheTitleAlone)
{
    trigger("mnuOptions");
    auto *options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    QTest::keyClicks(options->Text1, QStringLiteral("Solo"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Solo"));
    EXPECT_EQ(window->controller().state().options.playerName, QStringLiteral("Solo"));
}

TEST_F(Dialogs, OptionsChosenAgainComesToTheFrontUnchanged)
{
    window->show();
    trigger("mnuOptions");
    auto *options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    options->cbDelete->setChecked(true);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    trigger("mnuOptions");
    EXPECT_EQ(window->findChildren<frmOptions *>().size(), 1);
    EXPECT_EQ(window->findChild<frmOptions *>(), options);
    EXPECT_TRUE(options->cbDelete->isChecked()) << "not reloaded";
    EXPECT_TRUE(QTest::qWaitForWindowActive(options)) << "brought to the front";
    EXPECT_FALSE(window->controller().state().options.confirmDelete) << "reaches the record when the dialog closes";
}

TEST_F(Dialogs, ScrollTitleActsWhileTheDialogIsOpen)
{
    engine.setDefaultDuration(200.0); // no song ends during the test
    addSongs();
    window->show();
    const QPoint row3 = list->visualRect(list->model()->index(2, PlaylistModel::TitleColumn)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row3);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row3);
    // The status timer is ticked by the test, through its own signal.
    auto *timer = child<QTimer>(*window, "Timer1");
    ASSERT_TRUE(timer);
    timer->stop();
    const auto tick = [timer] { QMetaObject::invokeMethod(timer, "timeout"); };
    const QString caption = window->windowTitle();
    ASSERT_EQ(caption, QStringLiteral(" - [Song-Band]  "));
    tick();
    EXPECT_EQ(window->windowTitle(), caption) << "no rotation while Scroll Title is off";

    trigger("mnuOptions");
    auto *options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    options->cbScroll->click();
    EXPECT_TRUE(window->controller().state().options.scrollTitle);
    tick();
    EXPECT_EQ(window->windowTitle(), RotateCaption(caption)) << "rotates at the next tick, the dialog open";
    options->cbScroll->click();
    EXPECT_FALSE(window->controller().state().options.scrollTitle);
    tick();
    EXPECT_EQ(window->windowTitle(), RotateCaption(caption)) << "stops where it is";
    EXPECT_TRUE(options->isVisible());
}

TEST_F(Dialogs, ClosingTheWindowWithTheOptionsOpenAppliesAndSavesThem)
{
    addSongs();
    window->show();
    trigger("mnuOptions");
    QPointer<frmOptions> options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    options->cbSave->setChecked(true);
    options->cbSavePlaylist->setChecked(true);
    options->cbDelete->setChecked(true);
    options->Text1->setText(QStringLiteral("Pasted Title")); // no key: only the close takes it
    EXPECT_FALSE(window->controller().state().options.saveSettings);

    ASSERT_TRUE(window->close());
    EXPECT_FALSE(options && options->isVisible()) << "the dialog closes with the window";
    EXPECT_TRUE(window->controller().state().options.saveSettings);
    EXPECT_EQ(window->controller().state().options.playerName, QStringLiteral("Pasted Title"));
    // Shut-down ran after the dialog had applied its options: both files were written.
    const QStringList values = savedValues();
    ASSERT_EQ(values.size(), 15);
    EXPECT_EQ(values[6], QStringLiteral("True")) << "Confirm Delete";
    EXPECT_EQ(values[8], QStringLiteral("True")) << "Save Settings";
    EXPECT_EQ(values[14], QStringLiteral("Pasted Title"));
    EXPECT_EQ(QString::fromUtf8(fixtures::readAll(app + "playlist.mpl")).split("\r\n", Qt::SkipEmptyParts), songs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(options);
}

TEST_F(Dialogs, UntickingSaveSettingsDeletesTheSettingsFileAtExit)
{
    window->controller().state().options.saveSettings = true;
    ASSERT_TRUE(fixtures::writeAll(images + "skin.ini", "stale"));
    trigger("mnuOptions");
    auto *options = window->findChild<frmOptions *>();
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->cbSave->isChecked());
    options->cbSave->click();
    options->close();
    EXPECT_FALSE(window->controller().state().options.saveSettings);
    window->close();
    EXPECT_FALSE(QFile::exists(images + "skin.ini"));
}

// ---- fonts and colours ----

TEST_F(Dialogs, PlaylistCommandsReachTheListAndTheSettingsFile)
{
    window->controller().state().options.saveSettings = true;
    const QString family = QFont(QStringLiteral("DejaVu Serif")).family();
    choosers.fonts = {FontChoice{family, 12, true, true}};
    choosers.colors = {0x0000FF, 0x00FF00};
    trigger("mnuFont");
    const QFont font = list->font();
    EXPECT_EQ(font.family(), family);
    EXPECT_EQ(font.pointSize(), 8) << "12 points is capped at 8";
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());

    trigger("mnuFontColor");
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_FALSE(list->font().bold()) << "a colour change switches bold and italic off";
    EXPECT_FALSE(list->font().italic());
    EXPECT_EQ(window->controller().state().PlaylistFontColor, 0x0000FF);

    trigger("mnuBackColor");
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0, 255, 0));
    // The other text is left alone.
    EXPECT_EQ(child<QCheckBox>(*window, "cbRepeat")->palette().color(QPalette::WindowText), QColor(Qt::white));

    window->close();
    const QStringList values = savedValues();
    ASSERT_EQ(values.size(), 15);
    EXPECT_EQ(values[0], QStringLiteral("255")) << "Playlist Font Color";
    EXPECT_EQ(values[2], family) << "Playlist Font Name";
    EXPECT_EQ(values[4], QStringLiteral("65280")) << "Playlist Background Color";
}

// What the commands leave in the controls looks as the saved settings bring it back at the next
// start: every colour of the list and of the other text, column headers included.
TEST_F(Dialogs, ColourCommandsLookAsTheSettingsRestoreThem)
{
    window->controller().state().options.saveSettings = true;
    choosers.colors = {0x0000FF, 0x00FF00, 0xFF8000, 0x203040};
    for (const char *command : {"mnuFontColor", "mnuBackColor", "mnuFontColor2", "mnuBackColor2"})
        trigger(command);
    window->close();
    const auto restarted = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    const QPalette::ColorRole roles[] = {QPalette::Text,       QPalette::WindowText, QPalette::ButtonText,
                                         QPalette::Base,       QPalette::Window,     QPalette::Button};
    for (const char *name : {"lstPlayList1", "Label1", "Label2", "cbRepeat", "cbShuffle", "cmdShowPlaylist"}) {
        const QPalette now = child(*window, name)->palette();
        const QPalette restored = child(*restarted, name)->palette();
        for (const QPalette::ColorRole role : roles)
            EXPECT_EQ(now.color(role), restored.color(role)) << name << ", role " << int(role);
    }
    EXPECT_EQ(window->palette().color(QPalette::Window), restarted->palette().color(QPalette::Window));
}

TEST_F(Dialogs, OtherTextCommandsReachBothLabelsBothBoxesAndTheWindow)
{
    window->controller().state().options.saveSettings = true;
    const QString family = QFont(QStringLiteral("DejaVu Sans Mono")).family();
    auto *repeat = child<QCheckBox>(*window, "cbRepeat");
    const FontChoice repeatFont{repeat->font().family(), repeat->font().pointSizeF(), false, false};
    choosers.fonts = {FontChoice{family, 6, false, true}};
    choosers.colors = {0xFF0000, std::nullopt};
    trigger("mnuFont2");
    ASSERT_EQ(choosers.fontStarts.size(), 1u);
    EXPECT_EQ(choosers.fontStarts[0], repeatFont) << "starts from cbRepeat, bold and italic off";
    trigger("mnuFontColor2");
    EXPECT_EQ(choosers.colorStarts.at(0), 0xFFFFFF) << "cbRepeat's white";
    for (const char *name : {"Label1", "Label2", "cbRepeat", "cbShuffle"}) {
        QWidget *w = child(*window, name);
        EXPECT_EQ(w->font().family(), family) << name;
        EXPECT_EQ(w->font().pointSize(), 6) << name;
        EXPECT_FALSE(w->font().italic()) << name << ": switched off by the colour command";
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << name;
    }
    EXPECT_NE(list->font().family(), family);

    trigger("mnuBackColor2"); // cancelled: the window's own colour again
    EXPECT_EQ(choosers.colorStarts.at(1), 0);
    for (const char *name : {"cbRepeat", "cbShuffle"})
        EXPECT_EQ(child(*window, name)->palette().color(QPalette::Window), QColor(Qt::black)) << name;

    window->close();
    const QStringList values = savedValues();
    ASSERT_EQ(values.size(), 15);
    EXPECT_EQ(values[1], QString::number(0xFF0000)) << "All Other Font Color";
    EXPECT_EQ(values[3], family) << "Other Font Name";
    EXPECT_EQ(values[5], QStringLiteral("0")) << "All Other Background Color";
}

// ---- the tag editor ----

// Closes the next message box, noting its title, text and icon.
void closeNextBox(QString &seen, int triesLeft = 200)
{
    // The command blocks in the box's own event loop, so the box is answered by a timer firing
    // inside that loop. It looks every 5 ms, 201 times by default, about a second in all, and then
    // gives up with seen left unchanged. The string must outlive the polling.
    QTimer::singleShot(5, [&seen, triesLeft] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // Read before accept(), which lets the blocked command go on and dispose of the box.
            seen = box->windowTitle() + " | " + box->text()
                   + (box->icon() == QMessageBox::Critical ? " | error icon" : " | other icon");
            box->accept();
        } else if (triesLeft > 0) {
            closeNextBox(seen, triesLeft - 1);
        }
    });
}

// Acts on the tag editor once it is up.
void whenEditorOpens(const std::function<void(FrmID3 &)> &act, int triesLeft = 200)
{
    // The action is captured by value because the caller's temporary is gone when the timer fires.
    // Anything the action itself refers to must still exist by then. Another kind of modal window
    // fails the cast and counts as a miss.
    QTimer::singleShot(5, [act, triesLeft] {
        if (auto *editor = qobject_cast<FrmID3 *>(QApplication::activeModalWidget()))
            act(*editor);
        else if (triesLeft > 0)
            whenEditorOpens(act, triesLeft - 1);
    });
}

// For a command that must not open the tag editor: one that opens while the watch lives is closed
// again (so the test ends either way) and noted. The watch ends with its scope, so it never reaches
// into a later test's editor.
class EditorWatch
{
public:
    EditorWatch() { watch(watching_, opened_, 2000); }
    ~EditorWatch() { *watching_ = false; }
    EditorWatch(const EditorWatch &) = delete;
    EditorWatch &operator=(const EditorWatch &) = delete;
    bool opened() const { return *opened_; }

private:
    static void watch(std::shared_ptr<bool> watching, std::shared_ptr<bool> opened, int triesLeft)
    {
        QTimer::singleShot(5, [watching, opened, triesLeft] {
            if (!*watching)
                return;
            if (auto *editor = qobject_cast<FrmID3 *>(QApplication::activeModalWidget())) {
                *opened = true;
                editor->reject();
            } else if (triesLeft > 0) {
                watch(watching, opened, triesLeft - 1);
            }
        });
    }

    std::shared_ptr<bool> watching_ = std::make_shared<bool>(true);
    std::shared_ptr<bool> opened_ = std::make_shared<bool>(false);
};

TEST_F(Dialogs, FileInfoEditsTheSelectedSongAndRefreshesItsRow)
{
    addSongs();
    list->selectAndShowSong(2);
    QString seenPath;
    whenEditorOpens([&](FrmID3 &editor) {
        seenPath = editor.txtFilename->text();
        editor.txtSong->setText(QStringLiteral("Renamed"));
        QTest::mouseClick(editor.cmdSave, Qt::LeftButton);
    });
    trigger("mnuFileInfo");
    EXPECT_EQ(seenPath, songs[1]);
    EXPECT_EQ(window->controller().playlist().model().Title(2), QStringLiteral("Renamed"));
    EXPECT_EQ(window->controller().playlist().model().Artist(2), QStringLiteral("Someone"));
    EXPECT_EQ(fixtures::readAll(songs[1]).right(1), QByteArray(1, char(17))) << "genre kept";
}

TEST_F(Dialogs, FileInfoCancelledStillRefreshesTheRow)
{
    addSongs();
    window->controller().playlist().model().SetSongTexts(3, QStringLiteral("stale"), QStringLiteral("stale"));
    list->selectAndShowSong(3);
    const QByteArray before = fixtures::readAll(songs[2]);
    whenEditorOpens([](FrmID3 &editor) { QTest::mouseClick(editor.cmdCancel, Qt::LeftButton); });
    trigger("mnuFileInfo");
    EXPECT_EQ(window->controller().playlist().model().Title(3), QStringLiteral("Song"));
    EXPECT_EQ(window->controller().playlist().model().Artist(3), QStringLiteral("Band"));
    EXPECT_EQ(fixtures::readAll(songs[2]), before);
}

TEST_F(Dialogs, FileInfoRefusesTheSongTheEngineHasOpen)
{
    addSongs();
    // Start-up made song 1 current: the engine holds it. Another spelling of the same path too.
    engine.setMediaFile(songs[0].toUpper());
    list->selectAndShowSong(1);
    QString seen;
    closeNextBox(seen);
    const EditorWatch editor;
    trigger("mnuFileInfo");
    EXPECT_EQ(seen, QStringLiteral("Dumbass | Unable to write ID3 tag.\r\nThe file might be in use. | error icon"));
    EXPECT_FALSE(editor.opened());
}

// A wave or MIDI row: the command says at once that there is no tag to edit, the editor never
// opens, and the row and the file stay as they were.
TEST_F(Dialogs, FileInfoOnAWaveOrMidiRowSaysAtOnceThereIsNoTag)
{
    const QString wav = dir.filePath("tone.wav");
    const QString mid = dir.filePath("tune.mid");
    ASSERT_TRUE(fixtures::makeToneWav(wav, 0.2));
    ASSERT_TRUE(fixtures::makeMidi(mid, 0.5));
    PlaylistModel &model = window->controller().playlist().model();
    for (const QString &p : {wav, mid})
        ASSERT_TRUE(window->controller().playlist().AddSong(p));
    for (int n : {1, 2}) {
        const QString p = model.Path(n);
        const QString title = model.Title(n), artist = model.Artist(n);
        const QByteArray before = fixtures::readAll(p);
        list->selectAndShowSong(n);
        QString seen;
        closeNextBox(seen);
        const EditorWatch editor;
        trigger("mnuFileInfo");
        EXPECT_EQ(seen, "Quenlo | " + fileinfo::kNoTagText.arg(p) + " | error icon");
        EXPECT_FALSE(editor.opened());
        EXPECT_EQ(model.Title(n), title);
        EXPECT_EQ(model.Artist(n), artist);
        EXPECT_EQ(fixtures::readAll(p), before);
    }
}

// An MP3 whose ID3v2 tag names the song (no ID3v1 tag; its folder names another band): the editor
// shows the tag's texts, a save in other scripts makes them the file's ID3v2.4 tag (mutagen reads it
// back) and the row shows them.
TEST_F(Dialogs, FileInfoSavesAnyScriptIntoTheId3v2TagTheRowShows)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("Folder Band - Folder Album"));
    const QString p = dir.filePath("Folder Band - Folder Album/01 - name.mp3");
    ASSERT_TRUE(fixtures::makeMp3(p, 0.2));
    ASSERT_TRUE(fixtures::writeTags(p, {QStringLiteral("Tag Title"), QStringLiteral("Tag Band"), {}}));
    window->controller().playlist().setPreferId3v2(true);
    ASSERT_TRUE(window->controller().playlist().AddSong(p));
    PlaylistModel &model = window->controller().playlist().model();
    ASSERT_EQ(model.Artist(1), QStringLiteral("Tag Band"));
    list->selectAndShowSong(1);
    const QString title = QString::fromUtf8("Вечерний дождь"), artist = QString::fromUtf8("坂本龍一");
    QString shown;
    whenEditorOpens([&](FrmID3 &editor) {
        shown = editor.txtSong->text() + " / " + editor.txtArtist->text();
        editor.txtSong->setText(title);
        editor.txtArtist->setText(artist);
        editor.txtAlbum->setText(QString::fromUtf8("Альбом"));
        QTest::mouseClick(editor.cmdSave, Qt::LeftButton);
    });
    trigger("mnuFileInfo");
    EXPECT_EQ(shown, QStringLiteral("Tag Title / Tag Band"));
    EXPECT_EQ(model.Title(1), title);
    EXPECT_EQ(model.Artist(1), artist);
    EXPECT_EQ(model.Album(1), QString::fromUtf8("Альбом")) << "the album column's text too";
    const std::optional<fixtures::SongTags> back = fixtures::readTagsByMutagen(p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, title);
    EXPECT_EQ(back->artist, artist);
}

// File Info on a song whose disk holds every read for now: the window's thread goes on (its timers
// fire) while the editor's texts are read beside it, and once the reads may end the editor opens
// with them. A helper thread ends the reads after a long while whatever happens, so a player that
// waited for them on the window's thread comes back, and the test tells it.
TEST_F(Dialogs, FileInfoReadsTheSongBesideTheWindowsThread)
{
    const QString source = dir.filePath("slow-source"), slow = dir.filePath("slow"), gate = dir.filePath("reads-wait");
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(slow));
    ASSERT_TRUE(fixtures::makeMp3(source + "/tune.mp3", 0.2));
    ASSERT_TRUE(fixtures::writeAll(source + "/tune.mp3", fixtures::readAll(source + "/tune.mp3") + tagBlock("Slow Tune", "Far Band")));
    fixtures::SlowDisk disk(source, slow, 0, gate);
    if (!disk.mounted())
        GTEST_SKIP() << disk.problem().toStdString();
    ASSERT_TRUE(window->controller().playlist().AddSong(slow + "/tune.mp3"));
    list->selectAndShowSong(1);

    ASSERT_TRUE(fixtures::writeAll(gate, ""));
    fixtures::GateKeeper keeper(gate);
    const auto openGate = [&] { keeper.open(); };

    // Ticks of the window's own timers while the read waits; the fifth lets the reads end.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 5)
            openGate();
    });
    ticker.start();
    auto shown = std::make_shared<QString>();
    auto watching = std::make_shared<bool>(true);
    std::function<void(int)> watch = [shown, watching, &watch](int tries) {
        QTimer::singleShot(5, [shown, watching, &watch, tries] {
            if (!*watching)
                return;
            if (auto *editor = qobject_cast<FrmID3 *>(QApplication::activeModalWidget())) {
                *shown = editor->txtSong->text() + " / " + editor->txtArtist->text();
                editor->reject();
            } else if (tries > 0) {
                watch(tries - 1);
            }
        });
    };
    watch(12000);
    trigger("mnuFileInfo");
    *watching = false;
    ticker.stop();
    openGate();
    EXPECT_FALSE(keeper.forced()) << "the window waited for the disk";
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(*shown, QStringLiteral("Slow Tune / Far Band"));
    EXPECT_EQ(window->controller().playlist().model().Title(1), QStringLiteral("Slow Tune"));
}

} // namespace
