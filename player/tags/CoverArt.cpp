#include "player/tags/CoverArt.h"

#include "player/common/FileKinds.h"
#include "player/common/PathCheck.h"
#include "player/tags/ByteSource.h"
#include "player/tags/Id3v2Texts.h"
#include "player/tags/OwnTags.h"
#include "player/tags/SongFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace coverart {

namespace {

// What an interrupted write may leave: removed by a trim once it is this old (a write under way
// in another thread or player is younger).
constexpr time_t StaleSeconds = 600;
constexpr const char *NewPrefix = ".new-";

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
            return id3v2::ReadId3v2Picture(source);
    } catch (const std::runtime_error &) {
        // Unreadable: no picture.
    }
    return std::nullopt;
}

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// The folder, made when missing (0700), when it is a real folder of the user's; it is made 0700
// when it was open to others.
bool privateFolder(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    const QByteArray name = encoded(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info{};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
}

// A copy already there: a regular file of ours, not a link; looked at now, so it is kept longest.
bool usableCopy(const QString &path)
{
    const QByteArray name = encoded(path);
    struct stat info{};
    if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || info.st_size <= 0)
        return false;
    ::utimensat(AT_FDCWD, name.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    return true;
}

// The picture decoded and scaled to fit MaxCoverSide, or a null image when it does not decode.
QImage scaledPicture(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxCoverSide || size.height() > MaxCoverSide))
        // Decoders that can (JPEG's) decode straight to the smaller size.
        reader.setScaledSize(size.scaled(MaxCoverSide, MaxCoverSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > MaxCoverSide || image.height() > MaxCoverSide))
        image = image.scaled(MaxCoverSide, MaxCoverSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Writes the bytes as a new file in the folder and renames it to `path`: no existing name is
// opened, so nothing planted there is written through.
bool placeNewFile(const QString &folder, const QString &path, const QByteArray &bytes)
{
    QByteArray temporary = encoded(QDir(folder).filePath(QLatin1String(NewPrefix) + QStringLiteral("XXXXXX")));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0)
        return false;
    bool written = true;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), encoded(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// The cached copy of the picture, made now unless one is there already.
QString cached(const owntags::Picture &picture, const QString &cacheFolder)
{
    if (!privateFolder(cacheFolder))
        return {};
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(picture.data, QCryptographicHash::Sha1).toHex());
    for (const char *extension : {".jpg", ".png"})
        if (const QString path = QDir(cacheFolder).filePath(hash + QLatin1String(extension)); usableCopy(path))
            return path;
    const QImage image = scaledPicture(picture.data);
    if (image.isNull())
        return {};
    const bool transparent = image.hasAlphaChannel();
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, transparent ? "png" : "jpeg");
    if (!transparent)
        writer.setQuality(88);
    if (!writer.write(transparent ? image : image.convertToFormat(QImage::Format_RGB32)))
        return {};
    const QString path = QDir(cacheFolder).filePath(hash + QLatin1String(transparent ? ".png" : ".jpg"));
    if (!placeNewFile(cacheFolder, path, bytes))
        return {};
    TrimCache(cacheFolder);
    return path;
}

// "cover.jpg", then "folder.jpg", beside the song, in any letter case: a regular file (a link to
// one counts) of a size a picture may have.
QString besideTheSong(const QString &songPath)
{
    const QDir folder = QFileInfo(songPath).absoluteDir();
    const QStringList found = folder.entryList({QStringLiteral("cover.jpg"), QStringLiteral("folder.jpg")},
                                               QDir::Files | QDir::Readable | QDir::Hidden);
    for (const char *wanted : {"cover.jpg", "folder.jpg"})
        for (const QString &name : found)
            if (name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0) {
                const QString path = folder.filePath(name);
                struct stat info{};
                if (::stat(encoded(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
                    && info.st_size <= owntags::MaxPictureBytes)
                    return path;
            }
    return {};
}

} // namespace

QString CoverFile(const QString &songPath, const QString &cacheFolder)
{
    if (songPath.isEmpty() || common::holdsNul(songPath) || file_kinds::IsStreamUrl(songPath))
        return {};
    if (const std::optional<owntags::Picture> picture = embeddedPicture(songPath))
        if (const QString file = cached(*picture, cacheFolder); !file.isEmpty())
            return file;
    return besideTheSong(songPath);
}

void TrimCache(const QString &cacheFolder)
{
    struct stat folderInfo{};
    if (::lstat(encoded(cacheFolder).constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)
        || folderInfo.st_uid != ::geteuid())
        return;
    static const QRegularExpression copyName(QStringLiteral("^[0-9a-f]{40}\\.(jpg|png)$"));
    struct Copy
    {
        QByteArray path;
        qint64 bytes;
        timespec used;
    };
    std::vector<Copy> copies;
    const QDir folder(cacheFolder);
    const time_t now = ::time(nullptr);
    for (const QString &name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QByteArray path = encoded(folder.filePath(name));
        struct stat info{};
        if (::lstat(path.constData(), &info) != 0)
            continue;
        if (name.startsWith(QLatin1String(NewPrefix))) {
            if (now - info.st_mtime > StaleSeconds)
                ::unlink(path.constData());
        } else if (copyName.match(name).hasMatch()) {
            if (S_ISREG(info.st_mode))
                copies.push_back({path, qint64(info.st_size), info.st_mtim});
            else
                ::unlink(path.constData());  // a link or other thing in a copy's place: never ours
        }
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec > b.used.tv_sec : a.used.tv_nsec > b.used.tv_nsec;
    });
    qint64 total = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        total += copies[i].bytes;
        if (int(i) >= MaxCacheFiles || total > MaxCacheBytes)
            ::unlink(copies[i].path.constData());
    }
}

QString DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quenlo/art");
}

} // namespace coverart
