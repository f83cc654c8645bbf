#include "player/common/AtomicWrite.h"

#include <QSaveFile>

namespace common {

Outcome<> WriteFileAtomically(const QString &path, const QByteArray &bytes,
                              std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    const auto fail = [&] {
        return Failure{file.errorString()};  // the temporary file goes with `file`
    };
    // Unbuffered, so a short write is seen here and the temporary file is dropped instead of
    // committed: a buffered QSaveFile can commit a truncated file as a success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    if (permissions && !file.setPermissions(*permissions))
        return fail();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return fail();
        done += written;
    }
    if (!file.commit())
        return fail();
    return Done;
}

} // namespace common
