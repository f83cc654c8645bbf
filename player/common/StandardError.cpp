#include "player/common/StandardError.h"

#include <QByteArray>

#include <cerrno>
#include <unistd.h>

namespace common {

void ReportLine(const QString &line)
{
    QByteArray bytes = line.toLocal8Bit();
    bytes.append('\n');
    // Straight to the descriptor: a buffered stream could hold a line back, or mix it with another.
    const char *from = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, from, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere left to tell it
        from += written;
        left -= written;
    }
}

} // namespace common
