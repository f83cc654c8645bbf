#include "player/tags/SongLength.h"

#include "player/common/FileKinds.h"
#include "player/tags/MidiFileCheck.h"

#include <QFile>

#include <cmath>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

namespace {

std::span<const unsigned char> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())};
}

// A MIDI file tells its length only through its events: they are walked as the check before
// playing walks them, and a file that check would refuse tells none.
std::optional<qint64> midiLengthMs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMidiFileBytes)
        return std::nullopt;
    if (!LooksLikeMidiFile(bytesOf(file.peek(12))))
        return std::nullopt;
    const QByteArray song = file.readAll();
    const MidiFileVerdict verdict = CheckMidiFile(bytesOf(song));
    // Beyond a year it is no song, and no length that the list could show.
    if (!verdict.ok || !(verdict.seconds >= 0.0005) || verdict.seconds > 366.0 * 24 * 3600)
        return std::nullopt;
    return qint64(std::llround(verdict.seconds * 1000.0));
}

} // namespace

std::optional<qint64> SongLengthMs(const QString &path)
{
    if (file_kinds::IsStreamUrl(path))
        return std::nullopt; // a station has no length, and no file to read
    if (file_kinds::KindOf(path) == file_kinds::Kind::Midi)
        return midiLengthMs(path);
    const QByteArray name = QFile::encodeName(path);
    try {
        const TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Average);
        if (file.isNull() || !file.audioProperties())
            return std::nullopt;
        const int ms = file.audioProperties()->lengthInMilliseconds();
        return ms > 0 ? std::optional<qint64>(ms) : std::nullopt;
    } catch (...) {
        // A library fault on a damaged file is the file's having no length to tell.
        return std::nullopt;
    }
}
