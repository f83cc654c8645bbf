/*
 * Goes from the song's bytes to a rewrite, a folder and a file in turn, and gives back null at the
 * first of these that does not work out, so an object handed out names a file that has been
 * written.
 */
#include "player/playback/MidiTempoCopy.h"
#include "player/common/AtomicWrite.h"
#include "player/tags/MidiFileCheck.h"

#include <QDir>
#include <QFileInfo>

#include <span>

std::shared_ptr<const MidiTempoCopy> MidiTempoCopy::For(const QByteArray &song)
{
    const auto rewritten = MidiWithOneTempo(
        std::span(reinterpret_cast<const unsigned char *>(song.constData()), std::size_t(song.size())));
    if (!rewritten)
        return nullptr;
    // The folder is made private (0700, a name nobody can guess) whatever the folder it is made in.
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    const QString parent = !runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()
                               ? runtime
                               : QDir::tempPath();
    auto copy = std::make_shared<MidiTempoCopy>(QDir(parent).filePath(QStringLiteral("quenlo-midi-XXXXXX")));
    if (!copy->folder_.isValid())
        return nullptr;
    const QString path = copy->folder_.filePath(QStringLiteral("song.mid"));
    const QByteArray bytes(reinterpret_cast<const char *>(rewritten->data()), qsizetype(rewritten->size()));
    // On failure the object is dropped here, and its QTemporaryDir takes the folder away with it.
    if (!common::WriteFileAtomically(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return nullptr;
    // Set only after the write, so path() of a returned copy is not empty.
    copy->path_ = path;
    return copy;
}
