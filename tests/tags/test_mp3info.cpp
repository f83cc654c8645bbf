// The tag reader against real files: MP3s made by lame, wave files, tiny and odd files, unreadable
// files, unusual names, and tags written by independent writers (TagLib, mutagen).
#include "player/tags/Genres.h"
#include "player/tags/clsMP3Info.h"
#include "tests/support/Fixtures.h"
#include "tests/tags/TagTestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

using tagtest::id3v1;

namespace {

class Mp3InfoTest : public tagtest::TagFileTest {
protected:
    void SetUp() override
    {
        TagFileTest::SetUp();
        ASSERT_TRUE(openFolderToOthers());
    }

    clsMP3Info info;
};

void expectAllEmpty(const clsMP3Info &info)
{
    EXPECT_TRUE(info.Title().isEmpty());
    EXPECT_TRUE(info.Artist().isEmpty());
    EXPECT_TRUE(info.Album().isEmpty());
    EXPECT_TRUE(info.Year().isEmpty());
    EXPECT_TRUE(info.Comment().isEmpty());
    EXPECT_TRUE(info.Genre().isEmpty());
}

TEST_F(Mp3InfoTest, NewInstanceIsEmpty)
{
    EXPECT_TRUE(info.Filename().isEmpty());
    expectAllEmpty(info);
}

TEST_F(Mp3InfoTest, ReadsAllFieldsOfASpacePaddedTag)
{
    const QString p = mp3("song.mp3", id3v1("Yesterday", "The Beatles", "Help!", "1965",
                                            "Remastered", 17));
    info.setFilename(p);
    EXPECT_EQ(info.Filename(), p);
    EXPECT_EQ(info.Title(), QStringLiteral("Yesterday"));
    EXPECT_EQ(info.Artist(), QStringLiteral("The Beatles"));
    EXPECT_EQ(info.Album(), QStringLiteral("Help!"));
    EXPECT_EQ(info.Year(), QStringLiteral("1965"));
    EXPECT_EQ(info.Comment(), QStringLiteral("Remastered"));
    EXPECT_EQ(info.Genre(), QStringLiteral("Rock"));
}

// Only spaces are trimmed: NUL padding and other bytes stay, and fields use their full width.
TEST_F(Mp3InfoTest, KeepsNulPaddingAndInnerBytes)
{
    info.setFilename(mp3("nul.mp3", id3v1("Yesterday", "  Art\tist  ", QByteArray(30, 'A'), "99",
                                          "x", 0, '\0')));
    EXPECT_EQ(info.Title(), QStringLiteral("Yesterday") + QString(21, QChar(0)));
    EXPECT_EQ(info.Artist(), QStringLiteral("Art\tist  ") + QString(19, QChar(0)));
    EXPECT_EQ(info.Album(), QString(30, QLatin1Char('A')));
    EXPECT_EQ(info.Year(), QStringLiteral("99") + QString(2, QChar(0)));
    EXPECT_EQ(info.Genre(), QStringLiteral("Blues"));
}

TEST_F(Mp3InfoTest, YearIsTextTrimmedOfSpaces)
{
    for (const auto &[raw, expected] :
         {std::pair{QByteArray("    "), QString()}, std::pair{QByteArray("99  "), QString("99")},
          std::pair{QByteArray(" 7 "), QString("7")}, std::pair{QByteArray("MCMX"), QString("MCMX")}}) {
        info.setFilename(mp3("year.mp3", id3v1("t", "", "", raw)));
        EXPECT_EQ(info.Year(), expected) << raw.constData();
    }
}

// Tag text is ISO-8859-1: every byte is one character.
TEST_F(Mp3InfoTest, DecodesLatin1)
{
    info.setFilename(mp3("latin.mp3", id3v1("Caf\xe9 \xff\xa9", "Bj\xf6rk")));
    EXPECT_EQ(info.Title(), QString::fromUtf8("Café ÿ©"));
    EXPECT_EQ(info.Artist(), QString::fromUtf8("Björk"));
}

TEST_F(Mp3InfoTest, GenreByteIndexesTheTable)
{
    const std::pair<int, const char *> cases[] = {{0, "Blues"},       {1, "Classic Rock"},
                                                  {17, "Rock"},       {67, "Phychedelic"},
                                                  {117, "power Ballad"}, {131, "indie"},
                                                  {147, "Synth Pop"}, {148, ""},
                                                  {200, ""},          {255, ""}};
    for (const auto &[byte, name] : cases) {
        info.setFilename(mp3("genre.mp3", id3v1("t", "", "", "", "", (unsigned char)byte)));
        EXPECT_EQ(info.Genre(), QString::fromLatin1(name)) << byte;
    }
}

TEST(GenreTable, HoldsExactly148Names)
{
    const QStringList names = QString::fromLatin1(GenreList).split('|');
    EXPECT_EQ(names.size(), 148);
    EXPECT_EQ(GenreCount, 148);
    EXPECT_FALSE(names.contains(QString()));
    EXPECT_EQ(names.first(), QStringLiteral("Blues"));
    EXPECT_EQ(names.last(), QStringLiteral("Synth Pop"));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(GenreName(i), names.at(i));
    EXPECT_TRUE(GenreName(-1).isEmpty());
    EXPECT_TRUE(GenreName(148).isEmpty());
}

// Files of every small size: only 128 bytes or more can hold a tag; a missing tag falls back to the
// file name (here "Band - 01 - Tune.mp3": Artist "Band", Title "Tune").
TEST_F(Mp3InfoTest, TinyFiles)
{
    const QByteArray tag = id3v1("Tagged", "Someone");
    struct Case {
        QByteArray bytes;
        bool tagged;
    };
    const Case cases[] = {
        {QByteArray(), false},
        {QByteArray("TAG"), false},
        {tag.left(127), false},             // 127 bytes beginning "TAG"
        {tag, true},                        // exactly 128
        {QByteArray("xy") + tag, true},     // 130
        {tag + QByteArray("xy"), false},    // the tag is not at the very end
    };
    for (const Case &c : cases) {
        const QString p = path("Band - 01 - Tune.mp3");
        ASSERT_TRUE(fixtures::writeAll(p, c.bytes));
        info.setFilename(p);
        if (c.tagged) {
            EXPECT_EQ(info.Title(), QStringLiteral("Tagged")) << c.bytes.size();
            EXPECT_EQ(info.Artist(), QStringLiteral("Someone")) << c.bytes.size();
        } else {
            EXPECT_EQ(info.Title(), QStringLiteral("Tune")) << c.bytes.size();
            EXPECT_EQ(info.Artist(), QStringLiteral("Band")) << c.bytes.size();
        }
        EXPECT_TRUE(info.Year().isEmpty());
        EXPECT_TRUE(info.Genre().isEmpty());
    }
}

// The identifier is case-sensitive: "tag" or "TAg" is not a tag, so the name decides.
TEST_F(Mp3InfoTest, IdentifierIsCaseSensitive)
{
    for (const QByteArray &id : {QByteArray("tag"), QByteArray("TAg"), QByteArray("Tag")}) {
        info.setFilename(mp3("(Singer) Song Name.mp3", id3v1("Tagged", "x", "", "", "", 3, ' ', id)));
        EXPECT_EQ(info.Title(), QStringLiteral("Song Name")) << id.constData();
        EXPECT_EQ(info.Artist(), QStringLiteral("Singer"));
        EXPECT_TRUE(info.Genre().isEmpty());
    }
}

// An untagged real MP3 takes its names from the path, folders included.
TEST_F(Mp3InfoTest, UntaggedMp3FallsBackToItsPath)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("Artist"));
    info.setFilename(mp3("Artist/03 - Title.mp3"));
    EXPECT_EQ(info.Title(), QStringLiteral("Title"));
    EXPECT_EQ(info.Artist(), QStringLiteral("Artist"));
    EXPECT_TRUE(info.Album().isEmpty());
    EXPECT_TRUE(info.Comment().isEmpty());
}

// Whether a file counts as an MP3 is a substring test over the whole path, in any case.
TEST_F(Mp3InfoTest, NameTestIsASubstringTest)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("x.mp1"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("plain"));
    const std::pair<const char *, bool> cases[] = {
        {"Song.MP3", true},   {"a.mp3.wav", true},     {"x.mp1/song.ogg", true},
        {"Song.Mp2", true},   {"tune.mP1", true},      {"song.ogg", false},
        {"song.mp4", false},  {"plain/mp3", false},    {"songmp3", false},
        {"song.wav", false},  {"song.mid", false},     {"song.mp", false},
    };
    for (const auto &[name, accepted] : cases) {
        const QString p = path(QString::fromLatin1(name));
        ASSERT_TRUE(fixtures::writeAll(p, QByteArray(500, 'x') + id3v1("T", "A", "", "", "", 8)));
        info.setFilename(p);
        EXPECT_EQ(info.Title(), accepted ? QStringLiteral("T") : QString()) << name;
        EXPECT_EQ(info.Genre(), accepted ? QStringLiteral("Jazz") : QString()) << name;
    }
}

// A wave file gives six empty fields, also right after an MP3 with a genre on the same instance.
TEST_F(Mp3InfoTest, WaveFileAfterMp3GivesEmptyFields)
{
    info.setFilename(mp3("song.mp3", id3v1("Song", "Singer", "Album", "2001", "c", 13)));
    ASSERT_EQ(info.Genre(), QStringLiteral("Pop"));

    const QString wav = path("Song - 01 - Title.wav");
    ASSERT_TRUE(fixtures::makeToneWav(wav, 0.2));
    // Even a wave file that carries a tag block.
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(id3v1("WaveTitle"));
    f.close();

    info.setFilename(wav);
    EXPECT_EQ(info.Filename(), wav);
    expectAllEmpty(info);
}

TEST_F(Mp3InfoTest, MissingPathsAndFoldersGiveEmptyFieldsWithoutError)
{
    info.setFilename(mp3("song.mp3", id3v1("Song", "Singer", "", "", "", 1)));
    ASSERT_FALSE(info.Title().isEmpty());

    ASSERT_TRUE(QDir(dir.path()).mkpath("Album - 01 - Folder.mp3"));
    const QString file = mp3("file.mp3");
    const QString paths[] = {path("missing.mp3"), path("Album - 01 - Folder.mp3"),
                             file + QStringLiteral("/inside.mp3"), QString(), QStringLiteral(".mp3"),
                             path(QString(300, QLatin1Char('n')) + ".mp3")};
    for (const QString &p : paths) {
        EXPECT_NO_THROW(info.setFilename(p)) << p.toStdString();
        EXPECT_EQ(info.Filename(), p);
        expectAllEmpty(info);
    }
}

// A FIFO named like a song exists but holds no tag: it must not hang the reader.
TEST_F(Mp3InfoTest, FifoDoesNotBlock)
{
    const QString p = path("Band - 01 - Live.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0);
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("Live"));
    EXPECT_EQ(info.Artist(), QStringLiteral("Band"));
}

// An existing file that cannot be read is an error that names it; the instance stays usable.
TEST_F(Mp3InfoTest, UnreadableFileThrowsAClearError)
{
    const QString locked = mp3("Locked Song.mp3", id3v1("Secret", "Someone"));
    const QString shortLocked = path("Band - 01 - Short.mp3");
    ASSERT_TRUE(fixtures::writeAll(shortLocked, "tiny"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shortLocked).constData(), 0), 0);

    const QString hidden = path("closed");
    ASSERT_TRUE(QDir(dir.path()).mkpath("closed"));
    ASSERT_TRUE(fixtures::writeAll(hidden + "/in.mp3", QByteArray(200, 'x')));
    ASSERT_EQ(::chmod(QFile::encodeName(hidden).constData(), 0), 0);
    // Let the temporary folder be removed afterwards.
    tagtest::AtScopeEnd reopen([&] { ::chmod(QFile::encodeName(hidden).constData(), 0755); });

    info.setFilename(mp3("other.mp3", id3v1("Other", "Artist", "Album", "2000", "c", 2)));
    fixtures::UnprivilegedFiles unprivileged;
    if (!fixtures::UnprivilegedFiles::works(locked))
        GTEST_SKIP() << "file permissions cannot be put in force for this process";

    try {
        info.setFilename(locked);
        ADD_FAILURE() << "no error for an unreadable file";
    } catch (const std::runtime_error &e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(locked)) << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("Permission denied"))) << e.what();
    }
    EXPECT_EQ(info.Filename(), locked);
    expectAllEmpty(info);

    // Too short to hold a tag: nothing needs reading, so the name decides as for any short file.
    EXPECT_NO_THROW(info.setFilename(shortLocked));
    EXPECT_EQ(info.Title(), QStringLiteral("Short"));

    // A folder that may not be searched hides whether the file is there: also an error.
    EXPECT_THROW(info.setFilename(hidden + "/in.mp3"), std::runtime_error);

    info.setFilename(path("other.mp3"));
    EXPECT_EQ(info.Title(), QStringLiteral("Other"));
}

// Every assignment reads afresh, also of the same path, and reading a property never touches the file.
TEST_F(Mp3InfoTest, ReassignmentRereadsAndPropertiesDoNotTouchTheFile)
{
    const QString p = mp3("song.mp3", id3v1("First", "", "", "", "", 4));
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("First"));
    mp3("song.mp3", id3v1("Second", "", "", "", "", 5));
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("Second"));
    EXPECT_EQ(info.Genre(), QStringLiteral("Funk"));
    ASSERT_TRUE(QFile::remove(p));
    EXPECT_EQ(info.Title(), QStringLiteral("Second"));
    EXPECT_EQ(info.Filename(), p);
}

// Names beyond ASCII work, for the tag and for the fallback.
TEST_F(Mp3InfoTest, NonAsciiNames)
{
    const QString tagged = mp3(QString::fromUtf8("Ünïcødé ☃ 🎵.mp3"), id3v1("Snow"));
    info.setFilename(tagged);
    EXPECT_EQ(info.Title(), QStringLiteral("Snow"));

    const QString untagged = mp3(QString::fromUtf8("Sigur Rós - 01 - Hoppípolla 日本.mp3"));
    info.setFilename(untagged);
    EXPECT_EQ(info.Artist(), QString::fromUtf8("Sigur Rós"));
    EXPECT_EQ(info.Title(), QString::fromUtf8("Hoppípolla 日本"));
}

// A name whose bytes are not UTF-8 cannot be spelt as text in this locale: what the rest of the
// player would be handed for it names no file, and the reader says so by empty fields, not a crash.
TEST_F(Mp3InfoTest, NonUtf8NameIsHandledCalmly)
{
    const QByteArray raw = QFile::encodeName(dir.path()) + "/Caf\xe9 - 01 - Song.mp3";
    const QByteArray bytes = fixtures::readAll(mp3("source.mp3", id3v1("Raw")));
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The temporary folder cannot list this name, so it has to go by hand.
    tagtest::AtScopeEnd removeRaw([&] { ::unlink(raw.constData()); });
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);

    const QString decoded = QFile::decodeName(raw);
    EXPECT_NO_THROW(info.setFilename(decoded));
    EXPECT_EQ(info.Filename(), decoded);
    if (QFile::encodeName(decoded) == raw)
        EXPECT_EQ(info.Title(), QStringLiteral("Raw")); // a locale that can spell it: it is read
    else
        expectAllEmpty(info);
}

// Tags written by TagLib (NUL padding, ID3v1.1 track byte) read as the layout says: the track byte
// and the NUL before it stay inside the comment.
TEST_F(Mp3InfoTest, ReadsTagsWrittenByTagLib)
{
    const QString p = mp3("taglib.mp3");
    {
        TagLib::MPEG::File file(QFile::encodeName(p).constData(), false);
        ASSERT_TRUE(file.isValid());
        TagLib::ID3v1::Tag *tag = file.ID3v1Tag(true);
        tag->setTitle("Yesterday");
        tag->setArtist("The Beatles");
        tag->setAlbum("Help!");
        tag->setYear(1965);
        tag->setComment("Nice");
        tag->setTrack(7);
        tag->setGenre("Rock");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers));
    }
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("Yesterday") + QString(21, QChar(0)));
    EXPECT_EQ(info.Artist(), QStringLiteral("The Beatles") + QString(19, QChar(0)));
    EXPECT_EQ(info.Album(), QStringLiteral("Help!") + QString(25, QChar(0)));
    EXPECT_EQ(info.Year(), QStringLiteral("1965"));
    EXPECT_EQ(info.Comment(), QStringLiteral("Nice") + QString(25, QChar(0)) + QChar(7));
    EXPECT_EQ(info.Genre(), QStringLiteral("Rock"));
}

TEST_F(Mp3InfoTest, ReadsTagsWrittenByMutagen)
{
    const QString p = mp3("mutagen.mp3");
    const char *script = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, COMM, TRCK, TCON
tags = ID3()
tags.add(TIT2(encoding=0, text="Caf\u00e9 Song"))
tags.add(TPE1(encoding=0, text="Artist"))
tags.add(TALB(encoding=0, text="Album"))
tags.add(TDRC(encoding=0, text="2004"))
tags.add(COMM(encoding=0, lang="eng", desc="", text="Comment"))
tags.add(TRCK(encoding=0, text="12"))
tags.add(TCON(encoding=0, text="Jazz"))
tags.save(sys.argv[1], v1=2)
)";
    ASSERT_TRUE(tagtest::python(QString::fromLatin1(script), {p}));
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QString::fromUtf8("Café Song") + QString(21, QChar(0)));
    EXPECT_EQ(info.Artist(), QStringLiteral("Artist") + QString(24, QChar(0)));
    EXPECT_EQ(info.Album(), QStringLiteral("Album") + QString(25, QChar(0)));
    EXPECT_EQ(info.Year(), QStringLiteral("2004"));
    // mutagen leaves the comment out of its ID3v1 block (it only looks for a frame keyed "COMM"),
    // but writes the track byte, which stays at the comment's end.
    EXPECT_EQ(info.Comment(), QString(29, QChar(0)) + QChar(12));
    EXPECT_EQ(info.Genre(), QStringLiteral("Jazz"));
}

} // namespace
