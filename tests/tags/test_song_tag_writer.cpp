// The tag editor's writer on real files of every kind with tags: MP3 (with and without an ID3v2
// tag, with pictures, comments and user texts beside the texts), FLAC, Ogg Vorbis, Opus, Ogg FLAC
// and M4A, saved with Cyrillic, Japanese and accented texts and read back by mutagen (an independent
// reader), the audio decoded by GStreamer before and after. Then the ways a save can fail, each
// leaving the file byte for byte as it was.
#include "player/common/EditThroughCopy.h"
#include "player/common/FileSizeSignal.h"
#include "player/tags/FileInfo.h"
#include "player/tags/SongTagWriter.h"
#include "player/tags/SongTexts.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TaggedFixtures.h"
#include "tests/tags/TagTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using tagtest::id3v1;

// What mutagen reads from the file: the five texts of its own tag, every other field or frame (with
// its text or a hash of its data), the pictures' hashes, and for an MP3 the ID3v2 version and the
// text encodings of the five frames.
const char kDump[] = R"(
import sys, json, hashlib, mutagen
p = sys.argv[1]
out = {"texts": {}, "other": {}, "pictures": []}
def h(b): return hashlib.sha256(b.encode() if isinstance(b, str) else bytes(b)).hexdigest()
if p.endswith(".mp3"):
    from mutagen.id3 import ID3, ID3NoHeaderError
    try:
        t = ID3(p, translate=False, load_v1=False)
    except ID3NoHeaderError:
        t = None
    if t is not None:
        out["version"] = "2.%d" % t.version[1]
        keys = {"TIT2": "title", "TPE1": "artist", "TALB": "album", "TDRC": "date", "TYER": "date", "COMM::eng": "comment", "COMM::XXX": "comment"}
        enc = {}
        for k, fr in t.items():
            name = keys.get(k)
            if k.startswith("COMM::"):
                name = "comment"
            text = [str(x) for x in fr.text] if hasattr(fr, "text") else None
            if name:
                out["texts"][name] = "/".join(text)
                enc[name] = int(fr.encoding)
            elif hasattr(fr, "data"):
                out["pictures"].append(h(fr.data))
            else:
                out["other"][k] = text
        out["encodings"] = enc
else:
    f = mutagen.File(p)
    if f.tags is not None:
        mp4 = {"\xa9nam": "title", "\xa9ART": "artist", "\xa9alb": "album", "\xa9day": "date", "\xa9cmt": "comment"}
        for k, v in f.tags.items():
            if p.endswith(".m4a"):
                if k in mp4:
                    out["texts"][mp4[k]] = "/".join(str(x) for x in v)
                elif k == "covr":
                    out["pictures"] += [h(x) for x in v]
                else:
                    out["other"][k] = [str(x) for x in v]
            else:
                k = k.lower()
                names = {"title": "title", "artist": "artist", "album": "album", "date": "date", "comment": "comment", "description": "comment"}
                if k in names:
                    out["texts"][names[k]] = "/".join(v)
                elif k == "metadata_block_picture":
                    out["pictures"] += [h(x) for x in v]
                elif k != "encoder":
                    out["other"][k] = list(v)
    for pic in getattr(f, "pictures", []):
        out["pictures"].append(h(pic.data))
print(json.dumps(out, sort_keys=True))
)";

QJsonObject dump(const QString &p)
{
    QByteArray output;
    EXPECT_TRUE(tagtest::python(QString::fromLatin1(kDump), {p}, &output)) << output.constData();
    return QJsonDocument::fromJson(output).object();
}

// The other fields, frames and items a test adds beside the texts, with mutagen.
const char kExtras[] = R"(
import sys, mutagen
p = sys.argv[1]
if p.endswith(".mp3"):
    from mutagen.id3 import ID3, TIT2, TPE1, TALB, TYER, COMM, TXXX, TRCK, TCON, APIC
    t = ID3()
    t.add(TIT2(encoding=1, text="Old Title"))
    t.add(TPE1(encoding=0, text="Old Artist"))
    t.add(TALB(encoding=1, text="Old Album"))
    t.add(TYER(encoding=0, text="1999"))
    t.add(COMM(encoding=1, lang="eng", desc="", text="old comment"))
    t.add(COMM(encoding=0, lang="eng", desc="iTunNORM", text=" 00000A1B 00000B2C"))
    t.add(TXXX(encoding=1, desc="MusicBrainz Album Id", text="5e2c-1b7f"))
    t.add(TRCK(encoding=0, text="3/12"))
    t.add(TCON(encoding=0, text="Jazz"))
    t.add(APIC(encoding=0, mime="image/png", type=3, desc="Cover", data=b"\x89PNG" + bytes(range(256)) * 40))
    t.save(p, v2_version=3, v1=0)
elif p.endswith(".m4a"):
    f = mutagen.File(p)
    f.tags["trkn"] = [(3, 12)]
    f.tags["\xa9gen"] = ["Jazz"]
    f.tags["----:com.apple.iTunes:MusicBrainz Album Id"] = [b"5e2c-1b7f"]
    f.save()
else:
    f = mutagen.File(p)
    f.tags["TRACKNUMBER"] = ["3"]
    f.tags["GENRE"] = ["Jazz"]
    f.tags["MUSICBRAINZ_ALBUMID"] = ["5e2c-1b7f"]
    f.save()
)";

// The audio as GStreamer decodes it, as raw samples: the same before and after a save.
QByteArray decoded(const QString &p)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("pcm.raw");
    EXPECT_TRUE(fixtures::run(QStringLiteral("gst-launch-1.0"),
                              {"-q", "filesrc", "location=" + p, "!", "decodebin", "!", "audioconvert", "!",
                               "audio/x-raw,format=S16LE", "!", "filesink", "location=" + raw}));
    return fixtures::readAll(raw);
}

const SongTagTexts kWorldTexts{QString::fromUtf8("Вечерний дождь"), QString::fromUtf8("坂本 龍一"),
                               QString::fromUtf8("Café crème – Été"), QStringLiteral("2021"),
                               QString::fromUtf8("Комментарий ✓")};

// JSON values as their compact text, so a failure shows them.
QString js(const QJsonValue &v)
{
    return QString::fromUtf8(v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                          : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

QJsonObject textsJson(const SongTagTexts &t)
{
    QJsonObject o;
    const std::pair<const char *, QString> fields[] = {
        {"title", t.title}, {"artist", t.artist}, {"album", t.album}, {"date", t.year}, {"comment", t.comment}};
    for (const auto &[key, value] : fields)
        if (!value.isEmpty())
            o[QLatin1String(key)] = value;
    return o;
}

class SongTagWriterTest : public tagtest::TagFileTest
{
protected:
    // A song of the kind its name says, with the texts and extras of a well-kept collection.
    QString song(const QString &name, bool tagged, bool extras, bool picture)
    {
        const QString p = path(name);
        if (name.endsWith(".mp3")) {
            EXPECT_TRUE(fixtures::makeMp3(p, 0.5));
            if (tagged) {
                EXPECT_TRUE(fixtures::writeAll(p, fixtures::readAll(p) + id3v1("Old Title", "Old Artist", "Old Album",
                                                                               "1999", "old comment", 8)));
            }
        } else {
            EXPECT_TRUE(fixtures::makeTaggedSong(p, 0.5)) << name.toStdString();
            if (tagged) {
                EXPECT_TRUE(fixtures::writeTags(p, {"Old Title", "Old Artist", "Old Album"}));
            }
        }
        if (extras) {
            EXPECT_TRUE(tagtest::python(QString::fromLatin1(kExtras), {p}));
        }
        if (picture && !name.endsWith(".mp3")) {
            EXPECT_TRUE(fixtures::embedPicture(p, QByteArray("\x89PNG") + QByteArray(9000, 'p'), "image/png"));
        }
        return p;
    }
};

struct KindCase
{
    const char *name;
    const char *file;
    bool tagged, extras, picture;
};

class SavesEveryKind : public SongTagWriterTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(SavesEveryKind, IntoItsOwnTagKeepingEverythingElse)
{
    const KindCase &c = GetParam();
    const QString p = song(QString::fromLatin1(c.file), c.tagged, c.extras, c.picture);
    const QJsonObject before = dump(p);
    const QByteArray audio = decoded(p);
    ASSERT_GT(audio.size(), 10000);
    ::chmod(QFile::encodeName(p).constData(), 0640);
    // Owned by another user and group where the test may give it away (as root): the saved file
    // keeps them.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
    }
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &was), 0);

    const common::Outcome<> saved = WriteSongTags(p, kWorldTexts);
    ASSERT_TRUE(saved.ok()) << saved.message().toStdString();

    const QJsonObject after = dump(p);
    EXPECT_EQ(js(after["texts"]), js(textsJson(kWorldTexts)));
    EXPECT_EQ(js(after["other"]), js(before["other"])) << "every other field stays";
    EXPECT_EQ(js(after["pictures"]), js(before["pictures"])) << "pictures stay";
    if (c.picture || c.extras) {
        EXPECT_FALSE(before["pictures"].toArray().isEmpty() && before["other"].toObject().isEmpty());
    }
    EXPECT_EQ(decoded(p), audio) << "the audio is untouched";
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &now), 0);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_uid, was.st_uid);
    EXPECT_EQ(now.st_gid, was.st_gid);
    EXPECT_NE(now.st_ino, was.st_ino) << "a whole new file took the old one's place";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no copy left beside it";

    if (p.endsWith(".mp3")) {
        EXPECT_EQ(after["version"].toString(), QStringLiteral("2.4"));
        for (const QString &key : after["encodings"].toObject().keys())
            EXPECT_EQ(after["encodings"].toObject()[key].toInt(), 3) << key.toStdString() << " in UTF-8";
        // The ID3v1 tag as its layout says: Latin-1, "?" where it cannot hold a character, the
        // genre byte kept (a new tag: none).
        // (mutagen's writer of the extra frames drops the ID3v1 tag.)
        const unsigned char genre = c.tagged && !c.extras ? 8 : 255;
        EXPECT_EQ(fixtures::readAll(p).right(128),
                  id3v1("???????? ?????", "?? ??", "Caf\xE9 cr\xE8me ? \xC9t\xE9", "2021", "??????????? ?", genre));
        EXPECT_EQ(Mp3SongTexts(p, true).title, kWorldTexts.title) << "the row, preferring ID3v2";
        EXPECT_EQ(Mp3SongTexts(p, false).title, QStringLiteral("???????? ?????")) << "the row, by ID3v1";
    } else {
        const SongTexts row = TaggedSongTexts(p);
        EXPECT_EQ(row.title, kWorldTexts.title);
        EXPECT_EQ(row.artist, kWorldTexts.artist);
        EXPECT_EQ(row.album, kWorldTexts.album);
    }
    const common::Outcome<fileinfo::TextsToEdit> read = fileinfo::ReadTextsToEdit(p, true);
    ASSERT_TRUE(read.ok()) << read.message().toStdString();
    const fileinfo::TextsToEdit &shown = *read;
    EXPECT_EQ(shown.texts.title, kWorldTexts.title);
    EXPECT_EQ(shown.texts.artist, kWorldTexts.artist);
    EXPECT_EQ(shown.texts.year, kWorldTexts.year);
    EXPECT_EQ(shown.texts.comment, kWorldTexts.comment);
    if (c.extras) {
        EXPECT_EQ(shown.genre, QStringLiteral("Jazz"));
    }

    // Emptied texts leave their fields; the others stay.
    SongTagTexts fewer = kWorldTexts;
    fewer.album.clear();
    fewer.comment.clear();
    ASSERT_TRUE(WriteSongTags(p, fewer).ok());
    EXPECT_EQ(js(dump(p)["texts"]), js(textsJson(fewer)));
    EXPECT_EQ(js(dump(p)["other"]), js(before["other"]));
    // And with every text emptied, none is left.
    ASSERT_TRUE(WriteSongTags(p, SongTagTexts{}).ok());
    EXPECT_EQ(js(dump(p)["texts"]), QStringLiteral("{}"));
    EXPECT_EQ(js(dump(p)["other"]), js(before["other"]));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SavesEveryKind,
    ::testing::Values(KindCase{"Mp3WithoutTags", "plain.mp3", false, false, false},
                      KindCase{"Mp3WithId3v1Only", "v1.mp3", true, false, false},
                      KindCase{"Mp3WithId3v23AndOtherFrames", "v23.mp3", true, true, false},
                      KindCase{"Flac", "song.flac", true, true, true},
                      KindCase{"FlacWithoutTags", "bare.flac", false, false, false},
                      KindCase{"OggVorbis", "song.ogg", true, true, true},
                      KindCase{"Opus", "song.opus", true, true, true},
                      KindCase{"OggFlac", "song.oga", true, false, false},
                      KindCase{"M4a", "song.m4a", true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The kind comes from the bytes: a FLAC named ".ogg" is saved as a FLAC, and still plays.
TEST_F(SongTagWriterTest, TheKindIsToldByTheBytes)
{
    const QString flac = song("real.flac", true, false, false);
    const QString named = path("looks.ogg");
    ASSERT_TRUE(QFile::rename(flac, named));
    EXPECT_EQ(TagHomeOf(named), TagHome::Flac);
    ASSERT_TRUE(WriteSongTags(named, kWorldTexts).ok());
    ASSERT_TRUE(QFile::rename(named, flac));
    EXPECT_TRUE(fixtures::run("flac", {"-t", "-s", flac})) << "the stream still decodes and matches its MD5";
    ASSERT_TRUE(QFile::rename(flac, named));
    EXPECT_EQ(TaggedSongTexts(named).title, kWorldTexts.title);

    const QString wav = path("tone.wav");
    const QString mid = path("tune.mid");
    ASSERT_TRUE(fixtures::makeToneWav(wav, 0.2));
    ASSERT_TRUE(fixtures::makeMidi(mid, 0.5));
    for (const QString &p : {wav, mid}) {
        EXPECT_EQ(TagHomeOf(p), TagHome::None);
        const QByteArray bytes = fixtures::readAll(p);
        EXPECT_FALSE(WriteSongTags(p, kWorldTexts).ok());
        EXPECT_EQ(fixtures::readAll(p), bytes);
    }
}

// A link is followed: the user's file gets the tag, the link stays a link to it.
TEST_F(SongTagWriterTest, ALinkKeepsPointingAtTheSavedFile)
{
    const QString target = song("real.opus", true, false, false);
    ASSERT_TRUE(QDir(dir.path()).mkdir("links"));
    const QString link = path("links/song.opus");
    ASSERT_EQ(::symlink("../real.opus", QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(WriteSongTags(link, kWorldTexts).ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(js(dump(target)["texts"]), js(textsJson(kWorldTexts)));
    EXPECT_EQ(QDir(path("links")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"song.opus"});
}

// A user's own extended attributes on the file (a note, a rating of another program) stay with it.
TEST_F(SongTagWriterTest, ExtendedAttributesStay)
{
    const QString p = song("song.flac", true, false, false);
    const QByteArray name = QFile::encodeName(p);
    const QByteArray note = QString::fromUtf8("любимая ★").toUtf8();
    if (::setxattr(name.constData(), "user.quenlo-test.note", note.constData(), size_t(note.size()), 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    ASSERT_TRUE(WriteSongTags(p, kWorldTexts).ok());
    QByteArray back(256, '\0');
    const ssize_t got = ::getxattr(name.constData(), "user.quenlo-test.note", back.data(), size_t(back.size()));
    ASSERT_GE(got, 0);
    EXPECT_EQ(back.left(int(got)), note);
}

// ---- failures: the file stays as it was, byte for byte, and the message says why ----

struct Failing
{
    QString message;
    bool ran = true;  // false: the condition could not be set up here
};

class SaveFailures : public SongTagWriterTest
{
protected:
    void expectRefused(const QString &p, const std::function<Failing()> &attempt, const QString &reason)
    {
        const QByteArray before = fixtures::readAll(p);
        const Failing failed = attempt();
        if (!failed.ran)
            return;
        EXPECT_TRUE(failed.message.contains(p)) << failed.message.toStdString();
        EXPECT_TRUE(failed.message.contains(reason, Qt::CaseInsensitive))
            << "wanted \"" << reason.toStdString() << "\" in: " << failed.message.toStdString();
        EXPECT_EQ(fixtures::readAll(p), before) << p.toStdString();
        EXPECT_EQ(QDir(QFileInfo(p).path()).entryList(QDir::Files | QDir::Hidden).filter(".XXXXXX").size(), 0);
    }

    static QString refusedMessage(const QString &p)
    {
        const common::Outcome<> saved = WriteSongTags(p, kWorldTexts);
        EXPECT_FALSE(saved.ok()) << p.toStdString();
        return saved.message();
    }

    // For root, who passes mode bits: file access as "nobody" on this thread while the save runs.
    bool unprivilegedWorks()
    {
        const QString probe = path("probe");
        fixtures::writeAll(probe, "x");
        ::chmod(QFile::encodeName(probe).constData(), 0);
        fixtures::UnprivilegedFiles unprivileged;
        const bool works = fixtures::UnprivilegedFiles::works(probe);
        QFile::remove(probe);
        return works;
    }
};

TEST_F(SaveFailures, ReadOnlyFileOrFolder)
{
    ASSERT_TRUE(openFolderToOthers());
    if (!unprivilegedWorks())
        GTEST_SKIP() << "file permissions cannot be put in force for this process";
    for (const char *name : {"v23.mp3", "song.flac", "song.m4a"}) {
        const QString p = song(QString::fromLatin1(name), true, true, false);
        ::chmod(QFile::encodeName(p).constData(), 0444);
        expectRefused(p, [&] { fixtures::UnprivilegedFiles as; return Failing{refusedMessage(p)}; }, "read-only");
        // A writable file in a folder that cannot be written: no copy can be made beside it.
        ::chmod(QFile::encodeName(p).constData(), 0666);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
        expectRefused(p, [&] { fixtures::UnprivilegedFiles as; return Failing{refusedMessage(p)}; }, "folder cannot be written");
        ASSERT_TRUE(openFolderToOthers());
        QFile::remove(p);
    }
}

TEST_F(SaveFailures, FileSizeLimit)
{
    common::IgnoreFileSizeSignal();
    struct Case
    {
        const char *name;
        bool tagged;
        double limit;  // of the file's size
    };
    // Below the file's size the copy stops part way; just above it (an MP3 that gets both its tags)
    // the copy is whole and the tag's growth fails.
    const Case cases[] = {{"v23.mp3", true, 0.5}, {"song.flac", true, 0.5}, {"song.ogg", true, 0.5},
                          {"song.opus", true, 0.5}, {"song.m4a", true, 0.9}, {"plain.mp3", false, 1.001}};
    for (const Case &c : cases) {
        const QString p = song(QString::fromLatin1(c.name), c.tagged, c.tagged, false);
        const qint64 limit = qint64(double(QFileInfo(p).size()) * c.limit);
        {
            expectRefused(p, [&] {
                fixtures::FileSizeLimit limited{rlim_t(limit)};
                EXPECT_TRUE(limited.ok());
                return Failing{refusedMessage(p)};
            }, "File too large");
        }
    }
}

// A small file system of its own (root only), filled so that a copy does not fit; then one made
// read-only.
class Mounted
{
public:
    explicit Mounted(const QString &where, const char *options) : where_(QFile::encodeName(where))
    {
        QDir().mkpath(where);
        ok_ = ::mount("tmpfs", where_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    }
    ~Mounted()
    {
        if (ok_)
            ::umount2(where_.constData(), MNT_DETACH);
    }
    bool ok() const { return ok_; }
    bool makeReadOnly() { return ::mount(nullptr, where_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    QByteArray where_;
    bool ok_ = false;
};

TEST_F(SaveFailures, FullDiskAndReadOnlyFileSystem)
{
    const QString source = song("v23.mp3", true, true, false);
    const QString flacSource = song("song.flac", true, true, true);
    const qint64 size = std::max(QFileInfo(source).size(), QFileInfo(flacSource).size());
    const qint64 room = (size * 3 / 2 / 4096 + 4) * 4096;
    Mounted disk(path("disk"), QStringLiteral("size=%1,mode=0777").arg(room).toLatin1().constData());
    if (!disk.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    for (const QString &from : {source, flacSource}) {
        const QString p = path("disk/" + QFileInfo(from).fileName());
        ASSERT_TRUE(QFile::copy(from, p));
        // Fill what is left but a few blocks: the copy of the song starts and runs out of room.
        const QString filler = path("disk/filler");
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        fill.close();
        ASSERT_TRUE(fill.resize(std::max<qint64>(0, fill.size() - 8192)));
        expectRefused(p, [&] { return Failing{refusedMessage(p)}; }, "No space left on device");
        QFile::remove(filler);
    }
    ASSERT_TRUE(disk.makeReadOnly());
    for (const QString &from : {source, flacSource}) {
        const QString p = path("disk/" + QFileInfo(from).fileName());
        expectRefused(p, [&] { return Failing{refusedMessage(p)}; }, "read-only file system");
    }
}

// Files that only look like songs: cut short inside their tags, cut to their first bytes, or with
// their first bytes overwritten, and a run of seeded mutations. TagLib reads them as best it can:
// the save is refused cleanly with the file left byte for byte as it was, or, where TagLib finds a
// whole song to tag, it is made whole and reads back; never a crash, never a damaged file.
TEST_F(SaveFailures, DamagedFilesAreRefusedAndLeftAlone)
{
    QRandomGenerator random(0x5eed);
    for (const char *name : {"v23.mp3", "song.flac", "song.ogg", "song.opus", "song.m4a"}) {
        const QString good = song(QString::fromLatin1(name), true, true, true);
        const QByteArray bytes = fixtures::readAll(good);
        struct Damage
        {
            QString what;
            QByteArray bytes;
        };
        std::vector<Damage> damages{{"cut inside its tags", bytes.left(300)}, {"cut to its first bytes", bytes.left(12)}};
        for (int m = 0; m < 24; ++m) {
            QByteArray mutated = bytes;
            // Mostly within the tags and headers at the front, where the walks and the writer look.
            const int reach = m % 3 == 0 ? int(mutated.size()) : 4096;
            for (int i = 0, n = 1 + int(random.bounded(40)); i < n; ++i)
                mutated[int(random.bounded(std::min(reach, int(mutated.size()))))] = char(random.bounded(256));
            if (m % 4 == 1)
                mutated.truncate(int(random.bounded(int(mutated.size()))));
            damages.push_back({QStringLiteral("mutation %1").arg(m), mutated});
        }
        int refused = 0;
        for (const Damage &d : damages) {
            SCOPED_TRACE(std::string(name) + ": " + d.what.toStdString());
            const QString p = path(QStringLiteral("damaged-") + QString::fromLatin1(name));
            ASSERT_TRUE(fixtures::writeAll(p, d.bytes));
            const common::Outcome<> saved = WriteSongTags(p, kWorldTexts);
            if (saved.ok()) {
                // TagLib found a song it can tag: the save is whole and reads back, by our reader.
                const common::Outcome<fileinfo::TextsToEdit> shown = fileinfo::ReadTextsToEdit(p, true);
                ASSERT_TRUE(shown.ok()) << shown.message().toStdString();
                EXPECT_EQ(shown->texts.title, kWorldTexts.title);
                EXPECT_EQ(shown->texts.comment, kWorldTexts.comment);
            } else {
                ++refused;
                EXPECT_TRUE(saved.message().contains(p)) << saved.message().toStdString();
                EXPECT_EQ(fixtures::readAll(p), d.bytes);
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("damaged")).size(), 1);
            QFile::remove(p);
        }
        EXPECT_GE(refused, 2) << name << ": a file cut short has no song to tag";
    }
}

// A save cancelled (the editor closed while it ran) stops before the copy takes the file's place.
TEST_F(SaveFailures, ACancelledSaveLeavesTheFile)
{
    const QString p = song("song.m4a", true, true, true);
    const std::atomic<bool> cancel{true};
    expectRefused(p, [&] {
        const common::Outcome<> saved = WriteSongTags(p, kWorldTexts, &cancel);
        EXPECT_FALSE(saved.ok());
        return Failing{saved.message()};
    }, "cancelled");
}

// A writer killed midway (by a signal that cannot be caught, or one that ends a process as it
// comes) leaves the file as it was: only a whole copy ever takes its place.
TEST_F(SaveFailures, AWriterKilledMidwayLeavesTheFile)
{
    const QString p = song("song.flac", true, true, true);
    const QByteArray before = fixtures::readAll(p);
    for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const common::Outcome<> never = common::EditThroughCopy(p, [&](int copy, const QString &) {
                // Half the edit done on the copy, then the signal comes.
                ::pwrite(copy, "garbage", 7, 0);
                ::write(ready[1], "e", 1);
                for (;;)
                    ::pause();
                return common::Outcome<>(common::Done);
            });
            std::_Exit(never.ok() ? 3 : 4);
        }
        ::close(ready[1]);
        // A child stuck before its edit (it is a fork of this process) is ended and told, never
        // waited for without end.
        pollfd waiting{ready[0], POLLIN, 0};
        const bool editing = ::poll(&waiting, 1, 60000) == 1;
        char got = 0;
        if (!editing || ::read(ready[0], &got, 1) != 1) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "the writer never reached its edit";
        }
        ::close(ready[0]);
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(fixtures::readAll(p), before) << strsignal(signal);
        // What a killed process leaves is its hidden copy; the next save works as ever.
        for (const QString &left : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (left.startsWith('.'))
                QFile::remove(path(left));
    }
    ASSERT_TRUE(WriteSongTags(p, kWorldTexts).ok());
    EXPECT_TRUE(fixtures::run("flac", {"-t", "-s", p}));
}

} // namespace
