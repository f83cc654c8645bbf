/*
 * Lays the text out with Qt one line at a time, keeping each line's characters until the text ends
 * or maxLines lines are taken. If a further line turns up, the last kept one is rebuilt from its
 * start in the text and elided to the width.
 */
#include "player/shell/window/WrappedText.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

QString withoutTrailingSpaces(QString line)
{
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

} // namespace

QStringList WrapLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    maxLines = std::max(1, maxLines);
    width = std::max<qreal>(1, width);

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QStringList lines;
    int lastStart = 0;
    bool more = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line past the limit only proves that text is left over: with maxLines 2, the third one
        // sets more and is never kept.
        if (lines.size() == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        lines << withoutTrailingSpaces(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();

    if (more) {
        // The rest of the text runs on from the last line's start and is cut with an ellipsis.
        const QFontMetricsF metrics(font);
        // simplified() also turns line breaks in the rest into spaces, so the result stays one
        // line.
        lines.back() = metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}
