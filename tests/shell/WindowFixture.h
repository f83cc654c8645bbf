#pragma once
// The real main window under the offscreen platform, on the scripted engine, with a temporary
// install folder (holding a copy of the default skin) and a temporary install-folder store. Messages
// and prompts are caught instead of shown.
#include "player/playback/FakeMediaEngine.h"
#include "player/shell/frmMain.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

class WindowFixture : public ::testing::Test
{
protected:
    static QString skinSource()
    {
        return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../../skin/images");
    }

    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        app = dir.path() + QStringLiteral("/app/");
        images = app + QStringLiteral("images/");
        store = dir.path() + QStringLiteral("/store");
        ASSERT_TRUE(QDir().mkpath(images));
        const QDir source(skinSource());
        const QStringList files = source.entryList(QDir::Files);
        ASSERT_GE(files.size(), 22) << skinSource().toStdString();
        for (const QString &name : files)
            ASSERT_TRUE(QFile::copy(source.filePath(name), images + name)) << name.toStdString();
        answer = dir.path() + QStringLiteral("/app");
    }

    // A window with start-up done, as main() makes it.
    std::unique_ptr<frmMain> start()
    {
        auto window = std::make_unique<frmMain>(frmMainServices{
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
        window->Form_Load();
        return window;
    }

    template <class T = QWidget>
    static T *child(QWidget &window, const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QTemporaryDir dir;
    QString app;
    QString images;
    QString store;
    QString answer;
    FakeMediaEngine engine;
    MediaEngine *windowEngine = nullptr;  // the window's engine instead of `engine` when set
    QStringList messages;
    QStringList prompts;
    std::function<void(const QString &)> onMessage;
    std::function<void()> onPrompt;
};
