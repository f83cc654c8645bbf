// Where the window's dialogs open: the options dialog and the tag editor centred over the main window
// (kept on the screen), wherever the main window has been moved to; and the folders the playlist's
// open and save dialogs start in.
#include "WindowFixture.h"

#include "player/playlist/widgets/PlaylistView.h"
#include "player/settings/widgets/frmOptions.h"
#include "player/shell/window/DialogPlacement.h"
#include "player/tags/widgets/FrmID3.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// ---- the placement itself ----

struct PlaceCase
{
    QRect owner;
    QSize dialog;
    QRect screen;
    QPoint expected;
};

TEST(CentredOver, CentresAndKeepsTheDialogOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const PlaceCase cases[] = {
        {{100, 80, 250, 410}, {211, 139}, screen, {119, 215}},        // centred
        {{0, 0, 250, 410}, {211, 139}, screen, {19, 135}},            // the owner in the corner: still centred
        {{520, 150, 250, 410}, {466, 186}, screen, {334, 262}},       // would pass the right edge
        {{-200, -300, 250, 410}, {211, 139}, screen, {0, 0}},         // owner mostly off the screen
        {{600, 500, 250, 410}, {211, 139}, screen, {589, 461}},       // past the bottom right
        {{100, 80, 250, 410}, {900, 700}, screen, {0, 0}},            // larger than the screen
        {{1700, 100, 250, 410}, {211, 139}, {1600, 0, 800, 600}, {1719, 235}}, // a second screen
        {{100, 80, 251, 411}, {210, 138}, {}, {120, 216}},            // no screen known
    };
    for (const PlaceCase &c : cases)
        EXPECT_EQ(dialog_placement::CentredOver(c.owner, c.dialog, c.screen), c.expected)
            << c.owner.x() << "," << c.owner.y() << " " << c.dialog.width() << "x" << c.dialog.height();
}

// ---- the dialogs of the real window ----

class DialogPlaces : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = start();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        screen = window->screen()->availableGeometry();
    }

    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
    }

    // Where a dialog of `size` should go over the window where it is now. The size is the dialog's
    // own: the frame a window system adds is not known before the dialog is first shown.
    QPoint expectedFor(const QSize &size) const
    {
        const QRect w = window->frameGeometry();
        QPoint at(w.x() + (w.width() - size.width()) / 2, w.y() + (w.height() - size.height()) / 2);
        at.setX(std::clamp(at.x(), screen.left(), screen.right() + 1 - size.width()));
        at.setY(std::clamp(at.y(), screen.top(), screen.bottom() + 1 - size.height()));
        return at;
    }

    QRect screen;
};

const QPoint kWindowPlaces[] = {{100, 60}, {0, 0}, {530, 170}, {300, 20}};

TEST_F(DialogPlaces, OptionsOpenCentredOverTheWindowWhereverItIs)
{
    for (const QPoint place : kWindowPlaces) {
        window->move(place);
        ASSERT_EQ(window->pos(), place);
        child<QAction>(*window, "mnuOptions")->trigger();
        QPointer<frmOptions> options = window->findChild<frmOptions *>();
        ASSERT_TRUE(options);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
        EXPECT_NE(options->pos(), QPoint(0, 0));
        EXPECT_EQ(options->pos(), expectedFor(options->size())) << place.x() << "," << place.y();
        EXPECT_TRUE(screen.contains(options->frameGeometry()));
        // Chosen again while open, it stays where it is (the user may have moved it).
        options->move(options->pos() + QPoint(7, 9));
        const QPoint moved = options->pos();
        child<QAction>(*window, "mnuOptions")->trigger();
        EXPECT_EQ(options->pos(), moved);
        options->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return options.isNull(); }));
    }
}

TEST_F(DialogPlaces, TheTagEditorOpensCentredOverTheWindowWhereverItIs)
{
    const QString tone = dir.filePath("tone.mp3");
    ASSERT_TRUE(fixtures::makeMp3(tone, 0.2));
    ASSERT_TRUE(window->controller().playlist().AddSong(tone));
    auto *list = child<PlaylistView>(*window, "lstPlayList1");
    for (const QPoint place : kWindowPlaces) {
        window->move(place);
        list->selectAndShowSong(1);
        std::optional<QPoint> at;
        QSize size;
        whenModal<FrmID3>([&](FrmID3 *editor) {
            at = editor->pos();
            size = editor->size();
            editor->reject();
        });
        child<QAction>(*window, "mnuFileInfo")->trigger();
        ASSERT_TRUE(at);
        EXPECT_NE(*at, QPoint(0, 0));
        EXPECT_EQ(*at, expectedFor(size)) << place.x() << "," << place.y();
    }
}

// ---- the start folders of the file dialogs ----

class StartFolders : public DialogPlaces
{
protected:
    void SetUp() override
    {
        // The user's folders, private to the test: the home folder and, where a test makes it, the
        // music folder in it.
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home));
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        music = home + "/Music";
        DialogPlaces::SetUp();
    }

    void TearDown() override
    {
        DialogPlaces::TearDown();
        qputenv("HOME", oldHome);
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    // Runs the Open (or Save) button; the dialog reports the folder it opened in and then takes
    // `typed` (a full path) or is cancelled when it is empty.
    QString run(const char *button, const QString &typed = {})
    {
        QString shownIn;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            shownIn = dialog->directory().absolutePath();
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(box);
            box->setText(typed);
            QTest::keyClick(box, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog refused " << typed.toStdString();
                dialog->reject();
            }
        });
        QTest::mouseClick(child<QPushButton>(*window, button), Qt::LeftButton);
        EXPECT_TRUE(walkEnds(*window));  // what Open chose comes in from a walk
        return shownIn;
    }

    QString home;
    QString music;
    QByteArray oldHome;
    QByteArray oldConfig;
};

TEST_F(StartFolders, FirstTheHomeFolderWhenThereIsNoMusicFolder)
{
    ASSERT_FALSE(QFileInfo::exists(music));
    EXPECT_EQ(run("Command1"), home);
    EXPECT_EQ(run("cmdSave"), home);
}

TEST_F(StartFolders, EachDialogStartsWhereItWasLastUsed)
{
    ASSERT_TRUE(QDir().mkpath(music));
    const QString songs = dir.filePath("songs");
    const QString lists = dir.filePath("lists");
    ASSERT_TRUE(QDir().mkpath(songs));
    ASSERT_TRUE(QDir().mkpath(lists));
    ASSERT_TRUE(fixtures::makeToneWav(songs + "/tone.wav", 0.1));

    EXPECT_EQ(run("Command1"), music) << "the music folder first";
    EXPECT_EQ(run("Command1", songs + "/tone.wav"), music);
    EXPECT_EQ(window->controller().playlist().model().Filenames(), QStringList{songs + "/tone.wav"});
    EXPECT_EQ(run("Command1"), songs) << "where the last file was chosen";
    EXPECT_EQ(run("cmdSave"), music) << "the save dialog keeps its own folder";
    EXPECT_EQ(run("cmdSave", lists + "/mine.mpl"), music);
    EXPECT_TRUE(QFileInfo::exists(lists + "/mine.mpl"));
    EXPECT_EQ(run("cmdSave"), lists);
    EXPECT_EQ(run("Command1"), songs);
    // A cancelled dialog changes nothing; a folder that has gone since falls back to the first choice.
    EXPECT_EQ(run("Command1"), songs);
    ASSERT_TRUE(QDir(lists).removeRecursively());
    EXPECT_EQ(run("cmdSave"), music);
    // Not the folder the player was started from.
    EXPECT_NE(run("Command1"), QDir::currentPath());
}

} // namespace
