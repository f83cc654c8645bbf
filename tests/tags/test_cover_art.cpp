// The cover the desktop's panels show: a picture embedded in the song (each kind's own way, and an
// MP3's APIC frame, all written by mutagen) kept in the cache as a small re-encoded copy named by
// the embedded picture's hash; else a cover.jpg or folder.jpg beside the song, when it is a regular
// file of a picture's size; else nothing. The pictures are made by GStreamer's encoders and the
// copies measured by `file`, independent readers both. The cache is the user's alone, written only
// by renaming new files into place, and bounded; a hostile tag costs bounded memory.
#include "player/tags/CoverArt.h"
#include "player/tags/Id3v2Texts.h"
#include "player/tags/OwnTags.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TaggedFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <zlib.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

struct Described
{
    QString type;  // "JPEG", "PNG"
    QSize size;
};

// What `file` says the picture is.
Described describe(const QString &path)
{
    QByteArray out;
    if (!fixtures::run("file", {"-b", path}, &out))
        return {};
    const QString text = QString::fromUtf8(out);
    // The last "W x H" (a JPEG's density comes before its size).
    QSize size;
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("(\\d+) ?x ?(\\d+)")).globalMatch(text))
        size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return {text.section(' ', 0, 0), size};
}

QString hashName(const QByteArray &picture, const char *extension)
{
    return QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex())
           + QString::fromLatin1(extension);
}

// An ID3v2 "synchsafe" number: seven bits a byte.
QByteArray synchsafe(quint32 n)
{
    const char b[4] = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(b, 4);
}

// Bytes that begin as a JPEG does and are none.
const QByteArray kNotAPicture = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(3000, 'c') + QByteArray("\xFF\xD9", 2);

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
    const QByteArray jpeg = fixtures::makePicture(600, 400, false);
    const QByteArray png = fixtures::makePicture(300, 200, true);
    ASSERT_FALSE(jpeg.isEmpty());
    ASSERT_FALSE(png.isEmpty());
    for (const auto &[picture, mime, extension, type, size] :
         {std::tuple{jpeg, "image/jpeg", ".jpg", "JPEG", QSize(600, 400)},
          std::tuple{png, "image/png", ".png", "PNG", QSize(300, 200)}}) {
        ASSERT_TRUE(fixtures::embedPicture(song, picture, QString::fromLatin1(mime)));
        const QByteArray before = fixtures::readAll(song);
        const QString file = coverart::CoverFile(song, cache);
        EXPECT_EQ(file, QDir(cache).filePath(hashName(picture, extension)));
        const Described copy = describe(file);
        EXPECT_EQ(copy.type, QString::fromLatin1(type)) << "transparency keeps PNG";
        EXPECT_EQ(copy.size, size) << "a small picture keeps its size";
        EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
            << "the user's own";
        EXPECT_EQ(QFileInfo(cache).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  0)
            << "the folder is the user's alone";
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

// A large cover (a scan of thousands of pixels, megabytes) is kept as a copy a panel can use: at
// most 1,024 pixels on its longer side, its shape kept. Bytes that are no picture are not offered.
TEST_P(CoverArt, ALargeCoverIsKeptScaledDown)
{
    const QByteArray large = fixtures::makePicture(3000, 1800, false);
    ASSERT_GT(large.size(), 100'000);
    ASSERT_TRUE(fixtures::embedPicture(song, large, "image/jpeg"));
    const QString file = coverart::CoverFile(song, cache);
    ASSERT_FALSE(file.isEmpty());
    const Described copy = describe(file);
    EXPECT_EQ(copy.type, QStringLiteral("JPEG"));
    EXPECT_EQ(copy.size, QSize(coverart::MaxCoverSide, coverart::MaxCoverSide * 1800 / 3000));
    EXPECT_LT(QFileInfo(file).size(), large.size());

    ASSERT_TRUE(fixtures::embedPicture(song, kNotAPicture, "image/jpeg"));
    EXPECT_EQ(coverart::CoverFile(song, cache), QString());
    EXPECT_FALSE(QFileInfo::exists(QDir(cache).filePath(hashName(kNotAPicture, ".jpg"))));
}

TEST_P(CoverArt, WithoutOneTheCoverBesideTheSongIsShown)
{
    const QByteArray jpeg = fixtures::makePicture(64, 64, false);
    EXPECT_EQ(coverart::CoverFile(song, cache), QString());
    const QString folderJpg = dir.filePath("album/Folder.JPG");
    ASSERT_TRUE(fixtures::writeAll(folderJpg, jpeg));
    EXPECT_EQ(coverart::CoverFile(song, cache), folderJpg) << "any letter case";
    const QString coverJpg = dir.filePath("album/cover.jpg");
    ASSERT_TRUE(fixtures::writeAll(coverJpg, jpeg));
    EXPECT_EQ(coverart::CoverFile(song, cache), coverJpg) << "cover.jpg before folder.jpg";
    // An embedded picture comes first; with a cache that cannot be made, the one beside is shown.
    ASSERT_TRUE(fixtures::embedPicture(song, fixtures::makePicture(80, 60, true), "image/png"));
    EXPECT_TRUE(coverart::CoverFile(song, cache).startsWith(cache));
    ASSERT_TRUE(fixtures::writeAll(dir.filePath("blocker"), "a file where a folder should be"));
    EXPECT_EQ(coverart::CoverFile(song, dir.filePath("blocker/art")), coverJpg);
    EXPECT_FALSE(QDir(cache).exists(QStringLiteral("blocker")));
}

INSTANTIATE_TEST_SUITE_P(Types, CoverArt, ::testing::Values("flac", "ogg", "oga", "opus", "m4a", "mp3"),
                         [](const auto &info) { return std::string(info.param); });

// Only a regular file of a picture's size beside the song is offered: never a device (a panel
// reading /dev/zero never finishes), a pipe, or a file larger than a picture may be; a link to a
// regular picture is one.
TEST(CoverBeside, OnlyARegularFileOfAPicturesSize)
{
    QTemporaryDir dir;
    const QString song = dir.filePath("song.flac");
    ASSERT_TRUE(fixtures::makeTaggedSong(song, 0.2));
    const QString cover = dir.filePath("cover.jpg");
    const QString folder = dir.filePath("folder.jpg");
    const QString real = dir.filePath("real.jpg");
    ASSERT_TRUE(fixtures::writeAll(real, fixtures::makePicture(64, 64, false)));
    const struct
    {
        const char *what;
        std::function<bool()> make;
        bool offered;
    } cases[] = {
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", cover); }, false},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(cover).constData(), 0600) == 0; }, false},
        {"a link to a pipe", [&] {
             return ::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0
                    && QFile::link(dir.filePath("pipe"), cover);
         }, false},
        {"a file larger than a picture may be", [&] {
             QFile big(cover);
             return big.open(QIODevice::WriteOnly) && big.resize(owntags::MaxPictureBytes + 1);
         }, false},
        {"an empty file", [&] { return fixtures::writeAll(cover, {}); }, false},
        {"a link to a regular picture", [&] { return QFile::link(real, cover); }, true},
        {"a regular picture", [&] { return QFile::copy(real, cover); }, true},
    };
    for (const auto &c : cases) {
        QFile::remove(cover);
        QFile::remove(dir.filePath("pipe"));
        ASSERT_TRUE(c.make()) << c.what;
        EXPECT_EQ(coverart::CoverFile(song, dir.filePath("cache")), c.offered ? cover : QString()) << c.what;
        // The folder.jpg is the one shown when cover.jpg is refused.
        ASSERT_TRUE(QFile::copy(real, folder));
        EXPECT_EQ(coverart::CoverFile(song, dir.filePath("cache")), c.offered ? cover : folder) << c.what;
        QFile::remove(folder);
    }
}

// A name planted in the cache (a link to another file of the user's) is replaced by the copy, and
// the file it pointed to keeps its bytes; a cache folder that is a link, or someone else's, is not
// written at all.
TEST(CoverCache, NeverWritesThroughALink)
{
    QTemporaryDir dir;
    const QString song = dir.filePath("album/song.mp3");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("album")));
    ASSERT_TRUE(fixtures::makeMp3(song, 0.2));
    const QByteArray picture = fixtures::makePicture(120, 90, false);
    ASSERT_TRUE(fixtures::embedPicture(song, picture, "image/jpeg"));
    const QString victim = dir.filePath("notes.txt");
    const QByteArray notes = "the user's own notes\n";
    ASSERT_TRUE(fixtures::writeAll(victim, notes));

    const QString cache = dir.filePath("cache/art");
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString planted = QDir(cache).filePath(hashName(picture, ".jpg"));
    ASSERT_TRUE(QFile::link(victim, planted));
    EXPECT_EQ(coverart::CoverFile(song, cache), planted);
    EXPECT_EQ(fixtures::readAll(victim), notes) << "the link's target is untouched";
    EXPECT_FALSE(QFileInfo(planted).isSymLink()) << "the copy took the link's place";
    EXPECT_EQ(describe(planted).type, QStringLiteral("JPEG"));

    // A dangling link in the copy's place, too.
    ASSERT_TRUE(QFile::remove(planted));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/new.txt"), planted));
    EXPECT_EQ(coverart::CoverFile(song, cache), planted);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere/new.txt")));

    // The cache folder itself a link to another folder: nothing is written there.
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString linkedCache = dir.filePath("cache/linked");
    ASSERT_TRUE(QFile::link(elsewhere, linkedCache));
    EXPECT_EQ(coverart::CoverFile(song, linkedCache), QString());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    // A folder open to others is made the user's alone; one of another user's is not used.
    const QString open = dir.filePath("cache/open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_TRUE(coverart::CoverFile(song, open).startsWith(open));
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    if (::geteuid() == 0) {
        const QString foreign = dir.filePath("cache/foreign");
        ASSERT_TRUE(QDir().mkpath(foreign));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_EQ(coverart::CoverFile(song, foreign), QString());
        EXPECT_TRUE(QDir(foreign).isEmpty());
    }
}

void setUsed(const QString &path, time_t when)
{
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0);
}

// The cache keeps its bounds in files and bytes: the least recently used copies go first, a look at
// a copy counts as a use, and what an interrupted write left is cleaned once it is old; files that
// are not its own are left alone.
TEST(CoverCache, IsBoundedLeastRecentlyUsedFirst)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath("art");
    ASSERT_TRUE(QDir().mkpath(cache));
    const time_t now = ::time(nullptr);
    const auto copy = [&](int i) {
        return QDir(cache).filePath(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha1).toHex() + ".jpg");
    };
    // More copies than the count allows, the oldest first.
    const int many = coverart::MaxCacheFiles + 40;
    for (int i = 0; i < many; ++i) {
        ASSERT_TRUE(fixtures::writeAll(copy(i), QByteArray(1000, 'x')));
        setUsed(copy(i), now - 100000 + i);
    }
    const QString mine = QDir(cache).filePath("keep-me.txt");
    ASSERT_TRUE(fixtures::writeAll(mine, "not a copy"));
    setUsed(mine, now - 200000);
    const QString stale = QDir(cache).filePath(".new-abc123");
    const QString fresh = QDir(cache).filePath(".new-def456");
    ASSERT_TRUE(fixtures::writeAll(stale, "cut"));
    ASSERT_TRUE(fixtures::writeAll(fresh, "being written"));
    setUsed(stale, now - 7200);

    coverart::TrimCache(cache);
    for (int i = 0; i < many; ++i)
        EXPECT_EQ(QFileInfo::exists(copy(i)), i >= many - coverart::MaxCacheFiles) << i;
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));

    // Bytes: large copies beyond the total go, oldest first; one looked at now is kept.
    QDir(cache).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(cache));
    const qint64 large = coverart::MaxCacheBytes / 4;
    for (int i = 0; i < 8; ++i) {
        QFile file(copy(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(large));
        file.close();
        setUsed(copy(i), now - 1000 + i);
    }
    QTemporaryDir songs;
    const QString song = songs.filePath("song.flac");
    ASSERT_TRUE(fixtures::makeTaggedSong(song, 0.2));
    const QByteArray picture = fixtures::makePicture(50, 50, false);
    ASSERT_TRUE(fixtures::embedPicture(song, picture, "image/jpeg"));
    const QString looked = coverart::CoverFile(song, cache);  // a new copy, and a trim
    ASSERT_FALSE(looked.isEmpty());
    setUsed(looked, now - 2000);
    EXPECT_EQ(coverart::CoverFile(song, cache), looked) << "found again, and so used now";
    coverart::TrimCache(cache);
    qint64 total = 0;
    for (const QFileInfo &entry : QDir(cache).entryInfoList(QDir::Files))
        total += entry.size();
    EXPECT_LE(total, coverart::MaxCacheBytes);
    EXPECT_TRUE(QFileInfo::exists(looked));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(QFileInfo::exists(copy(i)), i >= 5) << i;
}

// The picture frames of each ID3v2 version, plain and compressed, as TagLib reads them from the
// whole file (the oracle, safe on these small tags): the front cover wins over a picture before it.
TEST(Id3v2Pictures, EachVersionAsTagLibReadsThem)
{
    const auto plain32 = [](quint32 n) {
        const char b[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return QByteArray(b, 4);
    };
    const auto packed = [](const QByteArray &data) {
        uLongf size = compressBound(uLong(data.size()));
        QByteArray out(qsizetype(size), '\0');
        compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()));
        return out.left(qsizetype(size));
    };
    const QByteArray front = fixtures::makePicture(40, 30, false);
    const QByteArray back = fixtures::makePicture(20, 20, true);
    const QByteArray frontFields = QByteArray("\0image/jpeg\0\x03\0", 14) + front;
    const QByteArray backFields = QByteArray("\0image/png\0\x04\0", 13) + back;
    const auto v3 = [&](const QByteArray &fields, bool compressed) {
        const QByteArray data = compressed ? plain32(quint32(fields.size())) + packed(fields) : fields;
        return "APIC" + plain32(quint32(data.size())) + QByteArray(compressed ? "\x00\x80" : "\x00\x00", 2) + data;
    };
    const auto v4 = [&](const QByteArray &fields, bool compressed) {
        const QByteArray data = compressed ? synchsafe(quint32(fields.size())) + packed(fields) : fields;
        return "APIC" + synchsafe(quint32(data.size())) + QByteArray(compressed ? "\x00\x09" : "\x00\x00", 2) + data;
    };
    const auto v2 = [&](const QByteArray &fields) {
        // 2.2: a three-letter format instead of the MIME type.
        const QByteArray data = fields.left(1) + "JPG" + fields.mid(fields.indexOf('\0', 1) + 1);
        const quint32 n = quint32(data.size());
        return "PIC" + QByteArray(1, char(n >> 16)) + char(n >> 8) + char(n) + data;
    };
    const auto tag = [&](int version, const QByteArray &frames) {
        return "ID3" + QByteArray(1, char(version)) + QByteArray(2, '\0') + synchsafe(quint32(frames.size())) + frames;
    };
    QTemporaryDir dir;
    const QString audio = dir.filePath("audio.mp3");
    ASSERT_TRUE(fixtures::makeMp3(audio, 0.2));
    const struct
    {
        const char *what;
        QByteArray tag;
        QByteArray picture;
    } cases[] = {
        {"2.2", tag(2, v2(frontFields)), front},
        {"2.3", tag(3, v3(frontFields, false)), front},
        {"2.3 compressed", tag(3, v3(frontFields, true)), front},
        {"2.4", tag(4, v4(frontFields, false)), front},
        {"2.4 compressed", tag(4, v4(frontFields, true)), front},
        {"2.4 front after another", tag(4, v4(backFields, false) + v4(frontFields, true)), front},
        {"2.4 only another", tag(4, v4(backFields, true)), back},
        {"no picture", tag(4, "TIT2" + synchsafe(3) + QByteArray("\0\0\0Ab", 5)), {}},
    };
    for (const auto &c : cases) {
        const QString song = dir.filePath("song.mp3");
        ASSERT_TRUE(fixtures::writeAll(song, c.tag + fixtures::readAll(audio)));
        const std::optional<owntags::Picture> read = id3v2::ReadId3v2Picture(tags::ByteSource::of(c.tag));
        EXPECT_EQ(read.has_value(), !c.picture.isEmpty()) << c.what;
        if (read) {
            EXPECT_TRUE(read->data == c.picture) << c.what;
        }
        TagLib::MPEG::File oracle(QFile::encodeName(song).constData(), false);
        ASSERT_TRUE(oracle.hasID3v2Tag()) << c.what;
        const TagLib::ID3v2::FrameList frames = oracle.ID3v2Tag()->frameListMap()["APIC"];
        bool seen = false;
        for (const TagLib::ID3v2::Frame *frame : frames)
            if (const auto *apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame))
                seen = seen || QByteArray(apic->picture().data(), qsizetype(apic->picture().size())) == c.picture;
        EXPECT_EQ(seen, !c.picture.isEmpty()) << c.what << ": TagLib sees the same picture";
    }
}

// An MP3 whose APIC frame is zlib-compressed to inflate to 2 GiB (a few megabytes in the file):
// the cover lookup inflates no further than a picture may reach and skips it, in bounded memory,
// while a compressed frame holding a real cover is still found.
TEST(CoverMemory, ACompressedPictureFrameIsInflatedNoFurtherThanAPictureMayReach)
{
    // A zlib stream of 2 GiB of zeros, made fast: one block compressed after a full flush stands
    // alone, so it is repeated; then an empty last block and the checksum of all the zeros.
    constexpr qint64 Inflated = 2LL << 30;
    constexpr int Chunk = 1 << 20;
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    const QByteArray zeros(Chunk, '\0');
    QByteArray block(Chunk, '\0');
    const auto deflateChunk = [&] {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = Chunk;
        z.next_out = reinterpret_cast<Bytef *>(block.data());
        z.avail_out = uInt(block.size());
        EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
        return block.left(block.size() - qsizetype(z.avail_out));
    };
    const QByteArray first = deflateChunk();  // with the stream's header
    const QByteArray repeated = deflateChunk();
    deflateEnd(&z);
    QByteArray stream = first + repeated.repeated(int(Inflated / Chunk) - 1) + QByteArray("\x03\x00", 2);
    const quint32 adler = quint32(Inflated % 65521) << 16 | 1u;  // of zeros: A stays 1, B counts them
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.append(char(adler >> shift));

    // 2.4: compressed (0x08) with its data length first (0x01); the length a synchsafe number holds.
    const auto apic = [&](const QByteArray &compressed) {
        const QByteArray data = synchsafe(0x0FFFFFFF) + compressed;
        return "APIC" + synchsafe(quint32(data.size())) + QByteArray("\x00\x09", 2) + data;
    };
    QByteArray real = QByteArray("\0image/jpeg\0\x03\0", 14) + fixtures::makePicture(100, 80, false);
    uLongf packedSize = compressBound(uLong(real.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef *>(real.constData()), uLong(real.size())), Z_OK);
    packed.truncate(qsizetype(packedSize));

    QTemporaryDir dir;
    const QString audio = dir.filePath("audio.mp3");
    ASSERT_TRUE(fixtures::makeMp3(audio, 0.2));
    for (const auto &[what, frames, found] : {std::tuple{"a bomb alone", apic(stream), false},
                                               std::tuple{"a bomb before a real cover", apic(stream) + apic(packed), true}}) {
        const QByteArray tag = "ID3" + QByteArray("\x04\x00\x00", 3) + synchsafe(quint32(frames.size())) + frames;
        const QString song = dir.filePath("bomb.mp3");
        ASSERT_TRUE(fixtures::writeAll(song, tag + fixtures::readAll(audio)));
        const QString cache = dir.filePath(QStringLiteral("cache-%1").arg(found));
        const std::optional<qint64> peak = fixtures::PeakGrowthInChild(
            [&] {
                if (!coverart::CoverFile(song, cache).isEmpty() != found)
                    ::_exit(5);
            },
            qint64(1) << 30);
        ASSERT_TRUE(peak.has_value()) << what << ": the lookup failed, or found what it should not";
        EXPECT_LT(*peak, 160 << 20) << what << ": bytes of memory at the peak";
        const QString file = coverart::CoverFile(song, cache);
        EXPECT_EQ(!file.isEmpty(), found) << what;
        if (found) {
            EXPECT_EQ(describe(file).size, QSize(100, 80)) << what;
        }
    }
}

} // namespace
