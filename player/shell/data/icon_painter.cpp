// Draws the player's desktop icon: a dark rounded tile with a lit ring and a play glyph, in the
// colours of the default skin. Run by the build; writes the PNG named on its command line.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <size> <output.png>\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "icon size must be 16 to 1024\n");
        return 2;
    }
    const qreal s = size / 128.0;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);

    QLinearGradient tile(0, 0, 0, 128);
    tile.setColorAt(0, QColor(0x3a, 0x42, 0x4d));
    tile.setColorAt(1, QColor(0x12, 0x16, 0x1b));
    p.setPen(QPen(QColor(0x0a, 0x0c, 0x0f), 2));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(5, 5, 118, 118), 24, 24);

    QRadialGradient glow(64, 64, 48);
    glow.setColorAt(0, QColor(0x1f, 0x4e, 0x5c));
    glow.setColorAt(1, QColor(0x10, 0x1c, 0x22));
    p.setPen(QPen(QColor(0x7f, 0xd8, 0xf0), 6));
    p.setBrush(glow);
    p.drawEllipse(QPointF(64, 64), 42, 42);

    QPainterPath play;
    play.moveTo(52, 42);
    play.lineTo(88, 64);
    play.lineTo(52, 86);
    play.closeSubpath();
    p.setPen(QPen(QColor(0xdd, 0xf6, 0xff), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xa8, 0xe9, 0xfa));
    p.drawPath(play);
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
