// The names worked out from a path, for any path: the input is taken as the path's UTF-8 bytes, also
// when they are not valid UTF-8 (as a file name's bytes need not be).
#include "player/tags/TagsFromFilename.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QFile::decodeName(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const TagFields fields = TagsFromFilename(path);
    // The fallback never makes up a year, a comment or a genre.
    if (!fields.Year.isEmpty() || !fields.Comment.isEmpty() || !fields.Genre.isEmpty())
        __builtin_trap();
    CountSeparators(path, QStringLiteral(" - "));
    if (path.contains(QLatin1Char('/')))
        JoinFolderName(path);
    return 0;
}
