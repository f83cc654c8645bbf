/*
 * Paints the knob's two looks in memory, deriving the held one from whatever image it is given.
 */
#include "KnobImages.h"

#include <QPainter>
#include <QRadialGradient>

QImage BuiltInKnobImage()
{
    QImage image(15, 15, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(5.0, 4.5), 10.0);
    shade.setColorAt(0.0, QColor(240, 240, 240));
    shade.setColorAt(0.6, QColor(160, 160, 160));
    shade.setColorAt(1.0, QColor(80, 80, 80));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(0.5, 0.5, 14.0, 14.0));
    return image;
}

QImage PressedKnobLook(const QImage &image)
{
    // Works on a converted copy, so the caller's image keeps its pixels.
    QImage pressed = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&pressed);
    // SourceAtop darkens only what the image covers, so transparent parts stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // Black at alpha 110 of 255 leaves about 57% of the brightness: an opaque grey of 240 becomes
    // about 136.
    painter.fillRect(pressed.rect(), QColor(0, 0, 0, 110));
    return pressed;
}
