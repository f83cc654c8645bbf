// The row texts of MP3 files: ID3v2 tags of every version and text encoding, written by independent
// writers (mutagen, TagLib) or byte by byte (2.2, unsynchronisation, compression, damaged tags),
// against the ID3v1 tag and the file-name fallback, with and without "Prefer ID3v2 tags".
#include "player/common/TextBound.h"
#include "player/tags/Id3v2Texts.h"
#include "player/tags/SongFile.h"
#include "player/tags/SongTexts.h"
#include "player/tags/clsMP3Info.h"
#include "tests/support/Fixtures.h"
#include "tests/tags/TagTestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tagtest::id3v1;

namespace {

// --- ID3v2 built byte by byte, independently of the reader ---

QByteArray synchsafe(quint32 n)
{
    const char b[4] = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(b, 4);
}

QByteArray bigEndian(quint32 n, int bytes)
{
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i)
        b += char((n >> (8 * i)) & 0xFF);
    return b;
}

// One frame: 2.2 has 3-letter ids and 3-byte sizes, 2.3 plain 4-byte sizes, 2.4 synchsafe ones.
QByteArray frame(int version, const QByteArray &id, const QByteArray &data, quint16 flags = 0)
{
    if (version == 2)
        return id + bigEndian(quint32(data.size()), 3) + data;
    const QByteArray size = version == 3 ? bigEndian(quint32(data.size()), 4) : synchsafe(quint32(data.size()));
    return id + size + bigEndian(flags, 2) + data;
}

QByteArray header(int version, quint32 size, char flags = 0)
{
    return QByteArray("ID3") + char(version) + '\0' + flags + synchsafe(size);
}

QByteArray tag(int version, const QByteArray &frames, char flags = 0, int padding = 0)
{
    return header(version, quint32(frames.size() + padding), flags) + frames + QByteArray(padding, '\0');
}

QByteArray latin1(const QString &text) { return '\0' + text.toLatin1(); }
QByteArray utf8(const QString &text) { return '\3' + text.toUtf8(); }
QByteArray utf16WithBom(const QString &text)
{
    QByteArray b("\1\xFF\xFE", 3);
    b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return b;
}

// The three wanted frames of a version, in a given encoding.
QByteArray threeFrames(int version, const std::function<QByteArray(const QString &)> &encode,
                       const QString &title, const QString &artist, const QString &album)
{
    const bool old = version == 2;
    return frame(version, old ? "TT2" : "TIT2", encode(title)) + frame(version, old ? "TP1" : "TPE1", encode(artist))
         + frame(version, old ? "TAL" : "TALB", encode(album));
}

// The 2.3 / 2.4 unsynchronisation: a zero after every 0xFF.
QByteArray unsynchronise(const QByteArray &bytes)
{
    QByteArray out;
    for (char c : bytes) {
        out += c;
        if (static_cast<unsigned char>(c) == 0xFF)
            out += '\0';
    }
    return out;
}

// A zlib stream, as ID3v2 compression has it (Qt's own form puts the length in front).
QByteArray zlibCompress(const QByteArray &data)
{
    return qCompress(data).mid(4);
}

const QString Unicode = QString::fromUtf8("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 - a title longer than thirty characters");

// --- the independent writers ---

bool writeWithMutagen(const QString &path, int version, int encoding, const QString &title,
                      const QString &artist, const QString &album)
{
    const QString script = QStringLiteral(
        "import sys\n"
        "from mutagen.id3 import ID3, TIT2, TPE1, TALB\n"
        "path, version, enc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
        "t = ID3()\n"
        "t.add(TIT2(encoding=enc, text=sys.argv[4]))\n"
        "t.add(TPE1(encoding=enc, text=sys.argv[5]))\n"
        "t.add(TALB(encoding=enc, text=sys.argv[6]))\n"
        "t.save(path, v2_version=version)\n");
    return tagtest::python(script, {path, QString::number(version), QString::number(encoding), title, artist, album});
}

TagLib::String tagLibText(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

bool writeWithTagLib(const QString &path, int version, const QString &title, const QString &artist,
                     const QString &album)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    tag->setTitle(tagLibText(title));
    tag->setArtist(tagLibText(artist));
    tag->setAlbum(tagLibText(album));
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                     version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
}

// TagLib reading the whole real file, as a second opinion on the title.
QString titleByTagLib(const QString &path)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    TagLib::ID3v2::Tag *tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
    return tag ? QString::fromStdString(tag->title().to8Bit(true)) : QString();
}

// What the rows showed before ID3v2 tags were read: the ID3v1 reader's texts (tag or names), and
// the file name without ".mp3" for an empty title.
SongTexts fallbackTexts(const QString &p)
{
    clsMP3Info info;
    info.setFilename(p);
    const QString title = info.Title().isEmpty() ? QFileInfo(p).completeBaseName() : info.Title();
    return SongTexts{title, info.Artist(), info.Album()};
}

class SongTextsTest : public tagtest::TagFileTest
{
protected:
    // A real MP3 with `head` before the audio (an ID3v2 tag) and `tail` after it (an ID3v1 tag).
    QString song(const QString &name, const QByteArray &head, const QByteArray &tail = {})
    {
        const QString p = mp3(name, tail);
        EXPECT_TRUE(fixtures::writeAll(p, head + fixtures::readAll(p)));
        return p;
    }

    // Reads the row texts and checks that reading changed nothing in the file.
    SongTexts read(const QString &p, bool prefer)
    {
        const QByteArray before = tagtest::sha256(fixtures::readAll(p));
        const QDateTime modified = QFileInfo(p).lastModified();
        SongTexts texts = Mp3SongTexts(p, prefer);
        EXPECT_EQ(tagtest::sha256(fixtures::readAll(p)), before) << p.toStdString();
        EXPECT_EQ(QFileInfo(p).lastModified(), modified);
        return texts;
    }
};

// --- tags by independent writers: every version and encoding they write ---

struct WriterCase
{
    const char *name;
    bool mutagen;  // else TagLib
    int version;
    int encoding;  // mutagen's: 0 Latin-1, 1 UTF-16, 2 UTF-16BE, 3 UTF-8
    bool latin1Only;
};

class WrittenTags : public SongTextsTest, public ::testing::WithParamInterface<WriterCase>
{
};

TEST_P(WrittenTags, RowTakesTheTagsTextsExactly)
{
    const WriterCase c = GetParam();
    const QString title = c.latin1Only ? QString::fromUtf8("Caf\xC3\xA9 au lait, a title of more than thirty") : Unicode;
    const QString artist = c.latin1Only ? QString::fromUtf8("Bj\xC3\xB6rk") : QString::fromUtf8("\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE");
    const QString album = QStringLiteral("Album Name");
    const QString p = mp3(QStringLiteral("Some Artist - 01 - File Name.mp3"));
    ASSERT_TRUE(c.mutagen ? writeWithMutagen(p, c.version, c.encoding, title, artist, album)
                          : writeWithTagLib(p, c.version, title, artist, album));
    // The writers agree with themselves: TagLib reading the whole file sees the same title.
    ASSERT_EQ(titleByTagLib(p), title);

    for (bool prefer : {false, true}) {
        const SongTexts texts = read(p, prefer);
        EXPECT_EQ(texts.title, title);
        EXPECT_EQ(texts.artist, artist);
        EXPECT_EQ(texts.album, album);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WrittenTags,
    ::testing::Values(WriterCase{"Mutagen24Utf8", true, 4, 3, false},
                      WriterCase{"Mutagen24Utf16", true, 4, 1, false},
                      WriterCase{"Mutagen24Utf16BE", true, 4, 2, false},
                      WriterCase{"Mutagen24Latin1", true, 4, 0, true},
                      WriterCase{"Mutagen23Utf16", true, 3, 1, false},
                      WriterCase{"Mutagen23Latin1", true, 3, 0, true},
                      WriterCase{"TagLib24", false, 4, 0, false},
                      WriterCase{"TagLib23", false, 3, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- tags made byte by byte: the cases no writer here makes, and damaged ones ---

// Expected texts; a null title means "the file-name fallback", i.e. what the ID3v1 reader gives
// (which keeps its results) or the file name.
struct ByteCase
{
    const char *name;
    std::function<QByteArray()> head;
    QString title, artist, album;
};

class CraftedTags : public SongTextsTest, public ::testing::WithParamInterface<ByteCase>
{
};

TEST_P(CraftedTags, GivesTheTextsOrFallsBackCleanly)
{
    const ByteCase &c = GetParam();
    const QString p = song(QStringLiteral("The Band - 07 - Named Song.mp3"), c.head());
    const SongTexts texts = read(p, false);
    if (c.title.isNull()) {
        const SongTexts fallback = fallbackTexts(p);
        EXPECT_EQ(texts.title, fallback.title);
        EXPECT_EQ(texts.artist, fallback.artist);
        EXPECT_FALSE(texts.title.isEmpty());
    } else {
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.artist, c.artist);
        EXPECT_EQ(texts.album, c.album);
    }
    // Preferring ID3v2 changes nothing where there is no ID3v1 tag.
    const SongTexts preferred = read(p, true);
    EXPECT_EQ(preferred.title, texts.title);
    EXPECT_EQ(preferred.artist, texts.artist);
}

const QString Ff = QString::fromUtf8("\xC3\xBF\xC3\xBF y-umlauts \xC3\xBF");  // U+00FF: 0xFF in Latin-1 and UTF-16LE

INSTANTIATE_TEST_SUITE_P(
    Bytes, CraftedTags,
    ::testing::Values(
        ByteCase{"V22Latin1", [] { return tag(2, threeFrames(2, latin1, "Old Title", "Old Artist", "Old Album")); },
                 "Old Title", "Old Artist", "Old Album"},
        ByteCase{"V22Utf16", [] { return tag(2, threeFrames(2, utf16WithBom, Unicode, "A", "B")); }, Unicode, "A", "B"},
        ByteCase{"V22WithPadding", [] { return tag(2, threeFrames(2, latin1, "T", "A", "B"), 0, 500); }, "T", "A", "B"},
        ByteCase{"V23Utf16FramesInAnyOrder",
                 [] { return tag(3, frame(3, "TALB", utf16WithBom("Al")) + frame(3, "TPE1", utf16WithBom("Ar"))
                                     + frame(3, "TIT2", utf16WithBom(Unicode))); },
                 Unicode, "Ar", "Al"},
        ByteCase{"V23FirstOfTwoTitles",
                 [] { return tag(3, frame(3, "TIT2", latin1("First")) + frame(3, "TIT2", latin1("Second"))); },
                 "First", "", ""},
        ByteCase{"V23TagUnsynchronised",
                 [] { return tag(3, unsynchronise(threeFrames(3, utf16WithBom, Ff, Ff, "x")), char(0x80)); }, Ff, Ff, "x"},
        ByteCase{"V23ExtendedHeader",
                 [] { return tag(3, bigEndian(6, 4) + QByteArray(6, '\0') + threeFrames(3, latin1, "T", "A", "B"), char(0x40)); },
                 "T", "A", "B"},
        ByteCase{"V24ExtendedHeader",
                 [] { return tag(4, synchsafe(6) + QByteArray("\x01\x00", 2) + threeFrames(4, utf8, "T", "A", "B"), char(0x40)); },
                 "T", "A", "B"},
        ByteCase{"V24FrameUnsynchronisedWithLength",
                 [] {
                     const QByteArray data = utf16WithBom(Ff);
                     return tag(4, frame(4, "TIT2", synchsafe(quint32(data.size())) + unsynchronise(data), 0x0003));
                 },
                 Ff, "", ""},
        ByteCase{"V24TagUnsynchronised",
                 [] { return tag(4, frame(4, "TIT2", unsynchronise(utf16WithBom(Ff))), char(0x80)); }, Ff, "", ""},
        ByteCase{"V23CompressedFrame",
                 [] {
                     const QByteArray data = utf8(Unicode);
                     return tag(3, frame(3, "TIT2", bigEndian(quint32(data.size()), 4) + zlibCompress(data), 0x0080));
                 },
                 Unicode, "", ""},
        ByteCase{"V24CompressedFrame",
                 [] {
                     const QByteArray data = utf8(Unicode);
                     return tag(4, frame(4, "TIT2", synchsafe(quint32(data.size())) + zlibCompress(data), 0x0009));
                 },
                 Unicode, "", ""},
        ByteCase{"WrongEncodingByte", [] { return tag(4, frame(4, "TIT2", "\x07Noise") + frame(4, "TPE1", latin1("A"))); },
                 QString(), {}, {}},
        ByteCase{"EncryptedTitle", [] { return tag(3, frame(3, "TIT2", "\x01" + latin1("Secret"), 0x0040)); },
                 QString(), {}, {}},
        ByteCase{"TitleFrameEmpty", [] { return tag(4, frame(4, "TIT2", "") + frame(4, "TIT2", latin1("Later"))); },
                 "Later", "", ""},
        ByteCase{"OnlyArtist", [] { return tag(4, frame(4, "TPE1", latin1("Just Artist"))); }, QString(), {}, {}},
        ByteCase{"OnlyPadding", [] { return tag(3, {}, 0, 2000); }, QString(), {}, {}},
        ByteCase{"FrameRunsPastTag",
                 [] { return header(3, 20) + QByteArray("TIT2") + bigEndian(500, 4) + QByteArray(2, '\0') + latin1("Cut"); },
                 QString(), {}, {}},
        ByteCase{"SizePastEndOfFile", [] { return header(4, 50'000'000) + frame(4, "TIT2", latin1("Liar")); },
                 QString(), {}, {}},
        ByteCase{"SizeNotSynchsafe", [] { return QByteArray("ID3\x04\x00\x00\x00\x00\x80\x10", 10) + frame(4, "TIT2", latin1("X")); },
                 QString(), {}, {}},
        ByteCase{"UnknownVersion", [] { return tag(5, frame(4, "TIT2", latin1("Future"))); }, QString(), {}, {}},
        ByteCase{"V22Compressed", [] { return tag(2, frame(2, "TT2", latin1("Packed")), char(0x40)); },
                 QString(), {}, {}},
        ByteCase{"GarbageFrameIds", [] { return tag(3, QByteArray(300, '\xEE')); }, QString(), {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A file cut inside the ID3v2 header, or right after it: the names give the texts.
TEST_F(SongTextsTest, TruncatedHeaderGivesTheFileName)
{
    for (const QByteArray &bytes : {QByteArray("ID3"), QByteArray("ID3\x04\x00\x00\x00\x00", 8),
                                    QByteArray("ID3\x04\x00\x00\x00\x00\x00\x10", 10),
                                    QByteArray("ID3\x03\x00\x00\x00\x00\x00\x20TIT2\x00\x00", 16)}) {
        const QString p = path(QStringLiteral("Cut_Short.mp3"));
        ASSERT_TRUE(fixtures::writeAll(p, bytes));
        for (bool prefer : {false, true}) {
            const SongTexts texts = read(p, prefer);
            EXPECT_EQ(texts.title, QStringLiteral("Cut Short"));
            EXPECT_TRUE(texts.artist.isEmpty());
        }
    }
}

// A tag of 100 MB (sparse on disk): the title behind a 99 MB picture is found from the frame
// headers alone; a damaged one of the same size that hides it inside the picture's space gives
// the fallback. Neither reads the 100 MB.
TEST_F(SongTextsTest, HundredMegabyteTagCostsOnlyItsFrameHeaders)
{
    const quint32 tagSize = 100'000'000;
    const quint32 pictureSize = 99'000'000;
    const QString p = mp3(QStringLiteral("Big.mp3"));
    const QByteArray audio = fixtures::readAll(p);
    const QByteArray picture = QByteArray("APIC") + synchsafe(pictureSize) + QByteArray(2, '\0');
    const QByteArray title = frame(4, "TIT2", utf8(Unicode));
    {
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(header(4, tagSize) + picture);
        ASSERT_TRUE(file.seek(10 + 10 + pictureSize));
        file.write(title);
        ASSERT_TRUE(file.resize(10 + tagSize));
        ASSERT_TRUE(file.seek(10 + tagSize));
        file.write(audio);
    }
    // (Hashing 100 MB for the unchanged-file check would be the slowest part of this program.)
    const QDateTime modified = QFileInfo(p).lastModified();
    EXPECT_EQ(Mp3SongTexts(p, false).title, Unicode);
    EXPECT_EQ(Mp3SongTexts(p, true).title, Unicode);
    EXPECT_EQ(QFileInfo(p).lastModified(), modified);

    // The same tag whose picture frame claims the whole tag for itself, running past its end: the
    // walk stops there.
    {
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(10));
        file.write(QByteArray("APIC") + synchsafe(tagSize));
    }
    const SongTexts damaged = Mp3SongTexts(p, true);
    EXPECT_EQ(damaged.title, fallbackTexts(p).title);
}

// --- compressed frames that inflate a long way ---

// A compressed title whose text is `length` Latin-1 characters, in a 2.3 tag, a 2.4 tag (with its
// data length), or a 2.4 tag that is unsynchronised as a whole.
enum class Packing { V23, V24, V24Unsynchronised };

QByteArray compressedTitleTag(Packing packing, qsizetype length)
{
    const QByteArray data = latin1(QString(length, QLatin1Char('x')));
    const QByteArray packed = zlibCompress(data);
    if (packing == Packing::V23)
        return tag(3, frame(3, "TIT2", bigEndian(quint32(data.size()), 4) + packed, 0x0080));
    if (packing == Packing::V24)
        return tag(4, frame(4, "TIT2", synchsafe(quint32(data.size())) + packed, 0x0009));
    return tag(4, frame(4, "TIT2", synchsafe(quint32(data.size())) + unsynchronise(packed), 0x0009), char(0x80));
}

struct InflateCase
{
    const char *name;
    Packing packing;
    qsizetype length;  // characters of the title
    bool kept;         // else the frame is skipped and the names give the title
};

class InflatedTitles : public SongTextsTest, public ::testing::WithParamInterface<InflateCase>
{
};

// A compressed title is inflated only as far as an uncompressed frame may reach: up to it the text
// is whole, past it the frame is skipped, and a 16-million-character one (a 16 KB frame) costs no
// more than that, so the read ends with a short text, not one of millions of characters.
TEST_P(InflatedTitles, InflateNoFurtherThanAFrameMayHold)
{
    const InflateCase &c = GetParam();
    const QByteArray head = compressedTitleTag(c.packing, c.length);
    ASSERT_LT(head.size(), 40'000);
    const QString p = song(QStringLiteral("The Band - 07 - Packed Song.mp3"), head);

    const songfile::SongFile file(p);
    const std::optional<Id3v2Texts> texts = id3v2::ReadId3v2(file);
    ASSERT_TRUE(texts.has_value());
    EXPECT_LE(texts->title.size(), id3v2::MaxTextFrameBytes);
    const SongTexts row = read(p, true);
    // (Compared as truth values: a failure would print millions of characters.)
    const QString expected = c.kept ? QString(c.length, QLatin1Char('x')) : QString();
    EXPECT_TRUE(texts->title == expected) << texts->title.size() << " characters";
    // The row keeps the bounded start of the text.
    EXPECT_TRUE(row.title == (c.kept ? common::boundedText(expected) : fallbackTexts(p).title))
        << row.title.size() << " characters";
    // The bytes alone read the same.
    const std::optional<Id3v2Texts> parsed = id3v2::ParseId3v2(head);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->title == texts->title) << parsed->title.size() << " characters";
}

// The encoding byte and the text together fill a frame of MaxTextFrameBytes at most.
constexpr qsizetype Fits = id3v2::MaxTextFrameBytes - 1;

INSTANTIATE_TEST_SUITE_P(
    Sizes, InflatedTitles,
    ::testing::Values(InflateCase{"V23UpToTheLimit", Packing::V23, Fits, true},
                      InflateCase{"V23OneMore", Packing::V23, Fits + 1, false},
                      InflateCase{"V23SixteenMillion", Packing::V23, 16'000'000, false},
                      InflateCase{"V24UpToTheLimit", Packing::V24, Fits, true},
                      InflateCase{"V24OneMore", Packing::V24, Fits + 1, false},
                      InflateCase{"V24SixteenMillion", Packing::V24, 16'000'000, false},
                      InflateCase{"V24UnsynchronisedShort", Packing::V24Unsynchronised, 300, true},
                      InflateCase{"V24UnsynchronisedSixteenMillion", Packing::V24Unsynchronised, 16'000'000, false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- ID3v1 and ID3v2 together; the option ---

struct BothCase
{
    const char *name;
    QByteArray v1Title;  // null: no ID3v1 tag
    QString v2Title;     // null: no ID3v2 tag
    bool prefer;
    QString title, artist;
};

class BothTags : public SongTextsTest, public ::testing::WithParamInterface<BothCase>
{
};

TEST_P(BothTags, ChoosesAsTheOptionSays)
{
    const BothCase &c = GetParam();
    const QByteArray v2 = c.v2Title.isNull()
        ? QByteArray()
        : tag(4, frame(4, "TIT2", utf8(c.v2Title)) + frame(4, "TPE1", utf8(QStringLiteral("V2 Artist"))), 0, 100);
    const QByteArray v1 = c.v1Title.isNull() ? QByteArray() : id3v1(c.v1Title, "V1 Artist", "V1 Album");
    const QString p = song(QStringLiteral("Folder Band - 02 - From The Name.mp3"), v2, v1);
    const SongTexts texts = read(p, c.prefer);
    const SongTexts expected = c.title.isNull() ? fallbackTexts(p) : SongTexts{c.title, c.artist, {}};
    EXPECT_EQ(texts.title, expected.title);
    EXPECT_EQ(texts.artist, expected.artist);
}

INSTANTIATE_TEST_SUITE_P(
    Choice, BothTags,
    ::testing::Values(
        BothCase{"BothId3v1Wins", "V1 Title", Unicode, false, "V1 Title", "V1 Artist"},
        BothCase{"BothPreferredId3v2Wins", "V1 Title", Unicode, true, Unicode, "V2 Artist"},
        BothCase{"EmptyId3v1TitleTakesId3v2", "", Unicode, false, Unicode, "V2 Artist"},
        BothCase{"EmptyId3v2TitleTakesId3v1", "V1 Title", "", true, "V1 Title", "V1 Artist"},
        BothCase{"OnlyId3v1Preferred", "V1 Title", QString(), true, "V1 Title", "V1 Artist"},
        // Neither tag has a title: the ID3v1 tag's artist stays, the file name gives the title.
        BothCase{"NeitherTitleKeepsId3v1Artist", "", "", false, "Folder Band - 02 - From The Name", "V1 Artist"},
        BothCase{"NoTagsAtAllUsesTheNames", QByteArray(), QString(), false, QString(), {}},
        BothCase{"NoTagsAtAllPreferred", QByteArray(), QString(), true, QString(), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Without an ID3v2 tag the row texts are exactly what the ID3v1 reader gave the rows before.
TEST_F(SongTextsTest, WithoutId3v2TheRowIsWhatTheId3v1ReaderGives)
{
    const QString missing = path(QStringLiteral("gone/Not There.mp3"));
    const QStringList paths{
        mp3(QStringLiteral("Padded.mp3"), id3v1("  Spaced  ", " Who ", "", "", "", 255, '\0')),
        mp3(QStringLiteral("(Paren Artist) Paren Title - Paren Album.mp3")),
        mp3(QStringLiteral("Under_Scored_Name.mp3")),
        mp3(QStringLiteral("x.mp3")),
        missing,
    };
    for (const QString &p : paths)
        for (bool prefer : {false, true}) {
            const SongTexts texts = Mp3SongTexts(p, prefer);
            const SongTexts expected = fallbackTexts(p);
            EXPECT_EQ(texts.title, expected.title) << p.toStdString();
            EXPECT_EQ(texts.artist, expected.artist) << p.toStdString();
        }
}

// A file the user may not read is listed by its name, as before.
TEST_F(SongTextsTest, UnreadableFileGivesTheFileName)
{
    ASSERT_TRUE(openFolderToOthers());
    const QString p = song(QStringLiteral("Locked Song.mp3"), tag(4, frame(4, "TIT2", latin1("Hidden"))));
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::Permissions{}));
    fixtures::UnprivilegedFiles asUser;
    if (!fixtures::UnprivilegedFiles::works(p))
        GTEST_SKIP() << "file permissions do not stop this process";
    const SongTexts texts = Mp3SongTexts(p, true);
    EXPECT_EQ(texts.title, QStringLiteral("Locked Song"));
    EXPECT_TRUE(texts.artist.isEmpty());
}

// A FIFO named like a song must not block the reader: it is shown by its name.
TEST_F(SongTextsTest, FifoDoesNotBlock)
{
    const QString p = path(QStringLiteral("Pipe_Song.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
    const SongTexts texts = Mp3SongTexts(p, true);
    EXPECT_EQ(texts.title, QStringLiteral("Pipe Song"));
    EXPECT_TRUE(texts.artist.isEmpty());
}

// The bytes-only parse agrees with the file read, and ignores what follows the tag.
TEST(ParseId3v2, ReadsTagBytesAlone)
{
    const QByteArray bytes = tag(3, threeFrames(3, utf16WithBom, Unicode, "Ar", "Al"), 0, 10);
    const std::optional<Id3v2Texts> texts = id3v2::ParseId3v2(bytes + "trailing audio");
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->title, Unicode);
    EXPECT_EQ(texts->artist, QStringLiteral("Ar"));
    EXPECT_FALSE(id3v2::ParseId3v2(bytes.left(bytes.size() - 1)).has_value());
    EXPECT_FALSE(id3v2::ParseId3v2("ID3").has_value());
}

// Many threads reading at once (the playlist reads tags on a pool) get what one thread gets.
TEST_F(SongTextsTest, ThreadsReadingAtOnceAgreeWithOneThread)
{
    std::vector<QString> paths;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("Song %1.mp3").arg(i);
        const QByteArray head = i % 3 == 0 ? QByteArray()
                              : tag(i % 2 ? 3 : 4, threeFrames(i % 2 ? 3 : 4, utf16WithBom, Unicode + QString::number(i), "A", "B"));
        paths.push_back(song(name, head, i % 4 == 0 ? id3v1("V1 " + QByteArray::number(i)) : QByteArray()));
    }
    std::vector<SongTexts> expected;
    for (const QString &p : paths)
        expected.push_back(Mp3SongTexts(p, true));

    std::vector<std::vector<SongTexts>> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const QString &p : paths)
                    results[t].push_back(Mp3SongTexts(p, true));
        });
    for (std::thread &thread : threads)
        thread.join();
    for (const auto &result : results)
        for (size_t k = 0; k < result.size(); ++k) {
            EXPECT_EQ(result[k].title, expected[k % paths.size()].title);
            EXPECT_EQ(result[k].artist, expected[k % paths.size()].artist);
        }
}

} // namespace
