// The tag writer against real files: what it writes byte for byte, what independent readers (TagLib,
// mutagen) and our reader make of it, and that it never creates, grows twice or damages a file.
#include "player/common/FileSizeSignal.h"
#include "player/tags/Id3Module.h"
#include "player/tags/clsMP3Info.h"
#include "tests/support/Fixtures.h"
#include "tests/tags/TagTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using tagtest::id3v1;
using tagtest::readWithTagLib;
using tagtest::sha256;
using tagtest::TagLibView;

namespace {

class WriteTagTest : public tagtest::TagFileTest {
protected:
    void SetUp() override
    {
        TagFileTest::SetUp();
        ASSERT_TRUE(openFolderToOthers());
    }
};

TagRecord record(const QString &title, const QString &artist = {}, const QString &album = {},
                 const QString &year = {}, const QString &comment = {})
{
    TagRecord r;
    r.Title = title;
    r.Artist = artist;
    r.Album = album;
    r.Year = year;
    r.Comment = comment;
    return r;
}

// The ID3v1 fields as mutagen reads them (frame id -> text; missing frames are empty fields).
QJsonObject readWithMutagen(const QString &p)
{
    const char *script = R"(
import json, sys
from mutagen.id3 import ParseID3v1
with open(sys.argv[1], "rb") as f:
    data = f.read()[-128:]
frames = ParseID3v1(data) or {}
out = {k: str(v) for k, v in frames.items()}
if "TCON" in frames:
    out["genre"] = frames["TCON"].genres[0]
out["present"] = bool(frames) or data[:3] == b"TAG"
print(json.dumps(out))
)";
    QByteArray output;
    EXPECT_TRUE(tagtest::python(QString::fromLatin1(script), {p}, &output)) << output.constData();
    return QJsonDocument::fromJson(output).object();
}

QByteArray lastBlock(const QString &p) { return fixtures::readAll(p).right(128); }

TEST_F(WriteTagTest, AppendsATagToAnUntaggedMp3)
{
    const QString p = mp3("song.mp3");
    const QByteArray before = fixtures::readAll(p);

    ASSERT_TRUE(WriteTag(p, record("Yesterday", "The Beatles", "Help!", "1965", "Remastered")).ok());

    const QByteArray after = fixtures::readAll(p);
    ASSERT_EQ(after.size(), before.size() + 128);
    EXPECT_EQ(sha256(after.left(before.size())), sha256(before));
    // Space padding, no NUL anywhere, 255 as the genre of a new tag.
    EXPECT_EQ(after.right(128), id3v1("Yesterday", "The Beatles", "Help!", "1965", "Remastered", 255));
    EXPECT_EQ(after.right(128).mid(3, 30), QByteArray("Yesterday") + QByteArray(21, ' '));

    clsMP3Info info;
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("Yesterday"));
    EXPECT_EQ(info.Artist(), QStringLiteral("The Beatles"));
    EXPECT_EQ(info.Album(), QStringLiteral("Help!"));
    EXPECT_EQ(info.Year(), QStringLiteral("1965"));
    EXPECT_EQ(info.Comment(), QStringLiteral("Remastered"));
    EXPECT_TRUE(info.Genre().isEmpty());

    const TagLibView t = readWithTagLib(p);
    ASSERT_TRUE(t.present);
    EXPECT_EQ(t.title, QStringLiteral("Yesterday"));
    EXPECT_EQ(t.artist, QStringLiteral("The Beatles"));
    EXPECT_EQ(t.album, QStringLiteral("Help!"));
    EXPECT_EQ(t.year, 1965u);
    EXPECT_EQ(t.comment, QStringLiteral("Remastered"));
    EXPECT_TRUE(t.genre.isEmpty());

    const QJsonObject m = readWithMutagen(p);
    EXPECT_EQ(m["TIT2"].toString(), QStringLiteral("Yesterday"));
    EXPECT_EQ(m["TPE1"].toString(), QStringLiteral("The Beatles"));
    EXPECT_EQ(m["TALB"].toString(), QStringLiteral("Help!"));
    EXPECT_EQ(m["TDRC"].toString(), QStringLiteral("1965"));
    EXPECT_EQ(m["COMM"].toString(), QStringLiteral("Remastered"));
    EXPECT_FALSE(m.contains("TCON"));
}

// Over an existing tag: same length, audio untouched, "TAG" still in place, genre kept.
TEST_F(WriteTagTest, RewritesAnExistingTagInPlaceKeepingItsGenre)
{
    const QString p = mp3("tagged.mp3", id3v1("Old Title", "Old Artist", "Old Album", "1999", "old", 17));
    const QByteArray before = fixtures::readAll(p);

    ASSERT_TRUE(WriteTag(p, record("New Title", "New Artist", "", "2024", "new")).ok());

    const QByteArray after = fixtures::readAll(p);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(sha256(after.left(after.size() - 128)), sha256(before.left(before.size() - 128)));
    EXPECT_EQ(after.mid(after.size() - 128, 3), QByteArray("TAG"));
    EXPECT_EQ(after.right(128), id3v1("New Title", "New Artist", "", "2024", "new", 17));

    clsMP3Info info;
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QStringLiteral("New Title"));
    EXPECT_TRUE(info.Album().isEmpty());
    EXPECT_EQ(info.Genre(), QStringLiteral("Rock"));

    const TagLibView t = readWithTagLib(p);
    EXPECT_EQ(t.title, QStringLiteral("New Title"));
    EXPECT_EQ(t.artist, QStringLiteral("New Artist"));
    EXPECT_EQ(t.year, 2024u);
    EXPECT_EQ(t.genre, QStringLiteral("Rock"));
    EXPECT_EQ(readWithMutagen(p)["genre"].toString(), QStringLiteral("Rock"));
}

// A tag written by TagLib (NUL padding, track byte) is rewritten with spaces, keeping its genre and
// its ID3v1.1 track number (the NUL and the number that end the comment field).
TEST_F(WriteTagTest, RewritesATagLibTag)
{
    const QString p = mp3("taglib.mp3");
    {
        TagLib::MPEG::File file(QFile::encodeName(p).constData(), false);
        TagLib::ID3v1::Tag *tag = file.ID3v1Tag(true);
        tag->setTitle("Original");
        tag->setTrack(9);
        tag->setGenre("Trance");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers));
    }
    const qint64 length = QFileInfo(p).size();
    ASSERT_TRUE(WriteTag(p, record("Edited", "Someone")).ok());
    EXPECT_EQ(QFileInfo(p).size(), length);
    EXPECT_FALSE(lastBlock(p).left(125).contains('\0'));
    EXPECT_EQ(lastBlock(p).mid(125, 2), QByteArray("\0\x09", 2));
    const TagLibView t = readWithTagLib(p);
    EXPECT_EQ(t.title, QStringLiteral("Edited"));
    EXPECT_EQ(t.artist, QStringLiteral("Someone"));
    EXPECT_EQ(t.genre, QStringLiteral("Trance"));
    EXPECT_EQ(t.track, 9u);
}

TEST_F(WriteTagTest, ExplicitGenreIsWritten)
{
    TagRecord r = record("Piece");
    r.Genre = 32;
    const QString fresh = mp3("fresh.mp3");
    const QString tagged = mp3("tagged.mp3", id3v1("x", "", "", "", "", 17));
    ASSERT_TRUE(WriteTag(fresh, r).ok());
    ASSERT_TRUE(WriteTag(tagged, r).ok());
    for (const QString &p : {fresh, tagged}) {
        clsMP3Info info;
        info.setFilename(p);
        EXPECT_EQ(info.Genre(), QStringLiteral("Classical"));
        EXPECT_EQ(readWithTagLib(p).genre, QStringLiteral("Classical"));
        EXPECT_EQ(static_cast<unsigned char>(lastBlock(p).at(127)), 32);
    }
    r.Genre = 255;
    ASSERT_TRUE(WriteTag(tagged, r).ok());
    EXPECT_EQ(static_cast<unsigned char>(lastBlock(tagged).at(127)), 255);
}

TEST_F(WriteTagTest, SavingTwiceNeverAddsASecondTag)
{
    const QString p = mp3("song.mp3");
    const QByteArray audio = fixtures::readAll(p);
    TagRecord first = record("First");
    first.Genre = 8;
    ASSERT_TRUE(WriteTag(p, first).ok());
    ASSERT_TRUE(WriteTag(p, record("Second", "Artist")).ok());
    ASSERT_TRUE(WriteTag(p, record("Third")).ok());
    const QByteArray after = fixtures::readAll(p);
    ASSERT_EQ(after.size(), audio.size() + 128);
    EXPECT_EQ(sha256(after.left(audio.size())), sha256(audio));
    EXPECT_EQ(after.right(128), id3v1("Third", "", "", "", "", 8));
}

// Each text is cut to its width; short ones are padded with spaces.
TEST_F(WriteTagTest, CutsAndPadsFields)
{
    const QString longText = QStringLiteral("0123456789abcdefghijABCDEFGHIJ-cut-off");
    const QString p = mp3("song.mp3");
    ASSERT_TRUE(WriteTag(p, record(longText, longText, longText, QStringLiteral("19999"), longText)).ok());
    const QByteArray block = lastBlock(p);
    const QByteArray thirty("0123456789abcdefghijABCDEFGHIJ");
    EXPECT_EQ(block, id3v1(thirty, thirty, thirty, "1999", thirty, 255));

    ASSERT_TRUE(WriteTag(p, record("", "", "", "99", "")).ok());
    EXPECT_EQ(lastBlock(p).mid(93, 4), QByteArray("99  "));
    clsMP3Info info;
    info.setFilename(p);
    EXPECT_EQ(info.Year(), QStringLiteral("99"));
    EXPECT_TRUE(info.Title().isEmpty());
    EXPECT_EQ(lastBlock(p).mid(3, 30), QByteArray(30, ' '));
}

// One ISO-8859-1 byte per character; "?" for what it cannot hold, one per character, also for
// characters outside the basic plane; accents written as separate marks are composed first.
TEST_F(WriteTagTest, WritesLatin1)
{
    struct Case {
        const char *utf8;
        QByteArray bytes;
        const char *readBack;
    };
    const Case cases[] = {
        {"Café Ÿ", "Caf\xe9 ?", "Café ?"},
        {"Björk ©®ÿ", "Bj\xf6rk \xa9\xae\xff", "Björk ©®ÿ"},
        {"日本", "??", "??"},
        {"🎵 x", "? x", "? x"},
        {"Cafe\xcc\x81", "Caf\xe9", "Café"},
    };
    const QString p = mp3("latin.mp3");
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteTag(p, record(QString::fromUtf8(c.utf8))).ok());
        EXPECT_EQ(lastBlock(p).mid(3, 30), tagtest::field(c.bytes, 30, ' ')) << c.utf8;
        clsMP3Info info;
        info.setFilename(p);
        EXPECT_EQ(info.Title(), QString::fromUtf8(c.readBack)) << c.utf8;
        EXPECT_EQ(readWithTagLib(p).title, QString::fromUtf8(c.readBack)) << c.utf8;
    }
    // 31 characters outside the basic plane still make 30 one-byte characters.
    QString emoji;
    for (int i = 0; i < 31; ++i)
        emoji += QString::fromUtf8("🎵");
    ASSERT_TRUE(WriteTag(p, record(emoji)).ok());
    EXPECT_EQ(lastBlock(p).mid(3, 31), QByteArray(30, '?') + QByteArray(1, ' '));
}

// Tiny files: a tag needs a full block ending the file; anything else gets one appended.
TEST_F(WriteTagTest, TinyFiles)
{
    struct Case {
        QByteArray bytes;
        bool inPlace;
    };
    const QByteArray tag = id3v1("t", "", "", "", "", 3);
    const Case cases[] = {{QByteArray(), false},      {QByteArray("TAG"), false},
                          {tag.left(127), false},     {tag, true},
                          {QByteArray("xy") + tag, true}, {QByteArray(130, 'a'), false}};
    for (const Case &c : cases) {
        const QString p = path("tiny.mp3");
        ASSERT_TRUE(fixtures::writeAll(p, c.bytes));
        ASSERT_TRUE(WriteTag(p, record("Tiny")).ok());
        const QByteArray after = fixtures::readAll(p);
        if (c.inPlace) {
            ASSERT_EQ(after.size(), c.bytes.size());
            EXPECT_EQ(after.left(after.size() - 128), c.bytes.left(c.bytes.size() - 128));
            EXPECT_EQ(after.right(128), id3v1("Tiny", "", "", "", "", 3));
        } else {
            ASSERT_EQ(after.size(), c.bytes.size() + 128);
            EXPECT_EQ(after.left(c.bytes.size()), c.bytes);
            EXPECT_EQ(after.right(128), id3v1("Tiny", "", "", "", "", 255));
        }
        clsMP3Info info;
        info.setFilename(p);
        EXPECT_EQ(info.Title(), QStringLiteral("Tiny")) << c.bytes.size();
    }
}

// The writer does not look at the file type: a wave file gets a tag appended, its audio untouched.
TEST_F(WriteTagTest, WaveFileGetsATagAppended)
{
    const QString wav = path("tone.wav");
    ASSERT_TRUE(fixtures::makeToneWav(wav, 0.2));
    const QByteArray before = fixtures::readAll(wav);
    ASSERT_TRUE(WriteTag(wav, record("Wave")).ok());
    const QByteArray after = fixtures::readAll(wav);
    ASSERT_EQ(after.size(), before.size() + 128);
    EXPECT_EQ(sha256(after.left(before.size())), sha256(before));
    EXPECT_EQ(after.right(128), id3v1("Wave"));
}

void expectErrorNaming(const QString &p, const QString &reason, const std::function<common::Outcome<>()> &call)
{
    const common::Outcome<> written = call();
    ASSERT_FALSE(written.ok()) << "no error for " << p.toStdString();
    const QString message = written.message();
    EXPECT_TRUE(message.contains(p)) << message.toStdString();
    EXPECT_TRUE(message.contains(reason, Qt::CaseInsensitive)) << message.toStdString();
}

// A missing file is an error and is never created, whatever the path looks like.
TEST_F(WriteTagTest, MissingFileIsAnErrorAndIsNotCreated)
{
    const QString file = mp3("file.mp3");
    const QString paths[] = {path("missing.mp3"), path("no/such/folder.mp3"),
                             file + QStringLiteral("/under-a-file.mp3")};
    for (const QString &p : paths) {
        expectErrorNaming(p, QStringLiteral("does not exist"), [&] { return WriteTag(p, record("x")); });
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"file.mp3"});
}

// A file that cannot be opened for writing is an error and stays byte for byte as it was.
TEST_F(WriteTagTest, ReadOnlyFileIsAnErrorAndStaysUnchanged)
{
    const QString tagged = mp3("tagged.mp3", id3v1("Keep", "Me", "", "", "", 5));
    const QString untagged = mp3("untagged.mp3");
    const QByteArray taggedBytes = fixtures::readAll(tagged);
    const QByteArray untaggedBytes = fixtures::readAll(untagged);
    for (const QString &p : {tagged, untagged})
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
    const QString probe = path("probe");
    ASSERT_TRUE(fixtures::writeAll(probe, "x"));
    ASSERT_EQ(::chmod(QFile::encodeName(probe).constData(), 0), 0);
    {
        fixtures::UnprivilegedFiles unprivileged;
        if (!fixtures::UnprivilegedFiles::works(probe))
            GTEST_SKIP() << "file permissions cannot be put in force for this process";
        for (const QString &p : {tagged, untagged})
            expectErrorNaming(p, QStringLiteral("Permission denied"), [&] { return WriteTag(p, record("New")); });
    }
    EXPECT_EQ(fixtures::readAll(tagged), taggedBytes);
    EXPECT_EQ(fixtures::readAll(untagged), untaggedBytes);
}

// Things that are not regular files are refused, without hanging on a FIFO.
TEST_F(WriteTagTest, FoldersAndFifosAreRefused)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.mp3"));
    expectErrorNaming(path("folder.mp3"), QStringLiteral("not a regular file"),
                      [&] { return WriteTag(path("folder.mp3"), record("x")); });
    EXPECT_TRUE(QDir(path("folder.mp3")).isEmpty());

    const QString fifo = path("pipe.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    expectErrorNaming(fifo, QStringLiteral("not a regular file"), [&] { return WriteTag(fifo, record("x")); });
}

// An append that comes up short (here: the file-size limit stops it part way) is cut back, so the
// file keeps its old length and bytes, and the caller hears about it.
TEST_F(WriteTagTest, ShortAppendIsUndone)
{
    const QString p = mp3("song.mp3");
    const QByteArray before = fixtures::readAll(p);

    // In a child that starts with the file-size signal at its default action and then sets what the
    // player's main() sets: the limit must fail the write, not end the program with the tag half on.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            common::IgnoreFileSizeSignal();
            fixtures::FileSizeLimit limit(rlim_t(before.size() + 60));
            const QString error = WriteTag(p, record("Too big")).message();
            std::fprintf(stderr, "error: %s\n", qPrintable(error));
            std::_Exit(limit.ok() && error.contains(p) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "error: .*only 60 of 128");
    EXPECT_EQ(fixtures::readAll(p), before);
    // With room again the same save works, once.
    ASSERT_TRUE(WriteTag(p, record("Fits")).ok());
    EXPECT_EQ(fixtures::readAll(p).size(), before.size() + 128);
}

TEST_F(WriteTagTest, NonAsciiNames)
{
    const QString p = mp3(QString::fromUtf8("Sigur Rós – Hoppípolla 日本 🎵.mp3"));
    ASSERT_TRUE(WriteTag(p, record(QString::fromUtf8("Hoppípolla"))).ok());
    clsMP3Info info;
    info.setFilename(p);
    EXPECT_EQ(info.Title(), QString::fromUtf8("Hoppípolla"));
    EXPECT_EQ(readWithTagLib(p).title, QString::fromUtf8("Hoppípolla"));
}

// A name whose bytes are not UTF-8 cannot be spelt as text in this locale. Saving under the text
// the player would be handed for it must fail, and must neither create a look-alike file nor
// change the real one.
TEST_F(WriteTagTest, NonUtf8NameCreatesNothing)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray raw = folder + "/Caf\xe9.mp3";
    const QByteArray bytes = fixtures::readAll(mp3("source.mp3"));
    ASSERT_TRUE(QFile::remove(path("source.mp3")));
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    tagtest::AtScopeEnd removeRaw([&] { ::unlink(raw.constData()); });
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);

    const QString decoded = QFile::decodeName(raw);
    if (QFile::encodeName(decoded) == raw)
        GTEST_SKIP() << "this locale can spell the name; nothing special to check";
    EXPECT_FALSE(WriteTag(decoded, record("x")).ok());

    QStringList names;
    DIR *listing = ::opendir(folder.constData());
    ASSERT_NE(listing, nullptr);
    while (const dirent *entry = ::readdir(listing))
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << QString::fromLatin1(QByteArray(entry->d_name).toHex());
    ::closedir(listing);
    EXPECT_EQ(names, QStringList{QString::fromLatin1(QByteArray("Caf\xe9.mp3").toHex())});

    const int rfd = ::open(raw.constData(), O_RDONLY);
    ASSERT_GE(rfd, 0);
    QByteArray now(bytes.size() + 1, '\0');
    const ssize_t got = ::read(rfd, now.data(), size_t(now.size()));
    ::close(rfd);
    EXPECT_EQ(now.left(int(got)), bytes);
}

} // namespace
