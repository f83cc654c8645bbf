/*
 * Sizes a label to its picture and turns mouse events, or a call to click(), into the same
 * pressed, released and clicked signals, so listeners need not tell the two apart.
 */
#include "player/skin/widgets/SkinButton.h"

#include "player/skin/widgets/SkinAccessible.h"

#include <QMouseEvent>
#include <QPixmap>

SkinButton::SkinButton(QWidget *parent) : QLabel(parent)
{
    setScaledContents(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    skin_accessible::install();
}

void SkinButton::setPicture(const QPixmap &picture)
{
    setPixmap(picture);
    resize(picture.deviceIndependentSize().toSize());
}

void SkinButton::click()
{
    Q_EMIT pressed();
    Q_EMIT released();
    Q_EMIT clicked();
}

// Presses are taken here so they never reach the window behind and start a drag.
void SkinButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT pressed();
}

void SkinButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT released();
    // Qt keeps sending the mouse to the pressed widget, so a release can come from outside it;
    // that one gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
