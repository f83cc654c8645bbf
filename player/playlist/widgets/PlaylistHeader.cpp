/*
 * Picks each heading's text anew whenever a section's style option is filled, by measuring the
 * full text against the section's current width, so a resized column needs no extra bookkeeping
 * here.
 */
#include "player/playlist/widgets/PlaylistHeader.h"

#include "player/playlist/PlaylistModel.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionHeader>

PlaylistHeader::PlaylistHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As a tree view's own heading is laid out.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int PlaylistHeader::textWidth(const QString &text) const
{
    // The margin counts on both sides: a text 40 pixels wide with a margin of 4 needs 48.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    return fontMetrics().horizontalAdvance(text) + 2 * margin;
}

int PlaylistHeader::headingWidth(int section) const
{
    return model() ? textWidth(model()->headerData(section, orientation(), Qt::DisplayRole).toString()) : 0;
}

QString PlaylistHeader::shownHeading(int section) const
{
    if (!model())
        return {};
    const QString full = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
    // An exact fit still shows the full text.
    if (textWidth(full) <= sectionSize(section))
        return full;
    const QString brief = model()->headerData(section, orientation(), PlaylistModel::ShortHeadingRole).toString();
    return brief.isEmpty() ? full : brief;
}

void PlaylistHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    // The base call fills in the text too, so the replacement must come after it.
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->text = shownHeading(logicalIndex);
}

void PlaylistHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // Right presses never reach the base class.
    event->accept();
    Q_EMIT menuAsked(event->globalPosition().toPoint());
}
