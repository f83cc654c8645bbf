// The stock dialogs behind PlaylistHost: the delete confirmation, the message box and the progress
// dialog of a long walk, shown for real and answered as a user would.
#include "tests/playlist/PlaylistTestSupport.h"

#include "player/playlist/widgets/PlaylistDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Runs check on the modal box once it is up, then presses the button.
void answer(QMessageBox::StandardButton button, std::function<void(QMessageBox *)> check)
{
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        check(box);
        box->button(button)->click();
    });
}

TEST(Dialogs, ConfirmationAsksWithYesAsTheDefault)
{
    for (auto button : {QMessageBox::Yes, QMessageBox::No}) {
        bool seen = false;
        answer(button, [&](QMessageBox *box) {
            seen = true;
            EXPECT_EQ(box->windowTitle(), "Are you sure?");
            EXPECT_EQ(box->text(), "line one\r\nline two");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            EXPECT_NE(box->button(QMessageBox::No), nullptr);
        });
        EXPECT_EQ(playlist_dialogs::AskYesNo(nullptr, "Are you sure?", "line one\r\nline two"),
                  button == QMessageBox::Yes);
        EXPECT_TRUE(seen);
    }
}

TEST(Dialogs, MessageBoxCarriesTheProgramsName)
{
    bool seen = false;
    answer(QMessageBox::Ok, [&](QMessageBox *box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Quenlo");
        EXPECT_EQ(box->text(), "Unable to save");
    });
    playlist_dialogs::ShowMessage(nullptr, "Unable to save");
    EXPECT_TRUE(seen);
}

TEST(Dialogs, ProgressAppearsAfterHalfASecondAndCancelStops)
{
    QWidget window;
    window.show();
    auto progress = playlist_dialogs::StartProgress(&window, "Adding songs...");
    const auto dialog = [&] { return window.findChild<QProgressDialog *>(); };
    QElapsedTimer clock;
    clock.start();
    int songs = 0;
    while (clock.elapsed() < 300)
        ASSERT_TRUE(progress->KeepGoing(++songs));
    EXPECT_EQ(dialog(), nullptr);  // quick work shows nothing
    while (!dialog() && clock.elapsed() < 2000)
        ASSERT_TRUE(progress->KeepGoing(++songs));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    // Not modal: the window's close from its window manager must reach it (the window's input is
    // held back by other means, see below).
    EXPECT_EQ(dialog()->windowModality(), Qt::NonModal);
    dialog()->cancel();
    bool stopped = false;
    while (!stopped && clock.elapsed() < 3000)
        stopped = !progress->KeepGoing(++songs);
    EXPECT_TRUE(stopped);
    progress.reset();
    EXPECT_EQ(dialog(), nullptr);  // gone with its owner
}

// What the open dialog's name box gives: one name or several in quotes, relative to the dialog's
// folder; a name without a suffix is a playlist unless a folder has that name.
TEST(Dialogs, TypedNamesAreReadAsTheOpenDialogTakesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid() && QDir(dir.path()).mkdir("sub"));
    const QString f = dir.path();
    const struct
    {
        QString typed;
        QStringList names;
    } cases[] = {
        {"song.wav", {f + "/song.wav"}},
        {"\"b.wav\" \"a.wav\"", {f + "/b.wav", f + "/a.wav"}},
        {"\"\" \"a.wav\"", {f + "/a.wav"}},
        {"party", {f + "/party.mpl"}},
        {"sub", {f + "/sub"}},
        {"\"sub\" \"party\"", {f + "/sub", f + "/party.mpl"}},
        {"/elsewhere/x.mp3", {"/elsewhere/x.mp3"}},
        {"../up.mid", {QDir::cleanPath(f + "/../up.mid")}},
        {"~/m.mp3", {QDir::homePath() + "/m.mp3"}},
        {"with space.wav", {f + "/with space.wav"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(playlist_dialogs::TypedNames(c.typed, f, "mpl"), c.names) << c.typed.toStdString();
}

TEST(Dialogs, ChosenNamesComeInTheOrderShownTheOthersAfter)
{
    const QStringList shown{"/f/sub", "/f/a.wav", "/f/b.wav", "/f/c.mid"};
    const struct
    {
        QStringList chosen;
        QStringList ordered;
    } cases[] = {
        {{"/f/c.mid", "/f/a.wav"}, {"/f/a.wav", "/f/c.mid"}},
        {{"/f/b.wav", "/g/z.wav", "/f/sub", "/g/y.wav"}, {"/f/sub", "/f/b.wav", "/g/z.wav", "/g/y.wav"}},
        {{"/f//a.wav", "/f/sub/"}, {"/f/sub/", "/f//a.wav"}}, // the same places, spelt otherwise
        {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(playlist_dialogs::InShownOrder(c.chosen, shown), c.ordered) << c.chosen.join(',').toStdString();
}

// The work runs beside the window's thread while the window's event loop turns: from the start
// the window takes no click or key (the list must not change under the walk), before the box shows
// as under it; other windows still do, and the window does again once the work is over.
TEST(Dialogs, TheWindowTakesNoInputWhileTheWorkRuns)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Clear"), &window);
    QWidget other;
    auto *elsewhere = new QPushButton(QStringLiteral("Other"), &other);
    window.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int clicks = 0, otherClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(elsewhere, &QPushButton::clicked, [&] { ++otherClicks; });

    auto progress = playlist_dialogs::StartProgress(&window, "Adding songs...");
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(window.findChild<QProgressDialog *>(), nullptr);  // before the box

    // With the box up (not modal), the window still takes nothing; the box's Cancel works.
    QElapsedTimer clock;
    clock.start();
    int songs = 0;
    while (!window.findChild<QProgressDialog *>() && clock.elapsed() < 5000)
        ASSERT_TRUE(progress->KeepGoing(++songs));
    auto *box = window.findChild<QProgressDialog *>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    auto *cancel = box->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    bool stopped = false;
    while (!stopped && clock.elapsed() < 10000)
        stopped = !progress->KeepGoing(++songs);
    EXPECT_TRUE(stopped) << "the box's Cancel was held back too";

    progress.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace
