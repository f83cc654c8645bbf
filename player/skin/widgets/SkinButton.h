#pragma once
// An image button of the skinned window: shows its picture unscaled, sized to the picture, and
// turns mouse input into pressed / released / clicked. Which picture shows while pressed is the
// skin's decision (Skin::MouseDown / MouseUp), so the button holds no pictures of its own.
//
// A screen reader sees it as a push button named by its tool tip, whose "Press" action is click().
#include <QLabel>

class QPixmap;

class SkinButton : public QLabel
{
    Q_OBJECT
public:
    explicit SkinButton(QWidget *parent = nullptr);

    // Shows the picture and takes its size.
    void setPicture(const QPixmap &picture);

    // What a left click does, without a mouse: pressed, released and clicked in that order, so the
    // skin shows the pressed look and takes it back exactly as it does for the mouse.
    void click();

Q_SIGNALS:
    void pressed();  // any mouse button went down on the button
    void released(); // any mouse button came up after a press on the button
    void clicked();  // the left button was released over the button

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
