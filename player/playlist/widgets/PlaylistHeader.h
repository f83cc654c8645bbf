#pragma once
// The playlist's column headings. A heading wider than its column (the narrow number column's
// "Number") is drawn in the short form the model gives for it (PlaylistModel::ShortHeadingRole)
// rather than cut to a letter or two; its tool tip still names the column in full. A right press on
// it asks for the columns menu (menuAsked), which the view keeps.
#include <QHeaderView>

class PlaylistHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit PlaylistHeader(QWidget *parent = nullptr);

    // The text the heading of the column shows at the column's width now.
    QString shownHeading(int section) const;
    // The width the column's whole heading needs.
    int headingWidth(int section) const;

Q_SIGNALS:
    void menuAsked(QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;

private:
    int textWidth(const QString &text) const;
};
