#pragma once
// A temporary install folder holding a copy of the default skin, a temporary install-folder store,
// the scripted engine and the messages a player would show: what a player, with or without its
// window, starts on in a test.
#include "tests/support/FakeMediaEngine.h"

#include "tests/support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class InstallFixture : public ::testing::Test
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

    QTemporaryDir dir;
    QString app;
    QString images;
    QString store;
    QString answer;
    FakeMediaEngine engine;
    QStringList messages;
};
