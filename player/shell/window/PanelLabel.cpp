#include "player/shell/window/PanelLabel.h"

#include <QMouseEvent>
#include <QPixmap>

PanelLabel::PanelLabel(QWidget *parent) : QLabel(parent)
{
}

void PanelLabel::setPicture(const QPixmap &picture)
{
    setPixmap(picture);
    resize(picture.size());
}

void PanelLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT pressed(event->button(), event->globalPosition());
}

void PanelLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT released(event->button());
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void PanelLabel::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over a panel are not moves over the window background.
    event->accept();
}
