#pragma once
// A picture panel or text label of the skinned window that keeps its mouse presses: a press on it
// never reaches the window background (so it never drags the window) and is told with its button
// and the pointer's screen position, for the panels that open a pop-up menu.
//
// A screen reader sees a picture panel as a panel named by its accessible name, and a label with a
// text (cmdShowPlaylist) as a push button named by its text whose Press action is click().
#include <QLabel>
#include <QPointF>

class PanelLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PanelLabel(QWidget *parent = nullptr);

    // Shows the picture unscaled and takes its size, as a skinned panel does; a grown panel takes
    // the picture's size plus its growth.
    void setPicture(const QPixmap &picture);
    // The panel made wider and taller than its picture, as the window grows. The picture's middle
    // row and column stretch over the growth, so its frame and its edges' marks stay whole around
    // what the panel holds.
    void setGrowth(QSize growth);

    // What a left click does, without a mouse: pressed (at the middle), released, clicked.
    void click();

Q_SIGNALS:
    void pressed(Qt::MouseButton button, QPointF globalPos);
    void released(Qt::MouseButton button);
    void clicked(); // the left button went up over the label

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSize pictureSize() const;

    QSize growth_{0, 0};
};
