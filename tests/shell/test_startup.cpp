// Start-up, Refresh and shut-down of the real window: the order of the steps as their effects show
// it, the install folder as entered, missing settings and playlist files, and what exit leaves.
#include "WindowFixture.h"

#include "player/playlist/Playlist.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

// Builds a whole settings file of fifteen "value //label" lines, each ended by CRLF, with repeat,
// volume and title pasted in as given. Tests change other lines by replacing text such as "0
// //Shuffle", and QByteArray::replace does nothing when the text is not found, so a change of
// wording here must be carried into those calls.
QByteArray defaultSettings(const QByteArray &repeat = "0", const QByteArray &volume = "0",
                           const QByteArray &title = "Quenlo")
{
    // Colours are decimal numbers with red in the lowest byte: 255 is read as pure red and
    // 16711680 as pure blue in the Refresh test. 14603984 is thus red 208, green 214, blue 222.
    return "14603984 //Playlist Font Color\r\n16446694 //All Other Font Color\r\n"
           "DejaVu Sans //Playlist Font Name\r\nDejaVu Sans //Other Font Name\r\n"
           "1446158 //Playlist Background Color\r\n1511952 //All Other Background Color\r\n"
           "True //Confirm Delete\r\nTrue //Save Playlist\r\nTrue //Save Settings\r\n"
           "False //Scroll Title\r\n" + repeat + " //Repeat\r\n0 //Shuffle\r\n" + volume +
           " //Volume\r\n0 //Balance\r\n" + title + " //Player Title\r\n";
}

// The helpers prepare files on disk, so a test calls them before the window loads; a playlist
// written later would not be seen by that start-up.
class Startup : public WindowFixture
{
protected:
    // Writes a tone of 0.2 s into the temporary folder, beside the install folder and not in it.
    // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value, so the path comes back even when the file could not be made.
    QString song(const char *name)
    {
        const QString path = dir.path() + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(fixtures::makeToneWav(path, 0.2));
        return path;
    }
    // Saves one UTF-8 path per line with CRLF, the form the player itself writes back on exit. A
    // failed ASSERT here leaves this helper only; the calling test goes on.
    void writePlaylist(const QStringList &paths)
    {
        QByteArray bytes;
        for (const QString &p : paths)
            bytes += p.toUtf8() + "\r\n";
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), bytes));
    }
    // The cast is unchecked, so w must be a QLabel, as the picture panels are.
    static bool hasPicture(QWidget *w) { return !static_cast<QLabel *>(w)->pixmap().isNull(); }
};

// The order of the steps is read from snapshots: the prompt and each message handler record what
// the engine, the Repeat box and the display panel look like at that moment, and the checks at the
// end compare those snapshots.
TEST_F(Startup, EngineFirstThenSettingsThenBitmapsThenPlaylistLast)
{
    // Each step leaves a trace: a settings file one line short (its message comes after fourteen
    // lines are applied), a skin without TitleBar.bmp (messages from both skin steps), a playlist.
    QByteArray settings = defaultSettings("1");
    // Cuts at the start of the fifteenth line, leaving fourteen whole lines. Repeat is the
    // eleventh, so it lies before the fault.
    settings.truncate(settings.lastIndexOf("Quenlo //Player Title"));
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"), settings));
    ASSERT_TRUE(QFile::remove(images + QStringLiteral("TitleBar.bmp")));
    const QString tune = song("tune.wav");
    writePlaylist({tune});

    // State of the window at the moment of one message. Repeat tells whether the settings were
    // applied, the panel's picture whether the skin was painted, and the number of engine calls
    // whether the playlist has been reached yet.
    struct Seen
    {
        QString text;
        bool repeatApplied;
        bool displayPanelPainted;
        qsizetype engineCalls;
    };
    std::vector<Seen> seen;
    // Filled in once the window exists, because the handler below is set up before it. A message
    // during construction would find it null and fail the handler's ASSERT.
    QWidget *window = nullptr;
    QStringList callsBeforeLookup;
    // Copies the engine's calls at the moment the install folder is asked for, which shows what
    // ran before the question.
    onPrompt = [&] {
        callsBeforeLookup = engine.calls();
    };
    onMessage = [&](const QString &text) {
        ASSERT_TRUE(window);
        seen.push_back({text, child<QCheckBox>(*window, "cbRepeat")->isChecked(),
                        hasPicture(child(*window, "Picture2")), engine.calls().size()});
    };
    // The window is built by hand here, with Form_Load called separately, so that the pointer can
    // be set between the two: the handlers look into the window while Form_Load is still running.
    auto w = std::make_unique<frmMain>(PlayerServices{
        engine, store, [&](const QString &t) { messages << t; onMessage(t); },
        [&](const QString &q, const QString &title) {
            prompts << title + QStringLiteral(": ") + q;
            onPrompt();
            return answer;
        }});
    window = w.get();
    const common::Outcome<> started = w->controller().Form_Load();
    ASSERT_TRUE(started) << started.message().toStdString();

    // The engine had its volume set before the user was asked for the folder, so before a settings
    // file could be found.
    EXPECT_EQ(callsBeforeLookup, QStringList{QStringLiteral("MediaVolume 0")});
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Brindle: Enter the FULL path where Quenlo is installed")});
    // One message comes from the short settings file and two from the one missing bitmap: loading
    // the pictures reports it, and so does putting them on the window.
    ASSERT_EQ(seen.size(), 3u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(seen[0].text.endsWith(QStringLiteral(" in LoadINIFile")));
    EXPECT_TRUE(seen[0].repeatApplied);
    EXPECT_FALSE(seen[0].displayPanelPainted);
    EXPECT_TRUE(seen[1].text.endsWith(QStringLiteral(" in LoadImages")));
    EXPECT_FALSE(seen[1].displayPanelPainted);
    EXPECT_TRUE(seen[2].text.endsWith(QStringLiteral(" in SetPictures")));
    // The panel is bare at the first two messages and painted at the third, so SetPictures had
    // already given Picture2 its picture when it reported the fault.
    EXPECT_TRUE(seen[2].displayPanelPainted);
    // The count stays at the one volume call through all three messages; the playlist's MediaFile
    // call can therefore only have come after them.
    for (const Seen &s : seen)
        EXPECT_EQ(s.engineCalls, 1) << s.text.toStdString();
    // The playlist came last and showed its first song without playing it.
    EXPECT_EQ(engine.calls(), (QStringList{QStringLiteral("MediaVolume 0"), QStringLiteral("MediaFile ") + tune}));
    EXPECT_EQ(w->controller().playOrder().Current(), 1);
}

// One way of typing the install folder. With suffix "" or "/" the player uses "/app/", so a slash
// is added once and not doubled; with a backslash it uses "/app\/", which names another folder,
// and no skin is found there.
struct FolderCase
{
    const char *suffix; // appended to the install folder as the user types it
    const char *used;   // appended to the install folder as the player uses it
    bool skinFound;
};

class FolderEntered : public Startup, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(FolderEntered, GetsItsFinalSlashAndIsAskedOnlyOnce)
{
    const FolderCase c = GetParam();
    // Must be set before the first start, which asks for the folder and stores the reply.
    answer = dir.path() + QStringLiteral("/app") + QString::fromLatin1(c.suffix);
    {
        // The inner block destroys the first window before the second is started, so the second
        // start has to take the folder from the store.
        auto w = start();
        EXPECT_EQ(w->controller().state().sAppPath, dir.path() + QStringLiteral("/app") + QString::fromLatin1(c.used));
        EXPECT_EQ(w->controller().state().sImagePath, w->controller().state().sAppPath + QStringLiteral("images/"));
        EXPECT_EQ(hasPicture(child(*w, "Picture2")), c.skinFound);
        EXPECT_EQ(messages.isEmpty(), c.skinFound) << messages.join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_EQ(prompts.size(), 1);
    // A different reply for the second start: if the question were asked again, both the prompt
    // count and the path below would show it.
    answer = QStringLiteral("/nowhere");
    auto again = start();
    EXPECT_EQ(prompts.size(), 1); // the stored answer is used as it was typed
    EXPECT_EQ(again->controller().state().sAppPath, dir.path() + QStringLiteral("/app") + QString::fromLatin1(c.used));
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderEntered,
                         ::testing::Values(FolderCase{"", "/", true}, FolderCase{"/", "/", true},
                                           // a backslash is no separator here: a slash follows it
                                           FolderCase{"\\", "\\/", false}));

// No settings file is not an error: no message appears and the values the window was built with
// stay. This differs from a file that is a line short, which is reported.
TEST_F(Startup, MissingSettingsFileLeavesEverythingAsBuilt)
{
    ASSERT_TRUE(QFile::remove(images + QStringLiteral("skin.ini")));
    auto w = start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const PlayerState &s = w->controller().state();
    // The four options are joined with ||, so one that is on fails the check without saying which.
    EXPECT_FALSE(s.options.saveSettings || s.options.savePlaylist || s.options.scrollTitle || s.options.confirmDelete);
    EXPECT_TRUE(s.options.playerName.isEmpty());
    EXPECT_TRUE(s.bStoppedByUser);
    EXPECT_EQ(w->controller().playOrder().Current(), 1);
    EXPECT_FALSE(child<QCheckBox>(*w, "cbRepeat")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*w, "cbShuffle")->isChecked());
    EXPECT_EQ(child<QSlider>(*w, "Slider1")->value(), 0);
    EXPECT_EQ(child<QSlider>(*w, "Slider2")->value(), 0);
    // The built-in look: a black window, white text on black for the labels and check boxes.
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::black));
    for (const char *name : {"Label1", "Label2", "cbRepeat", "cbShuffle", "cmdShowPlaylist"})
        EXPECT_EQ(child(*w, name)->palette().color(QPalette::WindowText), QColor(Qt::white)) << name;
    for (const char *name : {"cbRepeat", "cbShuffle", "cmdShowPlaylist"})
        EXPECT_EQ(child(*w, name)->palette().color(QPalette::Window), QColor(Qt::black)) << name;
    // The bitmaps still load, and the panels take their size.
    EXPECT_EQ(child(*w, "Picture2")->size(), QSize(250, 100));
    EXPECT_EQ(child(*w, "Picture3")->size(), QSize(250, 60));
    EXPECT_EQ(child(*w, "Picture4")->size(), QSize(250, 200));
}

// Uses the skin.ini the fixture puts in place, untouched. The exit tests rest on both save options
// being on in it.
TEST_F(Startup, ShippedSettingsAreApplied)
{
    auto w = start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w->controller().state().options.saveSettings);
    EXPECT_TRUE(w->controller().state().options.savePlaylist);
    EXPECT_EQ(w->controller().state().options.playerName, QStringLiteral("Quenlo"));
}

// Current() is 1 even with no rows, so it does not prove that there is a song to play; Count() has
// to be asked for that. The engine gets its volume and no MediaFile call.
TEST_F(Startup, MissingPlaylistFileStartsEmptyWithNoSongShown)
{
    auto w = start();
    EXPECT_EQ(w->controller().playlist().model().Count(), 0);
    EXPECT_TRUE(child<QLabel>(*w, "Label1")->text().isEmpty());
    EXPECT_EQ(engine.calls(), QStringList{QStringLiteral("MediaVolume 0")});
    EXPECT_EQ(w->controller().playOrder().Current(), 1);
}

TEST_F(Startup, PlaylistFileShowsItsFirstSongWithoutPlaying)
{
    const QString a = song("a.wav"), b = song("b.wav");
    writePlaylist({a, b});
    auto w = start();
    EXPECT_EQ(w->controller().playlist().model().Count(), 2);
    EXPECT_EQ(w->controller().playOrder().Current(), 1);
    EXPECT_EQ(engine.MediaFile(), a);
    EXPECT_FALSE(engine.calls().contains(QStringLiteral("MediaPlay")));
    EXPECT_FALSE(child<QLabel>(*w, "Label1")->text().isEmpty());
}

// The values checked after Refresh differ from those of the shipped settings or the built-in look,
// so that a leftover value is not taken for a freshly read one.
TEST_F(Startup, RefreshRereadsSettingsAndSkinAndKeepsThePlaylist)
{
    writePlaylist({song("a.wav")});
    auto w = start();
    const QString caption = w->windowTitle();
    QByteArray edited = defaultSettings("1", "-1500", "Rock/Pop");
    // The patterns carry the start of the label as well as the value, because the same font name
    // stands on two lines and "True" on three. The calls chain because replace edits the array in
    // place and returns it.
    edited.replace("14603984 //Playlist", "255 //Playlist")
        .replace("16446694 //All", "65280 //All")
        .replace("DejaVu Sans //Playlist", "Courier New //Playlist")
        .replace("DejaVu Sans //Other", "DejaVu Serif //Other")
        .replace("1511952 //All", "16711680 //All")
        .replace("True //Confirm", "False //Confirm")
        .replace("False //Scroll", "True //Scroll");
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"), edited));
    // Drops the calls made at start-up, so that the list checked at the end holds what Refresh
    // alone sent.
    engine.clearCalls();
    QTest::mouseClick(child(*w, "Command2"), Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(child(*w, "lstPlayList1")->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(child(*w, "lstPlayList1")->font().family(), QStringLiteral("Courier New"));
    for (const char *name : {"Label1", "Label2", "cbRepeat", "cbShuffle"}) {
        EXPECT_EQ(child(*w, name)->palette().color(QPalette::WindowText), QColor(0, 255, 0)) << name;
        EXPECT_EQ(child(*w, name)->font().family(), QStringLiteral("DejaVu Serif")) << name;
    }
    // The cast gives the three entries one type, which a braced list in a range-for needs: the
    // window is a frmMain pointer, the others are QWidget pointers.
    for (QWidget *target : {static_cast<QWidget *>(w.get()), child(*w, "cbRepeat"), child(*w, "cbShuffle")})
        EXPECT_EQ(target->palette().color(QPalette::Window), QColor(0, 0, 255)) << target->objectName().toStdString();
    EXPECT_FALSE(w->controller().state().options.confirmDelete);
    EXPECT_TRUE(w->controller().state().options.scrollTitle);
    EXPECT_TRUE(child<QCheckBox>(*w, "cbRepeat")->isChecked());
    EXPECT_EQ(child<QSlider>(*w, "Slider1")->value(), -1500);
    // A value ends at the first slash, not at the double one before the label, so "Rock/Pop
    // //Player Title" gives "Rock".
    EXPECT_EQ(w->controller().state().options.playerName, QStringLiteral("Rock"));
    // The caption takes up the new title only at the next song change.
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(w->controller().playlist().model().Count(), 1);
    EXPECT_TRUE(engine.calls().isEmpty()); // neither the volume nor the song reach the engine
    EXPECT_EQ(engine.MediaVolume(), 0);
}

// A failed step does not stop the ones after it: the short settings file is reported, and the skin
// is still loaded and put on, each reporting the missing bitmap in turn.
TEST_F(Startup, RefreshTellsEachFailureInTurnAndRunsEveryStep)
{
    auto w = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // A settings file one line short that turns Repeat on, and a skin without TitleBar.bmp.
    QByteArray settings = defaultSettings("1");
    settings.truncate(settings.lastIndexOf("Quenlo //Player Title"));
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"), settings));
    ASSERT_TRUE(QFile::remove(images + QStringLiteral("TitleBar.bmp")));
    QStringList repeatWhenTold;
    // Installed after start-up, so it records what Refresh reports and nothing earlier.
    onMessage = [&](const QString &) {
        const bool on = child<QCheckBox>(*w, "cbRepeat")->isChecked();
        repeatWhenTold << (on ? QStringLiteral("on") : QStringLiteral("off"));
    };
    QTest::mouseClick(child(*w, "Command2"), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 3) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" in LoadINIFile"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].endsWith(QStringLiteral(" in LoadImages"))) << messages[1].toStdString();
    EXPECT_TRUE(messages[2].endsWith(QStringLiteral(" in SetPictures"))) << messages[2].toStdString();
    // The lines before the bad one were applied before the first message.
    EXPECT_EQ(repeatWhenTold, (QStringList{QStringLiteral("on"), QStringLiteral("on"), QStringLiteral("on")}));
}

// The value 2 in the settings shows as PartiallyChecked. Qt makes a box tristate when it is given
// that state, and a tristate box would come round to grey again when clicked; these checks hold
// the boxes to on and off.
TEST_F(Startup, GreyRepeatAndShuffleStayGreyUntilClickedAndThenClickOnAndOff)
{
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"),
                                   defaultSettings("2").replace("0 //Shuffle", "2 //Shuffle")));
    auto w = start();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto *repeat = child<QCheckBox>(*w, "cbRepeat");
    auto *shuffle = child<QCheckBox>(*w, "cbShuffle");
    EXPECT_EQ(repeat->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(shuffle->checkState(), Qt::PartiallyChecked);
    // Refresh reads the grey state again and it shows as before.
    QTest::mouseClick(child(*w, "Command2"), Qt::LeftButton);
    EXPECT_EQ(repeat->checkState(), Qt::PartiallyChecked);

    const auto clicks = [](QCheckBox *box) {
        std::vector<Qt::CheckState> seen;
        // Four clicks are one more than a full round of three states, so a box that still passed
        // through grey would be caught.
        for (int i = 0; i < 4; ++i) {
            // Clicks near the left edge, on the box's mark; the middle of a wide check box may lie
            // outside the part that takes clicks.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            seen.push_back(box->checkState());
        }
        return seen;
    };
    for (QCheckBox *box : {repeat, shuffle}) {
        const std::vector<Qt::CheckState> seen = clicks(box);
        const std::string name = box->objectName().toStdString();
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_NE(seen[i], Qt::PartiallyChecked) << name << " click " << i + 1;
            // The first click may turn a grey box either on or off. From the second one on, the
            // state must differ from the one before, which with grey ruled out means strict
            // alternation.
            if (i > 0) {
                EXPECT_NE(seen[i], seen[i - 1]) << name << " click " << i + 1;
            }
        }
    }

    // A box made grey again and then set on by Refresh clicks only between on and off as well.
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"), defaultSettings("2")));
    QTest::mouseClick(child(*w, "Command2"), Qt::LeftButton);
    // The box has to be grey at this point for the next step to mean anything: Qt leaves a box
    // tristate when it is later set to plain on, so the grey of one Refresh could come back in the
    // clicks after another.
    ASSERT_EQ(repeat->checkState(), Qt::PartiallyChecked);
    ASSERT_TRUE(fixtures::writeAll(images + QStringLiteral("skin.ini"), defaultSettings("1")));
    QTest::mouseClick(child(*w, "Command2"), Qt::LeftButton);
    ASSERT_EQ(repeat->checkState(), Qt::Checked);
    // The start is known to be on here, so the exact sequence can be asked for, beginning with
    // off.
    EXPECT_EQ(clicks(repeat), (std::vector<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Startup, ExitWithBothOptionsOnRewritesBothFiles)
{
    const QString a = song("a.wav");
    writePlaylist({a, a});
    auto w = start();
    w->controller().state().options.confirmDelete = false; // the shipped settings ask first; no one is there to answer
    // Rows count from 1. Both rows hold the same path, so one line must be left in the file
    // whichever of them goes.
    w->controller().playlist().DeleteSong(2);
    // Changed in memory alone, so finding it in the file proves that exit wrote the settings anew.
    w->controller().state().options.playerName = QStringLiteral("Mine");
    child<QAction>(*w, "mnuExit")->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fixtures::readAll(app + QStringLiteral("playlist.mpl")), a.toUtf8() + "\r\n");
    const QByteArray settings = fixtures::readAll(images + QStringLiteral("skin.ini"));
    EXPECT_EQ(settings.count("\r\n"), 15);
    EXPECT_TRUE(settings.endsWith("Mine //Player Title\r\n"));
}

TEST_F(Startup, ExitWithBothOptionsOffDeletesBothFiles)
{
    writePlaylist({song("a.wav")});
    auto w = start();
    // The shipped settings turned both options on, so they are turned off in the running state,
    // which is what shut-down goes by.
    w->controller().state().options.savePlaylist = false;
    w->controller().state().options.saveSettings = false;
    w->close();
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("playlist.mpl")));
    EXPECT_FALSE(QFileInfo::exists(images + QStringLiteral("skin.ini")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Startup, SettingsThatCannotBeWrittenDoNotKeepTheProgramFromEnding)
{
    writePlaylist({song("a.wav")});
    auto w = start();
    // Something that is not a file now stands where the settings go.
    ASSERT_TRUE(QFile::remove(images + QStringLiteral("skin.ini")));
    // A folder with something in it can be neither opened for writing as a file, nor removed by
    // QFile::remove, nor replaced by renaming a file over it, so saving fails whichever way it is
    // done.
    ASSERT_TRUE(QDir().mkpath(images + QStringLiteral("skin.ini/occupied")));
    w->controller().state().options.savePlaylist = true;
    w->controller().state().options.saveSettings = true;
    w->show();
    // close() returns false when a window refuses to close, so this shows that the failed save did
    // not hold it open.
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" in SaveINIFile"))) << messages[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("playlist.mpl")));
    // Closing again does not run shut-down twice.
    w->close();
    EXPECT_EQ(messages.size(), 1);
}

// A long saved list: its first rows (more than the window shows) have their tags' texts when
// start-up returns, the rest their names until the window has painted; then the rest take their
// tags' texts beside the window, each row its own song's, and song 1 is the one shown.
TEST_F(Startup, ALongSavedListShowsItsFirstRowsAtOnceAndTheRestFillInBesideTheWindow)
{
    const QString seed = dir.path() + QStringLiteral("/seed.mp3");
    // The audio is encoded once and its bytes are reused for every track; the files differ in the
    // tag appended to them.
    ASSERT_TRUE(fixtures::makeMp3(seed, 0.1));
    const QByteArray audio = fixtures::readAll(seed);
    // The 72 rows beyond the limit are the ones that must start with their file names and be
    // filled in later.
    const int count = int(Playlist::kRestoredAtOnce) + 72;
    // The rows keep an ID3v1 field as stored, its padding too.
    const auto field = [](const QString &text) { return text.toLatin1().leftJustified(30, '\0'); };
    // Gives the full 30 characters, zeros included: "Song 7" is six characters and 24 zeros. The
    // same text serves as tag field and as expected row text. leftJustified does not shorten, so a
    // longer text would push the later fields out of place.
    const auto title = [&](int k) { return QString::fromLatin1(field(QStringLiteral("Song %1").arg(k))); };
    const auto artist = [&](int k) { return QString::fromLatin1(field(QStringLiteral("Artist %1").arg(k))); };
    QStringList paths;
    for (int k = 1; k <= count; ++k) {
        const QString path = dir.path() + QStringLiteral("/track %1.mp3").arg(k);
        // An ID3v1 tag is exactly the last 128 bytes of a file: 3 for "TAG", 30 each for title,
        // artist and album, 4 for the year, 30 for the comment and 1 for the genre.
        const QByteArray tag = "TAG" + title(k).toLatin1() + artist(k).toLatin1() + QByteArray(30, '\0') + "2001"
                               + QByteArray(30, '\0') + char(1);
        ASSERT_TRUE(fixtures::writeAll(path, audio + tag));
        paths << path;
    }
    writePlaylist(paths);
    auto w = start();
    const PlaylistModel &model = w->controller().playlist().model();
    ASSERT_EQ(model.Count(), count);
    EXPECT_EQ(w->controller().playOrder().Current(), 1);
    // No event has run since start-up: what the window first paints.
    for (int k = 1; k <= count; ++k) {
        // Row kRestoredAtOnce is the last one read during start-up. The next shows its file name
        // without the extension as title and has an empty artist.
        const bool read = k <= Playlist::kRestoredAtOnce;
        EXPECT_EQ(model.Title(k), read ? title(k) : QStringLiteral("track %1").arg(k)) << k;
        EXPECT_EQ(model.Artist(k), read ? artist(k) : QString()) << k;
    }
    // They wait for the window's first paint, which asks for them (as main() does).
    QCoreApplication::processEvents();
    // The window has not been shown, so running the event loop brings no paint, and the remaining
    // rows stay unread.
    EXPECT_FALSE(w->controller().playlist().Rereading());
    EXPECT_EQ(model.Title(count), QStringLiteral("track %1").arg(count));
    w->controller().playlist().ReadRestoredRows();
    // ReadRestoredRows returns with the work still under way, so a caller that needs the texts has
    // to wait for Rereading() to turn false.
    EXPECT_TRUE(w->controller().playlist().Rereading());
    // qWaitFor keeps handling events while it waits, so results delivered through the event loop
    // can arrive; a plain sleep would hold them up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->controller().playlist().Rereading(); }, 60000));
    for (int k = 1; k <= count; ++k) {
        // Checked together with the texts to show that the late reading neither moved rows nor
        // gave one song's tag to another. Rows count from 1, the list of paths from 0.
        EXPECT_EQ(model.Path(k), paths[k - 1]);
        EXPECT_EQ(model.Title(k), title(k)) << k;
        EXPECT_EQ(model.Artist(k), artist(k)) << k;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
