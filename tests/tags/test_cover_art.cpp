// The cover the desktop's panels show: a picture embedded in the song (each kind's own way, and an
// MP3's APIC frame, all written by mutagen) copied once into the cache, named by its hash; else a
// cover.jpg or folder.jpg beside the song; else nothing.
#include "player/tags/CoverArt.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(3000, 'c') + QByteArray("\xFF\xD9", 2);
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(2000, 'n');

class CoverArt : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cache = dir.filePath("cache/quenlo/art");
        const QString type = QString::fromLatin1(GetParam());
        song = dir.filePath("album/song." + type);
        ASSERT_TRUE(QDir().mkpath(dir.filePath("album")));
        ASSERT_TRUE(type == "mp3" ? fixtures::makeMp3(song, 0.2) : fixtures::makeTaggedSong(song, 0.2));
    }

    QTemporaryDir dir;
    QString cache;
    QString song;
};

TEST_P(CoverArt, AnEmbeddedPictureIsCachedOnceByItsHash)
{
    EXPECT_EQ(coverart::CoverFile(song, cache), QString()) << "no picture yet";
    for (const auto &[picture, mime, extension] :
         {std::tuple{kJpeg, "image/jpeg", ".jpg"}, std::tuple{kPng, "image/png", ".png"}}) {
        ASSERT_TRUE(fixtures::embedPicture(song, picture, QString::fromLatin1(mime)));
        const QByteArray before = fixtures::readAll(song);
        const QString file = coverart::CoverFile(song, cache);
        const QString name = QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex())
                             + QString::fromLatin1(extension);
        EXPECT_EQ(file, QDir(cache).filePath(name));
        EXPECT_EQ(fixtures::readAll(file), picture);
        EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
            << "the user's own";
        EXPECT_EQ(fixtures::readAll(song), before) << "the song is never written";
        // A second look finds the copy and leaves it as it is.
        const ino_t written = inodeOf(file);
        EXPECT_EQ(coverart::CoverFile(song, cache), file);
        EXPECT_EQ(inodeOf(file), written);
        // Another song with the same picture shares the file.
        const QString twin = dir.filePath("album/twin" + QFileInfo(song).suffix().prepend('.'));
        ASSERT_TRUE(QFile::copy(song, twin));
        EXPECT_EQ(coverart::CoverFile(twin, cache), file);
        QFile::remove(twin);
    }
}

TEST_P(CoverArt, WithoutOneTheCoverBesideTheSongIsShown)
{
    EXPECT_EQ(coverart::CoverFile(song, cache), QString());
    const QString folderJpg = dir.filePath("album/Folder.JPG");
    ASSERT_TRUE(fixtures::writeAll(folderJpg, kJpeg));
    EXPECT_EQ(coverart::CoverFile(song, cache), folderJpg) << "any letter case";
    const QString coverJpg = dir.filePath("album/cover.jpg");
    ASSERT_TRUE(fixtures::writeAll(coverJpg, kJpeg));
    EXPECT_EQ(coverart::CoverFile(song, cache), coverJpg) << "cover.jpg before folder.jpg";
    // An embedded picture comes first; with a cache that cannot be made, the one beside is shown.
    ASSERT_TRUE(fixtures::embedPicture(song, kPng, "image/png"));
    EXPECT_TRUE(coverart::CoverFile(song, cache).startsWith(cache));
    ASSERT_TRUE(fixtures::writeAll(dir.filePath("blocker"), "a file where a folder should be"));
    EXPECT_EQ(coverart::CoverFile(song, dir.filePath("blocker/art")), coverJpg);
    EXPECT_FALSE(QDir(cache).exists(QStringLiteral("blocker")));
}

INSTANTIATE_TEST_SUITE_P(Types, CoverArt, ::testing::Values("flac", "ogg", "oga", "opus", "m4a", "mp3"),
                         [](const auto &info) { return std::string(info.param); });

TEST(CoverArtNames, NoSongNoCover)
{
    QTemporaryDir dir;
    EXPECT_EQ(coverart::CoverFile(QString(), dir.path()), QString());
    EXPECT_EQ(coverart::CoverFile(dir.filePath("missing.flac"), dir.path()), QString());
    EXPECT_EQ(coverart::CoverFile(dir.filePath("x.flac") + QChar(u'\0') + ".mp3", dir.path()), QString());
    EXPECT_TRUE(coverart::DefaultCacheFolder().endsWith(QStringLiteral("/quenlo/art")));
}

} // namespace
