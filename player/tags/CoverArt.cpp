#include "player/tags/CoverArt.h"

#include "player/common/AtomicWrite.h"
#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/tags/ByteSource.h"
#include "player/tags/Id3v2Texts.h"
#include "player/tags/OwnTags.h"
#include "player/tags/SongFile.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>
#include <stdexcept>

namespace coverart {

namespace {

// An MP3 file's front cover (else its first picture) from its ID3v2 tag: the tag is copied out
// whole when it is no larger than a picture may be, and TagLib reads that copy from memory.
std::optional<owntags::Picture> id3v2Picture(const tags::ByteSource &source)
{
    const qint64 length = id3v2::TagLength(source);
    if (length <= 10 || length > owntags::MaxPictureBytes + 65536 || length > source.size)
        return std::nullopt;
    const QByteArray tag = source.read(0, qsizetype(length));
    TagLib::ByteVectorStream stream(TagLib::ByteVector(tag.constData(), uint(tag.size())));
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid() || !file.hasID3v2Tag())
        return std::nullopt;
    std::optional<owntags::Picture> first;
    for (TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameListMap()["APIC"]) {
        const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!picture || picture->picture().isEmpty() || qsizetype(picture->picture().size()) > owntags::MaxPictureBytes)
            continue;
        owntags::Picture taken{QByteArray(picture->picture().data(), qsizetype(picture->picture().size())),
                               QString::fromUtf8(picture->mimeType().toCString(true))};
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            return taken;
        if (!first)
            first = std::move(taken);
    }
    return first;
}

std::optional<owntags::Picture> embeddedPicture(const QString &path)
{
    try {
        const songfile::SongFile file(path);
        if (file.kind() != songfile::Kind::Regular)
            return std::nullopt;
        const tags::ByteSource source = tags::ByteSource::of(file);
        if (owntags::ContainerOf(source) != owntags::Container::None)
            return owntags::ReadOwnPicture(source);
        if (file_kinds::KindOf(path) == file_kinds::Kind::Mp3)
            return id3v2Picture(source);
    } catch (const std::runtime_error &) {
        // Unreadable: no picture.
    }
    return std::nullopt;
}

QString extensionFor(const owntags::Picture &picture)
{
    const QString type = picture.mimeType.toLower();
    if (type == QLatin1String("image/png") || picture.data.startsWith("\x89PNG"))
        return QStringLiteral(".png");
    if (type == QLatin1String("image/gif") || picture.data.startsWith("GIF8"))
        return QStringLiteral(".gif");
    if (type == QLatin1String("image/bmp") || picture.data.startsWith("BM"))
        return QStringLiteral(".bmp");
    return QStringLiteral(".jpg");  // what nearly every cover is, and the types most panels guess
}

// The cached copy of the picture, written now unless a whole one is there already.
QString cached(const owntags::Picture &picture, const QString &cacheFolder)
{
    const QString name = QString::fromLatin1(QCryptographicHash::hash(picture.data, QCryptographicHash::Sha1).toHex())
                         + extensionFor(picture);
    const QString path = QDir(cacheFolder).filePath(name);
    const QFileInfo there(path);
    if (there.isFile() && there.size() == picture.data.size())
        return path;
    if (!QDir().mkpath(cacheFolder))
        return {};
    const common::Outcome<> written =
        common::WriteFileAtomically(path, picture.data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return written ? path : QString();
}

// "cover.jpg", then "folder.jpg", beside the song, in any letter case.
QString besideTheSong(const QString &songPath)
{
    const QDir folder = QFileInfo(songPath).absoluteDir();
    const QStringList found = folder.entryList({QStringLiteral("cover.jpg"), QStringLiteral("folder.jpg")},
                                               QDir::Files | QDir::Readable | QDir::Hidden);
    for (const char *wanted : {"cover.jpg", "folder.jpg"})
        for (const QString &name : found)
            if (name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                return folder.filePath(name);
    return {};
}

} // namespace

QString CoverFile(const QString &songPath, const QString &cacheFolder)
{
    if (songPath.isEmpty() || common::holdsNul(songPath))
        return {};
    if (const std::optional<owntags::Picture> picture = embeddedPicture(songPath))
        if (const QString file = cached(*picture, cacheFolder); !file.isEmpty())
            return file;
    return besideTheSong(songPath);
}

QString DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quenlo/art");
}

} // namespace coverart
