#pragma once
// The real main window under the offscreen platform, on the scripted engine, in the install
// folder and store of InstallFixture. Messages and prompts are caught instead of shown. Also what the window's tests share: a window on a list
// of scripted songs, the status timer's ticks, and acting on a modal dialog once it is up.
#include "tests/controller/InstallFixture.h"
#include "player/shell/window/frmMain.h"

#include "tests/support/Fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// Runs act on the next modal dialog of type T once it is up. Should the dialog refuse the answer and
// raise a box of its own, or never appear, the test fails instead of hanging; a watch for a dialog
// that must not appear (`mustAppear` false) gives up quietly after `tries`.
template <class T>
void whenModal(std::function<void(T *)> act, int tries = 300, bool mustAppear = true)
{
    QTimer::singleShot(10, [act, tries, mustAppear] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            act(dialog);
            return;
        }
        if (tries > 0) {
            whenModal<T>(act, tries - 1, mustAppear);
            return;
        }
        if (!mustAppear)
            return;
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " appeared";
        if (QWidget *other = QApplication::activeModalWidget())
            other->close();
    });
}

class WindowFixture : public InstallFixture
{
protected:
    // A window with start-up done, as main() makes it.
    std::unique_ptr<frmMain> start()
    {
        auto window = std::make_unique<frmMain>(PlayerServices{
            windowEngine ? *windowEngine : static_cast<MediaEngine &>(engine), store,
            [this](const QString &text) {
                messages << text;
                if (onMessage)
                    onMessage(text);
            },
            [this](const QString &question, const QString &title) {
                prompts << title + QStringLiteral(": ") + question;
                if (onPrompt)
                    onPrompt();
                return answer;
            }});
        const common::Outcome<> started = window->controller().Form_Load();
        EXPECT_TRUE(started) << started.message().toStdString();
        return window;
    }

    // `window`: a window whose start-up playlist lists `count` short wave files (`songs`), each
    // scripted to last `seconds`; song 1 is shown, not played. The status timer is stopped: the
    // tests tick it themselves, through its own signal.
    void open(int count, double seconds = 200.0)
    {
        QByteArray list;
        for (int i = 1; i <= count; ++i) {
            const QString path = dir.path() + QStringLiteral("/song%1.wav").arg(i);
            ASSERT_TRUE(fixtures::makeToneWav(path, 0.2));
            engine.setDurationFor(path, seconds);
            songs << path;
            list += path.toUtf8() + "\r\n";
        }
        ASSERT_TRUE(fixtures::writeAll(app + QStringLiteral("playlist.mpl"), list));
        window = start();
        timer = child<QTimer>(*window, "Timer1");
        ASSERT_TRUE(timer);
        timer->stop();
        engine.clearCalls();
    }

    void tick() { QMetaObject::invokeMethod(timer, "timeout"); }
    // What the engine is told when song `song` of `songs` starts.
    QStringList played(int song) const
    {
        return {QStringLiteral("MediaFile ") + songs[song - 1], QStringLiteral("MediaPlay")};
    }

    // Runs the event loop until the window's playlist has no walk or load running beside it (a
    // drop, the open command, OpenPaths).
    static ::testing::AssertionResult walkEnds(frmMain &window)
    {
        if (QTest::qWaitFor([&] { return !window.controller().playlist().Walking(); }, 120000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the walk did not end";
    }

    template <class T = QWidget>
    static T *child(QWidget &window, const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    MediaEngine *windowEngine = nullptr;  // the window's engine instead of `engine` when set
    QStringList prompts;
    std::function<void(const QString &)> onMessage;
    std::function<void()> onPrompt;
    QStringList songs;
    // Last, so it goes first: it refers to the engine and the sinks above.
    std::unique_ptr<frmMain> window;
    QTimer *timer = nullptr;
};
