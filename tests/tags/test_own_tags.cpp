// The row texts and the front cover of FLAC, Ogg Vorbis, Ogg FLAC, Opus and M4A files from their own
// tags, on real files made by the encoders and tagged by mutagen, which also reads them back as the
// oracle; files without a tag, damaged files and huge pictures give the name's texts, never worse,
// and reading them costs only the bytes the walk looks at.
#include "player/tags/OwnTags.h"
#include "player/tags/SongTexts.h"
#include "player/tags/TagsFromFilename.h"
#include "player/common/TextBound.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TaggedFixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString Title = QString::fromUtf8("Stra\xC3\x9F" "e \xE2\x80\x94 \xCE\xB1\xCE\xB2\xCE\xB3 \xF0\x9F\x8E\xB8 longer than thirty characters");
const QString Artist = QString::fromUtf8("Bj\xC3\xB6rk & \xE6\x9D\xB1\xE4\xBA\xAC");
const QString Album = QStringLiteral("Live at the Hall");

const char *const kTypes[] = {"flac", "ogg", "oga", "opus", "m4a"};

QByteArray sha1(const QString &path)
{
    return QCryptographicHash::hash(fixtures::readAll(path), QCryptographicHash::Sha1);
}

// A source over a file that counts the bytes read through it.
struct CountingFile
{
    explicit CountingFile(const QString &path) : file(path) {}
    tags::ByteSource source()
    {
        const tags::ByteSource inner = tags::ByteSource::of(file);
        return {inner.size, [this, inner](qint64 offset, char *into, qsizetype count) {
                    const qsizetype got = inner.readAt(offset, into, count);
                    bytesRead += got;
                    return got;
                }};
    }
    songfile::SongFile file;
    std::atomic<qint64> bytesRead{0};
};

// The texts an untagged MP3 of the same name (in the same folder) shows.
SongTexts nameTexts(const QString &path)
{
    const QString mp3 = path.left(path.lastIndexOf('.')) + ".mp3";
    EXPECT_TRUE(fixtures::writeAll(mp3, QByteArray(200, '\0')));
    const SongTexts texts = Mp3SongTexts(mp3, false);
    QFile::remove(mp3);
    return texts;
}

// An Ogg file whose comment packet is `comment`, paged as an encoder pages it (up to 255 segments of
// 255 bytes a page), put in place of the comment pages of `original` (first page kept, the pages of
// the second packet replaced, the rest kept). CRCs are left as they are: no tag reader checks them.
QByteArray withCommentPacket(const QByteArray &original, const QByteArray &comment)
{
    struct Page
    {
        qsizetype start, size;
        QByteArray lacing;
    };
    std::vector<Page> pages;
    for (qsizetype at = 0; at + 27 <= original.size() && original.mid(at, 4) == "OggS";) {
        const int count = uchar(original[at + 26]);
        const QByteArray lacing = original.mid(at + 27, count);
        qsizetype size = 27 + count;
        for (const char l : lacing)
            size += uchar(l);
        pages.push_back({at, size, lacing});
        at += size;
    }
    // The pages of packet 2: from page 1 until a page whose last segment is shorter than 255.
    size_t after = 1;
    while (after < pages.size() && !pages[after].lacing.isEmpty() && uchar(pages[after].lacing.back()) == 255)
        ++after;
    ++after;
    const QByteArray head = original.mid(pages[1].start, 27);
    QByteArray out = original.left(pages[1].start);
    qsizetype at = 0;
    bool done = false;
    while (!done) {
        QByteArray lacing, body;
        while (lacing.size() < 255) {
            const qsizetype take = qMin<qsizetype>(255, comment.size() - at);
            lacing.append(char(take));
            body.append(comment.mid(at, take));
            at += take;
            if (take < 255) {
                done = true;
                break;
            }
        }
        QByteArray header = head;
        header[5] = at == body.size() ? '\0' : '\1';  // continued after the first page
        header[26] = char(lacing.size());
        out += header + lacing + body;
    }
    for (size_t i = after; i < pages.size(); ++i)
        out += original.mid(pages[i].start, pages[i].size);
    return out;
}

QByteArray commentField(const QByteArray &field)
{
    QByteArray length(4, '\0');
    for (int i = 0; i < 4; ++i)
        length[i] = char((field.size() >> (8 * i)) & 0xFF);
    return length + field;
}

class OwnTags : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString song(const QString &name)
    {
        const QString path = dir.filePath(name + "." + GetParam());
        EXPECT_TRUE(fixtures::makeTaggedSong(path, 0.3)) << path.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

TEST_P(OwnTags, TheRowTakesTheTagsTextsAsMutagenWroteAndReadsThem)
{
    const QString path = song("Some Artist - Some Name");
    ASSERT_TRUE(fixtures::writeTags(path, {Title, Artist, Album}));
    const QByteArray before = sha1(path);
    const SongTexts texts = TaggedSongTexts(path);
    EXPECT_EQ(texts.title, Title);
    EXPECT_EQ(texts.artist, Artist);
    EXPECT_EQ(texts.album, Album);
    const std::optional<fixtures::SongTags> oracle = fixtures::readTagsByMutagen(path);
    ASSERT_TRUE(oracle.has_value());
    EXPECT_EQ(texts.title, oracle->title);
    EXPECT_EQ(texts.artist, oracle->artist);
    EXPECT_EQ(texts.album, oracle->album);
    EXPECT_EQ(sha1(path), before) << "reading never writes";

    songfile::SongFile file(path);
    const std::optional<owntags::OwnTexts> own = owntags::ReadOwnTexts(tags::ByteSource::of(file));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->title, Title);
}

// Only the encoder's vendor string, or a tag with an artist but no title: the name's texts, as for
// an untagged MP3.
TEST_P(OwnTags, WithoutATitleTheNameGivesTheTexts)
{
    const QString bare = song("The Band - 03 - A Song");
    EXPECT_EQ(TaggedSongTexts(bare).title, QStringLiteral("A Song"));
    EXPECT_EQ(TaggedSongTexts(bare).artist, QStringLiteral("The Band"));
    const QString artistOnly = song("plain_name");
    ASSERT_TRUE(fixtures::writeTags(artistOnly, {{}, Artist, Album}));
    const SongTexts texts = TaggedSongTexts(artistOnly);
    EXPECT_EQ(texts.title, QStringLiteral("plain name"));
    EXPECT_EQ(texts.title, nameTexts(artistOnly).title);
    EXPECT_TRUE(texts.artist.isEmpty());
}

TEST_P(OwnTags, TheFrontCoverComesOutWhole)
{
    const QString path = song("covered");
    EXPECT_FALSE(owntags::ReadOwnPicture(tags::ByteSource::of(songfile::SongFile(path))).has_value());
    QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(5000, 'j') + QByteArray("\xFF\xD9", 2);
    ASSERT_TRUE(fixtures::embedPicture(path, jpeg, "image/jpeg"));
    ASSERT_TRUE(fixtures::writeTags(path, {Title, Artist, {}}));
    const songfile::SongFile file(path);
    const std::optional<owntags::Picture> picture = owntags::ReadOwnPicture(tags::ByteSource::of(file));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->data, jpeg);
    EXPECT_EQ(picture->mimeType, QStringLiteral("image/jpeg"));
    // The picture does not hide the texts.
    EXPECT_EQ(TaggedSongTexts(path).title, Title);
}

// Damage of each kind: the texts of the name, no crash, no hang.
TEST_P(OwnTags, DamagedFilesGiveTheNamesTexts)
{
    const QString path = song("Damaged Artist - Damaged Name");
    ASSERT_TRUE(fixtures::writeTags(path, {Title, Artist, Album}));
    const QByteArray whole = fixtures::readAll(path);
    const QString type = QString::fromLatin1(GetParam());
    struct Cut
    {
        const char *what;
        QByteArray bytes;
    };
    std::vector<Cut> cuts = {{"empty", {}}, {"four bytes", whole.left(4)}, {"cut in its head", whole.left(40)}};
    if (type == "flac") {
        // The comment block's length claims the whole file and more.
        QByteArray longBlock = whole;
        for (qsizetype at = 4; at + 4 <= longBlock.size();) {
            const qsizetype length = uchar(longBlock[at + 1]) << 16 | uchar(longBlock[at + 2]) << 8 | uchar(longBlock[at + 3]);
            if ((longBlock[at] & 0x7F) == 4) {
                longBlock.replace(at + 1, 3, QByteArray(3, '\xFF'));
                break;
            }
            at += 4 + length;
        }
        ASSERT_NE(longBlock, whole);
        cuts.push_back({"a block running past the end", longBlock});
    }
    if (type == "ogg" || type == "oga" || type == "opus") {
        // The second page (the comment's) lost its capture pattern.
        QByteArray broken = whole;
        const qsizetype second = broken.indexOf("OggS", 4);
        ASSERT_GT(second, 0);
        broken[second] = 'X';
        cuts.push_back({"a broken page", broken});
        // The comment's field count claims four billion fields.
        QByteArray many = whole;
        const qsizetype tags = many.indexOf(type == "opus" ? QByteArray("OpusTags") : QByteArray("\x03vorbis", 7));
        if (tags > 0) {
            const qsizetype vendorAt = tags + (type == "opus" ? 8 : 7);
            const quint32 vendor = uchar(many[vendorAt]) | uchar(many[vendorAt + 1]) << 8;
            many.replace(vendorAt + 4 + vendor, 4, QByteArray(4, '\xFF'));
            cuts.push_back({"a field count past the end", many});
        }
    }
    if (type == "m4a") {
        // The moov box claims far more than the file holds.
        QByteArray pastEnd = whole;
        const qsizetype moov = pastEnd.indexOf("moov");
        ASSERT_GT(moov, 4);
        pastEnd.replace(moov - 4, 4, QByteArray("\x7F\xFF\xFF\xFF", 4));
        cuts.push_back({"a moov box past the end", pastEnd});
        // (The item list that holds the texts: a track may have an empty one of its own.)
        QByteArray ilst = whole;
        const qsizetype list = ilst.lastIndexOf("ilst", ilst.indexOf("\xA9nam"));
        ASSERT_GT(list, 4);
        ilst.replace(list - 4, 4, QByteArray("\x7F\xFF\xFF\xFF", 4));
        cuts.push_back({"an item list past the end", ilst});
        QByteArray tiny = whole;
        tiny.replace(list - 4, 4, QByteArray("\x00\x00\x00\x03", 4));
        cuts.push_back({"an item list smaller than its header", tiny});
    }
    for (const Cut &cut : cuts) {
        ASSERT_TRUE(fixtures::writeAll(path, cut.bytes));
        const SongTexts texts = TaggedSongTexts(path);
        const SongTexts name = nameTexts(path);
        EXPECT_EQ(texts.title, name.title) << cut.what;
        EXPECT_EQ(texts.artist, name.artist) << cut.what;
        (void)owntags::ReadOwnPicture(tags::ByteSource::of(songfile::SongFile(path)));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, OwnTags, ::testing::ValuesIn(kTypes),
                         [](const auto &info) { return std::string(info.param); });

// A truncated FLAC file keeps the texts of the blocks before the cut (the audio is gone).
TEST(OwnTagsFlac, ATruncatedFileKeepsTheCommentBeforeTheCut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.flac");
    ASSERT_TRUE(fixtures::makeTaggedSong(path, 1.0));
    ASSERT_TRUE(fixtures::writeTags(path, {Title, Artist, {}}));
    const QByteArray whole = fixtures::readAll(path);
    // Cut in the audio, some way past the metadata blocks (the comment and the padding after it).
    ASSERT_GT(whole.size() - 1000, whole.indexOf("TITLE=") + 16384);
    ASSERT_TRUE(fixtures::writeAll(path, whole.left(whole.size() - 1000)));
    EXPECT_EQ(TaggedSongTexts(path).title, Title);
}

// An ID3v2 tag before a FLAC stream: the stream is found behind it, and its title stands in when
// the Vorbis comment has none.
TEST(OwnTagsFlac, AnId3v2TagBeforeTheStreamIsTheFallback)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.flac");
    ASSERT_TRUE(fixtures::makeTaggedSong(plain, 0.3));
    const QByteArray title = QByteArray("\x03") + Title.toUtf8();
    const auto synchsafe = [](quint32 n) {
        const char b[4] = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
        return QByteArray(b, 4);
    };
    const QByteArray frame = "TIT2" + synchsafe(quint32(title.size())) + QByteArray(2, '\0') + title;
    const QByteArray id3 = "ID3" + QByteArray("\x04\x00\x00", 3) + synchsafe(quint32(frame.size())) + frame;
    const QString both = dir.filePath("both.flac");
    ASSERT_TRUE(fixtures::writeAll(both, id3 + fixtures::readAll(plain)));
    EXPECT_EQ(TaggedSongTexts(both).title, Title);
    // The comment's own title wins over it.
    const QString commented = dir.filePath("commented.flac");
    ASSERT_TRUE(fixtures::writeTags(plain, {QStringLiteral("Comment Title"), {}, {}}));
    ASSERT_TRUE(fixtures::writeAll(commented, id3 + fixtures::readAll(plain)));
    EXPECT_EQ(TaggedSongTexts(commented).title, QStringLiteral("Comment Title"));
}

// A 100 MB picture before the texts (the texts come after it): the texts are found, and reading
// them costs a small part of the file; the picture is too large for the desktop's panels and is left
// where it is, unread. FLAC's own picture blocks cannot be that large, so its case is a 100 MB
// ID3v2 tag before the stream (sparse on disk).
class HugePicture : public ::testing::TestWithParam<const char *>
{
};

TEST_P(HugePicture, IsPassedOverUnread)
{
    QTemporaryDir dir;
    const QString type = QString::fromLatin1(GetParam());
    const QString path = dir.filePath("big." + type);
    ASSERT_TRUE(fixtures::makeTaggedSong(path, 0.3));
    constexpr qsizetype Size = 100'000'000;
    if (type == "m4a") {
        ASSERT_TRUE(fixtures::embedPicture(path, QByteArray(Size, 'p'), "image/jpeg"));
        ASSERT_TRUE(fixtures::writeTags(path, {Title, Artist, Album}));
    } else if (type == "opus") {
        const QByteArray picture = "METADATA_BLOCK_PICTURE=" + QByteArray(Size / 3 * 4, 'A');
        const QByteArray comment = "OpusTags" + commentField("vendor").left(4 + 6) + QByteArray("\x04\0\0\0", 4)
                                   + commentField(picture) + commentField("TITLE=" + Title.toUtf8())
                                   + commentField("ARTIST=" + Artist.toUtf8()) + commentField("ALBUM=" + Album.toUtf8());
        ASSERT_TRUE(fixtures::writeAll(path, withCommentPacket(fixtures::readAll(path), comment)));
    } else {
        ASSERT_TRUE(fixtures::writeTags(path, {Title, Artist, Album}));
        const QByteArray stream = fixtures::readAll(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const quint32 body = quint32(Size);
        const char size[4] = {char((body >> 21) & 0x7F), char((body >> 14) & 0x7F), char((body >> 7) & 0x7F), char(body & 0x7F)};
        file.write(QByteArray("ID3\x04\x00\x00", 6) + QByteArray(size, 4) + "APIC" + QByteArray(size, 4) + QByteArray(2, '\0'));
        ASSERT_TRUE(file.resize(10 + Size));
        ASSERT_TRUE(file.seek(10 + Size));
        file.write(stream);
    }
    ASSERT_GT(QFileInfo(path).size(), Size);
    CountingFile counted(path);
    const std::optional<owntags::OwnTexts> texts = owntags::ReadOwnTexts(counted.source());
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->title, Title);
    EXPECT_EQ(texts->album, Album);
    EXPECT_LT(counted.bytesRead, 1 << 20) << "bytes read for the texts";
    CountingFile again(path);
    EXPECT_FALSE(owntags::ReadOwnPicture(again.source()).has_value());
    EXPECT_LT(again.bytesRead, 1 << 20) << "bytes read looking for a picture";
}

INSTANTIATE_TEST_SUITE_P(Types, HugePicture, ::testing::Values("flac", "opus", "m4a"),
                         [](const auto &info) { return std::string(info.param); });

// The boxes on the way from the top of an MP4 file to moov/udta/meta/ilst: where each starts.
std::vector<qsizetype> ilstChain(const QByteArray &file)
{
    const auto be32 = [&file](qsizetype at) {
        return qsizetype(uchar(file[at]) << 24 | uchar(file[at + 1]) << 16 | uchar(file[at + 2]) << 8 | uchar(file[at + 3]));
    };
    std::vector<qsizetype> chain;
    qsizetype from = 0, end = file.size();
    for (const QByteArray type : {"moov", "udta", "meta", "ilst"}) {
        qsizetype at = from;
        while (at + 8 <= end && file.mid(at + 4, 4) != type)
            at += qMax<qsizetype>(8, be32(at));
        if (at + 8 > end)
            return {};
        chain.push_back(at);
        end = at + be32(at);
        from = at + 8 + (type == "meta" ? 4 : 0);
    }
    return chain;
}

// The file with `items` put first in its item list, the boxes around it grown to hold them.
QByteArray withItemsFirst(QByteArray file, const QByteArray &items)
{
    const std::vector<qsizetype> chain = ilstChain(file);
    if (chain.size() != 4)
        return {};
    for (const qsizetype box : chain) {
        const quint32 size = quint32(uchar(file[box]) << 24 | uchar(file[box + 1]) << 16 | uchar(file[box + 2]) << 8
                                     | uchar(file[box + 3])) + quint32(items.size());
        const char bytes[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        file.replace(box, 4, QByteArray(bytes, 4));
    }
    file.insert(chain.back() + 8, items);
    return file;
}

QByteArray mp4Box(const QByteArray &type, const QByteArray &body)
{
    const quint32 size = quint32(body.size() + 8);
    const char bytes[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return QByteArray(bytes, 4) + type + body;
}

// A key given hundreds of times at nearly the largest size a field may have (as vorbiscomment and
// metaflac write them, and as item after item of an MP4 list): the row takes the start of the
// first, bounded, and the file costs about one field in bytes read and in memory, not all of them.
class RepeatedTitles : public ::testing::TestWithParam<const char *>
{
};

TEST_P(RepeatedTitles, CostAboutOneField)
{
    QTemporaryDir dir;
    const QString type = QString::fromLatin1(GetParam());
    const QString path = dir.filePath("Some Artist - Some Name." + type);
    ASSERT_TRUE(fixtures::makeTaggedSong(path, 0.3));
    // FLAC's metadata block holds at most 16 MiB.
    const int count = type == "flac" ? 240 : 300;
    constexpr qsizetype Length = 65'000;
    const auto title = [](int i) { return QByteArray(Length, char('A' + i % 26)); };
    if (type == "m4a") {
        ASSERT_TRUE(fixtures::writeTags(path, {QStringLiteral("Written"), Artist, Album}));
        QByteArray items;
        for (int i = 0; i < count; ++i)
            items += mp4Box("\xA9nam", mp4Box("data", QByteArray("\0\0\0\1\0\0\0\0", 8) + title(i)));
        const QByteArray grown = withItemsFirst(fixtures::readAll(path), items);
        ASSERT_FALSE(grown.isEmpty());
        ASSERT_TRUE(fixtures::writeAll(path, grown));
    } else {
        QByteArray fields;
        for (int i = 0; i < count; ++i)
            fields += "TITLE=" + title(i) + "\n";
        fields += "ARTIST=" + Artist.toUtf8() + "\n";
        const QString list = dir.filePath("fields.txt");
        ASSERT_TRUE(fixtures::writeAll(list, fields));
        ASSERT_TRUE(type == "flac" ? fixtures::run("metaflac", {"--remove-all-tags", "--import-tags-from=" + list, path})
                                   : fixtures::run("vorbiscomment", {"-w", "-c", list, path}));
    }
    ASSERT_GT(QFileInfo(path).size(), count * Length);

    const SongTexts row = TaggedSongTexts(path);
    EXPECT_TRUE(row.title == QString::fromLatin1(title(0).left(common::MaxTextChars))) << row.title.size() << " characters";
    EXPECT_EQ(row.artist, Artist);

    CountingFile counted(path);
    const std::optional<owntags::OwnTexts> own = owntags::ReadOwnTexts(counted.source());
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->title.startsWith(QString::fromLatin1(title(0)))) << "the first field comes first";
    EXPECT_LT(own->title.size(), 2 * Length) << "one field, not all of them";
    EXPECT_LT(counted.bytesRead, 4 * Length) << "bytes read for the texts";

    const std::optional<qint64> peak = fixtures::PeakGrowthInChild([&path] { (void)TaggedSongTexts(path); }, 1 << 30);
    ASSERT_TRUE(peak.has_value()) << "the row reader failed in the child";
    EXPECT_LT(*peak, 32 << 20) << "bytes of memory at the peak";
}

INSTANTIATE_TEST_SUITE_P(Types, RepeatedTitles, ::testing::Values("ogg", "flac", "m4a"),
                         [](const auto &info) { return std::string(info.param); });

// A FLAC picture block (also what an Ogg METADATA_BLOCK_PICTURE holds): a front cover.
QByteArray pictureBlock(const QByteArray &data)
{
    const auto be = [](quint32 n) {
        const char b[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return QByteArray(b, 4);
    };
    return be(3) + be(10) + "image/jpeg" + be(0) + be(1) + be(1) + be(24) + be(0) + be(quint32(data.size())) + data;
}

// The same cover embedded many times (picture blocks, picture fields, cover items), each nearly as
// large as a picture may be: the lookup reads the first (for an Ogg comment, what one file may cost:
// two), never all of them, and its memory stays bounded.
class ManyCovers : public ::testing::TestWithParam<const char *>
{
};

TEST_P(ManyCovers, CostAboutOneCover)
{
    QTemporaryDir dir;
    const QString type = QString::fromLatin1(GetParam());
    const QString path = dir.filePath("covers." + type);
    ASSERT_TRUE(fixtures::makeTaggedSong(path, 0.3));
    constexpr int Count = 5;
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(12 << 20, 'j') + QByteArray("\xFF\xD9", 2);
    qint64 cover = jpeg.size();
    if (type == "flac") {
        const QString file = dir.filePath("cover.jpg");
        ASSERT_TRUE(fixtures::writeAll(file, jpeg));
        for (int i = 0; i < Count; ++i)
            ASSERT_TRUE(fixtures::run("metaflac", {"--import-picture-from=3|image/jpeg||1x1x24|" + file, path}));
    } else if (type == "opus") {
        const QByteArray field = "METADATA_BLOCK_PICTURE=" + pictureBlock(jpeg).toBase64();
        cover = field.size();
        QByteArray comment = "OpusTags" + commentField("vendor") + char(Count) + QByteArray(3, '\0');
        for (int i = 0; i < Count; ++i)
            comment += commentField(field);
        ASSERT_TRUE(fixtures::writeAll(path, withCommentPacket(fixtures::readAll(path), comment)));
    } else {
        ASSERT_TRUE(fixtures::writeTags(path, {Title, {}, {}}));
        QByteArray items;
        for (int i = 0; i < Count; ++i)
            items += mp4Box("covr", mp4Box("data", QByteArray("\0\0\0\x0d\0\0\0\0", 8) + jpeg));
        const QByteArray grown = withItemsFirst(fixtures::readAll(path), items);
        ASSERT_FALSE(grown.isEmpty());
        ASSERT_TRUE(fixtures::writeAll(path, grown));
    }
    ASSERT_GT(QFileInfo(path).size(), Count * qint64(jpeg.size()));

    CountingFile counted(path);
    const std::optional<owntags::Picture> picture = owntags::ReadOwnPicture(counted.source());
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(picture->data == jpeg) << picture->data.size() << " bytes";
    EXPECT_LT(counted.bytesRead, 2 * cover + (1 << 20)) << "bytes read for the cover";

    const std::optional<qint64> peak = fixtures::PeakGrowthInChild(
        [&path] { (void)owntags::ReadOwnPicture(tags::ByteSource::of(songfile::SongFile(path))); }, 1 << 30);
    ASSERT_TRUE(peak.has_value()) << "the lookup failed in the child";
    EXPECT_LT(*peak, 256 << 20) << "bytes of memory at the peak";
}

INSTANTIATE_TEST_SUITE_P(Types, ManyCovers, ::testing::Values("flac", "opus", "m4a"),
                         [](const auto &info) { return std::string(info.param); });

// A FLAC picture block of nearly the largest size a block can have (16 MiB) is still taken whole.
TEST(OwnTagsFlac, APictureBlockUpToTheBoundIsTaken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cover.flac");
    ASSERT_TRUE(fixtures::makeTaggedSong(path, 0.3));
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray((16 << 20) - 8192, 'p');
    ASSERT_TRUE(fixtures::embedPicture(path, png, "image/png"));
    const std::optional<owntags::Picture> picture = owntags::ReadOwnPicture(tags::ByteSource::of(songfile::SongFile(path)));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->data.size(), png.size());
    EXPECT_EQ(picture->mimeType, QStringLiteral("image/png"));
}

// The kind is told by the bytes: a FLAC file named ".ogg" is read as the FLAC it is.
TEST(OwnTagsKinds, TheContentsNotTheNameTellTheKind)
{
    QTemporaryDir dir;
    const QString flac = dir.filePath("a.flac");
    ASSERT_TRUE(fixtures::makeTaggedSong(flac, 0.3));
    ASSERT_TRUE(fixtures::writeTags(flac, {Title, {}, {}}));
    const QString misnamed = dir.filePath("a.ogg");
    ASSERT_TRUE(QFile::copy(flac, misnamed));
    EXPECT_EQ(TaggedSongTexts(misnamed).title, Title);
    const QByteArray notAudio = "just some text, not a song";
    EXPECT_EQ(owntags::ContainerOf(tags::ByteSource::of(notAudio)), owntags::Container::None);
    EXPECT_FALSE(owntags::ReadOwnTexts(tags::ByteSource::of(notAudio)).has_value());
}

} // namespace
