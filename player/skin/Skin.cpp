#include "player/skin/Skin.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entries must stand in index order without gaps: LoadImages adds them by position without reading
// the index field, and SetPictures looks up the key at index - 1. PLAY, index 10, is kPictures[9].
const std::array<SkinPicture, 20> kPictures{{
    {1, "BKGRND1", "bkgrnd1.bmp"},
    {2, "BKGRND2", "bkgrnd2.bmp"},
    {3, "BUTTON", "Button.bmp"},
    {4, "BUTTONDOWN", "ButtonDown.bmp"},
    {5, "NEXTTRACK", "NextTrack.bmp"},
    {6, "NEXTTRACKDOWN", "NextTrackDown.bmp"},
    {7, "PAUSE", "Pause.bmp"},
    {8, "PAUSEACTIVE", "PauseActive.bmp"},
    {9, "PAUSEDOWN", "PauseDown.bmp"},
    {10, "PLAY", "Play.bmp"},
    {11, "PLAYACTIVE", "PlayActive.bmp"},
    {12, "PLAYDOWN", "PlayDown.bmp"},
    {13, "PREVTRACK", "PrevTrack.bmp"},
    {14, "PREVTRACKDOWN", "PrevTrackDown.bmp"},
    {15, "SMALLBUTTON", "SmallButton.bmp"},
    {16, "STOP", "Stop.bmp"},
    {17, "STOPACTIVE", "StopActive.bmp"},
    {18, "STOPDOWN", "StopDown.bmp"},
    {19, "TITLEBAR", "TitleBar.bmp"},
    {20, "BKGRND3", "bkgrnd3.bmp"},
}};

struct Assignment
{
    SkinControl control;
    int index;
};

// The resting pictures, in the order they are put up.
constexpr std::array<Assignment, 8> kRestingPictures{{
    {SkinControl::imgPlay, SkinIndex::PLAY},
    {SkinControl::imgPause, SkinIndex::PAUSE},
    {SkinControl::imgStop, SkinIndex::STOP},
    {SkinControl::imgPrev, SkinIndex::PREVTRACK},
    {SkinControl::imgNext, SkinIndex::NEXTTRACK},
    {SkinControl::Picture2, SkinIndex::BKGRND1},
    {SkinControl::Picture3, SkinIndex::BKGRND2},
    {SkinControl::Picture4, SkinIndex::BKGRND3},
}};

std::runtime_error pictureError(const QString &what)
{
    return std::runtime_error(what.toStdString());
}

// Opens a picture file for reading, and only a regular file: opening a FIFO named like a picture
// would wait for a writer that may never come, before the window is even up (and a device could be
// worse). The open itself never waits, and the type is checked on the opened file, so nothing can be
// swapped in between the check and the read.
std::unique_ptr<QFile> openPicture(const QString &path)
{
    // O_NONBLOCK lets the open of a FIFO return at once, O_NOCTTY keeps a terminal from becoming
    // the controlling one, and O_CLOEXEC keeps the descriptor out of programs started by exec.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since the string and memory calls below may change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw pictureError(QStringLiteral("File not found: %1").arg(path));
        if (error == EACCES || error == EPERM)
            throw pictureError(QStringLiteral("Permission denied: %1").arg(path));
        throw pictureError(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(std::strerror(error)), path));
    }
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw pictureError(QStringLiteral("Invalid picture: %1").arg(path));
    }
    auto file = std::make_unique<QFile>();
    // Once this open succeeds, the QFile owns the descriptor and closes it with itself; until then
    // each failure path has to close it by hand.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw pictureError(QStringLiteral("Permission denied: %1").arg(path));
    }
    return file;
}

// Reads a Windows bitmap with the toolkit's own reader. Asked by content, the toolkit first loads
// every picture plug-in it has (JPEG, GIF and the like, with their libraries) to ask each whether
// it knows the file, before its built-in readers: for a skin of bitmaps that is all cost and no use,
// at a moment the user waits for the window. A null picture when the file is not one.
QImage readBitmap(QFile &file)
{
    if (file.peek(2) != "BM")
        return {};
    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    file.seek(0);
    return image;
}

// Loads one picture file; the format is told by the content, as a picture loader does.
QPixmap loadPicture(const QString &path)
{
    const std::unique_ptr<QFile> file = openPicture(path);
    if (QImage bitmap = readBitmap(*file); !bitmap.isNull()) {
        QPixmap picture = QPixmap::fromImage(bitmap);
        if (!picture.isNull())
            return picture;
    }
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (reader.error() == QImageReader::DeviceError)
            throw pictureError(QStringLiteral("Permission denied: %1").arg(path));
        throw pictureError(QStringLiteral("Invalid picture: %1").arg(path));
    }
    QPixmap picture = QPixmap::fromImage(image);
    if (picture.isNull())
        throw pictureError(QStringLiteral("Invalid picture: %1").arg(path));
    return picture;
}

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

const std::array<SkinPicture, 20> &skinPictures()
{
    return kPictures;
}

common::Outcome<> Skin::LoadImages(const QString &imagePath)
{
    try {
        ImageList1_.clear();
        for (const SkinPicture &entry : kPictures)
            ImageList1_.add(QString::fromLatin1(entry.key),
                            loadPicture(imagePath + QString::fromLatin1(entry.fileName)));
        if (const common::Outcome<> knob = host_.setKnobBitmap(imagePath + QString::fromLatin1(kKnobFileName)); !knob)
            return common::Failure{knob.message() + QStringLiteral(" in LoadImages")};
    } catch (const std::exception &error) {
        return common::Failure{describe(error) + QStringLiteral(" in LoadImages")};
    }
    return common::Done;
}

common::Outcome<> Skin::SetPictures()
{
    try {
        for (const Assignment &assignment : kRestingPictures) {
            if (!ImageList1_.has(assignment.index)) {
                throw pictureError(QStringLiteral("Element not found: picture %1 (\"%2\")")
                                       .arg(assignment.index)
                                       .arg(QString::fromLatin1(kPictures[assignment.index - 1].key)));
            }
            host_.setPicture(assignment.control, ImageList1_.picture(assignment.index));
        }
    } catch (const std::exception &error) {
        return common::Failure{describe(error) + QStringLiteral(" in SetPictures")};
    }
    return common::Done;
}

void Skin::showIfLoaded(SkinControl control, int index)
{
    // The check keeps picture() from throwing, as the mouse calls have no handler that would turn
    // an exception into a message.
    if (ImageList1_.has(index))
        host_.setPicture(control, ImageList1_.picture(index));
}

void Skin::MouseDown(SkinControl control)
{
    switch (control) {
    case SkinControl::imgNext: showIfLoaded(control, SkinIndex::NEXTTRACKDOWN); break;
    case SkinControl::imgPrev: showIfLoaded(control, SkinIndex::PREVTRACKDOWN); break;
    case SkinControl::imgPlay: showIfLoaded(control, SkinIndex::PLAYDOWN); break;
    case SkinControl::imgPause: showIfLoaded(control, SkinIndex::PAUSEDOWN); break;
    case SkinControl::imgStop: showIfLoaded(control, SkinIndex::STOPDOWN); break;
    // The label has no pressed picture; it takes the playlist's text colour until MouseUp gives it
    // the song label's.
    case SkinControl::cmdShowPlaylist: host_.setShowPlaylistTextColor(host_.playlistTextColor()); break;
    default: break;
    }
}

void Skin::MouseUp(SkinControl control)
{
    switch (control) {
    case SkinControl::imgNext: showIfLoaded(control, SkinIndex::NEXTTRACK); break;
    case SkinControl::imgPrev: showIfLoaded(control, SkinIndex::PREVTRACK); break;
    case SkinControl::cmdShowPlaylist: host_.setShowPlaylistTextColor(host_.songLabelTextColor()); break;
    default: break; // Play, Pause and Stop wait for the state change their click brings
    }
}
