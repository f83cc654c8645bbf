/*
 * Cuts the bytes in one pass, after a first look for a CR has settled whether a lone LF counts.
 */
#include "player/common/TextLines.h"

namespace common {

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    const bool lfEndsLines = !bytes.contains('\r');
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\r' && !(c == '\n' && lfEndsLines))
            continue;
        lines.append(bytes.mid(start, i - start));
        // Steps over the LF of a pair, so "a\r\nb" gives "a" and "b" without an LF in front.
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(bytes.mid(start));
    return lines;
}

} // namespace common
