/*
 * Shows each column's full heading where it fits and the model's short one where it does not. The
 * choice is made whenever a section's style option is filled, so it follows the current section
 * width.
 */
#include "player/playlist/PlaylistHeader.h"

#include "player/playlist/PlaylistModel.h"

#include <QStyle>
#include <QStyleOptionHeader>

PlaylistHeader::PlaylistHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As a tree view's own heading is laid out.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool PlaylistHeader::fits(const QString &text, int section) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // The margin counts on both sides: with a margin of 4, a text 50 wide needs a section of at
    // least 58.
    return fontMetrics().horizontalAdvance(text) + 2 * margin <= sectionSize(section);
}

QString PlaylistHeader::shownHeading(int section) const
{
    if (!model())
        return {};
    const QString full = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
    if (fits(full, section))
        return full;
    const QString brief = model()->headerData(section, orientation(), PlaylistModel::ShortHeadingRole).toString();
    return brief.isEmpty() ? full : brief;
}

void PlaylistHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->text = shownHeading(logicalIndex);
}
