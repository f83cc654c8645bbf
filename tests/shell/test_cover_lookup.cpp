// The cover lookup's worker: it trims the cache to its bounds once as it starts, beside the window's
// thread, and answers lookups on the owner's thread, only for the song last asked about.
#include "player/shell/controller/CoverLookup.h"
#include "player/tags/CoverArt.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(CoverLookup, TrimsTheCacheAsItStartsAndAnswersTheLastSong)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath("art");
    ASSERT_TRUE(QDir().mkpath(cache));
    const int many = coverart::MaxCacheFiles + 25;
    for (int i = 0; i < many; ++i)
        ASSERT_TRUE(fixtures::writeAll(
            QDir(cache).filePath(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha1).toHex() + ".jpg"),
            QByteArray(100, 'x')));
    const auto count = [&] { return QDir(cache).entryList(QDir::Files).size(); };
    ASSERT_EQ(count(), many);

    // A song with a cover beside it, and one without.
    const QString withCover = dir.filePath("a/song.flac");
    const QString without = dir.filePath("b/song.flac");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a")) && QDir().mkpath(dir.filePath("b")));
    ASSERT_TRUE(fixtures::makeTaggedSong(withCover, 0.2) && QFile::copy(withCover, without));
    ASSERT_TRUE(fixtures::writeAll(dir.filePath("a/cover.jpg"), fixtures::makePicture(32, 32)));

    std::vector<std::pair<QString, QString>> answers;
    {
        CoverLookup lookup(cache, [&](const QString &song, const QString &url) { answers.emplace_back(song, url); });
        const QDeadlineTimer trimmed(30'000);
        while (count() > coverart::MaxCacheFiles && !trimmed.hasExpired())
            QThread::msleep(10);
        EXPECT_EQ(count(), coverart::MaxCacheFiles) << "trimmed before any lookup";
        lookup.lookup(without);
        lookup.lookup(withCover);
        const QDeadlineTimer answered(30'000);
        while (answers.empty() && !answered.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(answers.size(), 1u) << "only the song last asked about";
    EXPECT_EQ(answers[0].first, withCover);
    EXPECT_EQ(answers[0].second, QUrl::fromLocalFile(dir.filePath("a/cover.jpg")).toString(QUrl::FullyEncoded));
}

} // namespace
