#include "player/tags/SongLength.h"

#include <QFile>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

std::optional<qint64> SongLengthMs(const QString &path)
{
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
