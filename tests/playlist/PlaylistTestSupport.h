#pragma once
// Shared by the playlist tests: a scripted PlaylistHost that records what the playlist asks of the
// window, small file helpers, and a guard that takes away root's power to read everything, so that
// unreadable files and folders can be tested also when the tests run as root.
#include "player/playlist/Playlist.h"
#include "player/playlist/PlaylistHost.h"
#include "player/playlist/SongRow.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <deque>
#include <ostream>
#include <unistd.h>
#include <vector>

// Readable failure messages for Qt's texts.

// An ID3v1 text field as lame writes it: the text padded to 30 bytes with NULs, which the tag reader
// keeps (it trims spaces only).
inline QString id3(const QString &text)
{
    return text + QString(30 - text.size(), QChar(0));
}

class FakeHost : public PlaylistHost
{
public:
    bool confirmsDelete = false;
    std::deque<bool> answers;          // next AskYesNo answers; No when empty
    QString openName, saveName;        // what the dialogs return
    QStringList openNames;             // several names for the open dialog
    int cancelAfter = -1;              // KeepGoing returns false once this many songs are found

    std::vector<int> shown, played;    // ShowCurrentSong / PlaySong arguments
    QStringList messages;              // showMessage texts
    QStringList questions;             // AskYesNo title + "|" + text
    QStringList filters;               // filters given to the dialogs
    std::vector<QPoint> menus;         // ShowPlaylistMenu points
    int progressStarts = 0;

    void ShowCurrentSong(int16_t index) override { shown.push_back(index); }
    void PlaySong(int16_t index) override { played.push_back(index); }
    bool confirmDelete() const override { return confirmsDelete; }
    // openNames when given, else openName alone (none when it is empty).
    QStringList OpenFileNames(const QString &filter) override
    {
        filters << filter;
        if (!openNames.isEmpty())
            return openNames;
        return openName.isEmpty() ? QStringList() : QStringList{openName};
    }
    QString SaveFileName(const QString &filter) override { filters << filter; return saveName; }
    bool AskYesNo(const QString &title, const QString &text) override
    {
        questions << title + "|" + text;
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void showMessage(const QString &text) override { messages << text; }
    std::unique_ptr<PlaylistProgress> StartProgress(const QString &) override
    {
        ++progressStarts;
        if (cancelAfter < 0)
            return nullptr;
        struct Cancel : PlaylistProgress
        {
            int limit;
            explicit Cancel(int l) : limit(l) {}
            bool KeepGoing(int songsSoFar) override { return songsSoFar < limit; }
        };
        return std::make_unique<Cancel>(cancelAfter);
    }
    void ShowPlaylistMenu(const QPoint &globalPos) override { menus.push_back(globalPos); }
};

// Runs the event loop until the playlist's adds have ended: walks and loads run beside this thread
// and their rows join the list from its event loop.
inline ::testing::AssertionResult walkEnds(const Playlist &playlist)
{
    if (QTest::qWaitFor([&] { return !playlist.Walking(); }, 120000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the walk did not end";
}

// Creates the file (and its folders) with the given bytes.
inline bool touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return fixtures::writeAll(path, bytes);
}

// The locale in force for one scope (the sorts and walks order names by it).
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    QLocale saved_;
};

// The songs of a model as "path|title|artist" lines, and a check of the pair's invariants: one
// row per path, numbered 1 ... N, every path of an accepted type.
inline QStringList rowsOf(const PlaylistModel &m)
{
    QStringList rows;
    for (int n = 1; n <= m.Count(); ++n)
        rows << m.Path(n) + "|" + m.Title(n) + "|" + m.Artist(n);
    return rows;
}

inline ::testing::AssertionResult invariantsHold(const PlaylistModel &m)
{
    const QStringList paths = m.Filenames();
    if (m.rowCount() != m.Count() || paths.size() != m.Count())
        return ::testing::AssertionFailure() << "rows " << m.rowCount() << " paths " << paths.size();
    if (m.columnCount() != 3 + (m.AlbumColumn() >= 0) + (m.LengthColumn() >= 0))
        return ::testing::AssertionFailure() << "columns " << m.columnCount();
    for (int n = 1; n <= m.Count(); ++n) {
        const QString number = m.data(m.index(n - 1, 0)).toString();
        if (number != QString::number(n) || m.Number(n) != number)
            return ::testing::AssertionFailure() << "row " << n << " numbered " << number.toStdString();
        if (m.data(m.index(n - 1, 1)).toString() != m.Title(n) || m.data(m.index(n - 1, 2)).toString() != m.Artist(n)
            || (m.AlbumColumn() >= 0 && m.data(m.index(n - 1, m.AlbumColumn())).toString() != m.Album(n)))
            return ::testing::AssertionFailure() << "row " << n << " cells differ from its song";
        if (paths[n - 1] != m.Path(n))
            return ::testing::AssertionFailure() << "path " << n << " not aligned";
        if (SongTypeOf(paths[n - 1]) == SongType::None)
            return ::testing::AssertionFailure() << "refused type listed: " << paths[n - 1].toStdString();
    }
    return ::testing::AssertionSuccess();
}
