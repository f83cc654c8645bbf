/*
 * Makes small encoded sound files and pictures, and writes or reads their tags, by running
 * command-line tools and short Python scripts. A song starts as a WAV tone in a temporary folder
 * and is handed to the encoder its extension selects; tagging and embedding then change that
 * finished file in place, so the song must exist first. Scripts get their input as arguments, and
 * only the tag reader sends anything back, on standard output. Nothing is shared between calls:
 * scratch files live in a QTemporaryDir that is deleted on return.
 */
#include "tests/support/TaggedFixtures.h"

#include "tests/support/Fixtures.h"

#include <QFile>
#include <QTemporaryDir>

namespace fixtures {

namespace {

// Runs a short mutagen script with the given arguments (texts as UTF-8).
bool python(const char *script, const QStringList &args, QByteArray *output = nullptr)
{
    // The system's Python, which has the Debian package's mutagen, before any other on the path.
    const QString python3 = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    // With -c, Python sets sys.argv[0] to "-c", so the first entry of args is sys.argv[1] in the
    // scripts.
    return run(python3, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args, output);
}

const char kWriteTags[] = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1], easy=True)
if f.tags is None:
    f.add_tags()
for key, value in zip(("title", "artist", "album"), sys.argv[2:5]):
    if value:
        f[key] = value
f.save()
)";

// Each text ends with a NUL byte, missing ones too, so a text's position tells which key it
// belongs to.
const char kReadTags[] = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1], easy=True)
tags = f.tags if f is not None and f.tags is not None else {}
for key in ("title", "artist", "album"):
    value = tags.get(key, [""])
    sys.stdout.buffer.write((value[0] if value else "").encode("utf-8") + b"\0")
)";

// Opened without easy=True, since the easy interface takes only text keys. Ogg comments hold text,
// so there the FLAC picture block goes in as base64. A FLAC file's pictures are cleared first
// because add_picture appends.
const char kEmbedPicture[] = R"(
import sys, base64, mutagen
from mutagen.flac import Picture
path, picture, mime = sys.argv[1], open(sys.argv[2], "rb").read(), sys.argv[3]
f = mutagen.File(path)
if path.lower().endswith(".mp3"):
    from mutagen.id3 import APIC
    if f.tags is None:
        f.add_tags()
    f.tags.add(APIC(encoding=3, mime=mime, type=3, desc="Cover", data=picture))
elif path.lower().endswith(".m4a"):
    from mutagen.mp4 import MP4Cover
    kind = MP4Cover.FORMAT_PNG if mime == "image/png" else MP4Cover.FORMAT_JPEG
    if f.tags is None:
        f.add_tags()
    f.tags["covr"] = [MP4Cover(picture, imageformat=kind)]
else:
    block = Picture()
    block.type, block.mime, block.desc, block.data = 3, mime, "Cover", picture
    if path.lower().endswith(".flac"):
        f.clear_pictures()
        f.add_picture(block)
    else:
        if f.tags is None:
            f.add_tags()
        f.tags["METADATA_BLOCK_PICTURE"] = [base64.b64encode(block.write()).decode("ascii")]
f.save()
)";

} // namespace

bool makeTaggedSong(const QString &path, double seconds, double frequencyHz)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString wav = dir.filePath("tone.wav");
    if (!makeToneWav(wav, seconds, frequencyHz))
        return false;
    // Lowered only for the comparisons, so "A.FLAC" selects flac while the file keeps its name.
    const QString lower = path.toLower();
    if (lower.endsWith(".flac"))
        return run("flac", {"--silent", "--force", "-o", path, wav});
    if (lower.endsWith(".oga"))
        return run("flac", {"--silent", "--force", "--ogg", "-o", path, wav});
    if (lower.endsWith(".ogg"))
        return run("oggenc", {"--quiet", "-o", path, wav});
    if (lower.endsWith(".opus"))
        return run("opusenc", {"--quiet", wav, path});
    if (lower.endsWith(".m4a"))
        return run("gst-launch-1.0", {"-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "audioconvert", "!",
                                      "voaacenc", "!", "mp4mux", "!", "filesink", "location=" + path});
    return false;
}

bool writeTags(const QString &path, const SongTags &tags)
{
    return python(kWriteTags, {path, tags.title, tags.artist, tags.album});
}

bool embedPicture(const QString &path, const QByteArray &picture, const QString &mimeType)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("picture");
    return dir.isValid() && writeAll(file, picture) && python(kEmbedPicture, {path, file, mimeType});
}

QByteArray makePicture(int width, int height, bool png)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("picture");
    const QString caps = QStringLiteral("video/x-raw,width=%1,height=%2,format=%3").arg(width).arg(height).arg(png ? "RGBA" : "I420");
    // One buffer ends the stream; without that limit videotestsrc would run on and gst-launch
    // would not exit.
    const QStringList args = QStringList{"-q", "videotestsrc", "num-buffers=1", "pattern=smpte", "!", caps, "!"}
                             + QStringList{png ? "pngenc" : "jpegenc", "!", "filesink", "location=" + file};
    if (!dir.isValid() || !run("gst-launch-1.0", args))
        return {};
    // The bytes are read before dir goes out of scope and takes the file with it.
    return readAll(file);
}

std::optional<SongTags> readTagsByMutagen(const QString &path)
{
    QByteArray out;
    if (!python(kReadTags, {path}, &out))
        return std::nullopt;
    // A title "A", no artist and album "C" arrive as "A\0\0C\0" and split into "A", "", "C" and a
    // last empty part, which is ignored.
    const QList<QByteArray> parts = out.split('\0');
    if (parts.size() < 3)
        return std::nullopt;
    return SongTags{QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2])};
}

} // namespace fixtures
