/*
 * Paints the label's text itself instead of leaving it to QLabel: the text is made drawable,
 * wrapped to the width and the number of lines that fit, then drawn line by line as one aligned
 * block.
 */
#include "player/shell/window/SongLabel.h"

#include "player/shell/window/WrappedText.h"
#include "player/tags/DrawnText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

SongLabel::SongLabel(QWidget *parent) : LiveLabel(parent)
{
    // A title is never markup, whatever characters it holds.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void SongLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);

    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetrics metrics(font());
    const int spacing = std::max(1, metrics.lineSpacing());
    // The first line needs the font's height and each further one a line spacing. With height 16
    // and spacing 18, an area of 50 holds two lines (34), as three would need 52. At least one
    // line is drawn, however low the label.
    const int room = std::max(1, (area.height() - metrics.height()) / spacing + 1);
    const QStringList lines = WrapLines(DrawnText(text()), font(), area.width(), room);

    const int blockHeight = int(lines.size() - 1) * spacing + metrics.height();
    // Swaps left and right for right-to-left layouts.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    int top = area.top();
    if (align & Qt::AlignVCenter)
        top += (area.height() - blockHeight) / 2;
    else if (align & Qt::AlignBottom)
        top += area.height() - blockHeight;
    const int flags = int(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    for (const QString &line : lines) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), metrics.height()), flags, palette(),
                              isEnabled(), line, foregroundRole());
        top += spacing;
    }
}
