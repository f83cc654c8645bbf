// Draws Quenlo's default skin: the panel and button bitmaps, the seek bar knob and the title bar,
// all as 24-bit BMP files. The drawing is vector work through QPainter with antialiasing, and the
// little engraved captions use a stroke alphabet of our own, so the output does not depend on
// which fonts the machine has.
//
//   quenlo-skin-painter <folder>                  write every bitmap into <folder>
//   quenlo-skin-painter --check <folder>          exit 1 unless <folder> holds what we would draw
//   quenlo-skin-painter --preview <file.png>      a picture of the whole window, for a human
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Geometry: the window's layout in twips (15 twips = 1 px), converted in one place.

constexpr double kTwipsPerPixel = 15.0;

// Each value is divided by 15, so kLabel1's (240, 240, 3135, 615) becomes x 16, y 16, width 209,
// height 41. Results stay fractional doubles where the input is not a multiple of 15.
QRectF twips(double left, double top, double width, double height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

// The panel sizes are in whole pixels because they become image sizes, while the rectangles below
// are relative to the top left of the panel named beside them. The two sets have to agree:
// kPlaylist, for instance, ends at x 241 and y 193 inside a 250 x 200 panel.
const QSize kDisplaySize{250, 100};   // Picture2
const QSize kTransportSize{250, 60};  // Picture3
const QSize kPlaylistSize{250, 200};  // Picture4
// This must match the 375 twips (25 px) width and height used in kButtons, since the preview
// places each button picture by its top left corner without scaling it.
const QSize kButtonSize{25, 25};      // imgPrev ... imgNext
const QSize kKnobSize{15, 15};        // KelSlider1's knob
const QSize kTitleBarSize{250, 16};

const QRectF kLabel1 = twips(240, 240, 3135, 615);    // on Picture2
const QRectF kLabel2 = twips(240, 840, 3135, 375);    // on Picture2
// The left edges fall at 16, 48, 80, 112 and 144 px, which leaves 7 px between neighbours. The
// order, left to right, is the one the preview's glyphs and looks arrays rely on.
const QRectF kButtons[] = {twips(240, 240, 375, 375), twips(720, 240, 375, 375),
                           twips(1200, 240, 375, 375), twips(1680, 240, 375, 375),
                           twips(2160, 240, 375, 375)}; // on Picture3
const QRectF kBalance = twips(2760, 240, 735, 135);   // Slider2 on Picture3
const QRectF kVolume = twips(2640, 480, 975, 135);    // Slider1 on Picture3
const QRectF kPlaylist = twips(120, 240, 3495, 2655); // lstPlayList1 on Picture4

// Where the window puts the panels and the seek bar (for the preview only).
const QPointF kPicture3At = twips(0, 1440, 0, 0).topLeft();
// The bar spans y 152 to 169. It overlaps the bottom four rows of the transport panel (96 to 156)
// and the top row of the playlist panel (from 168), so it has to be drawn after both.
const QRectF kSeekBar = twips(0, 2280, 3735, 255);
const QPointF kPicture4At = twips(0, 2520, 0, 0).topLeft();
const QSizeF kWindow = twips(0, 0, 3750, 6150).size();

// ---------------------------------------------------------------------------------------------
// Palette: a dark graphite body, a cool cyan accent.

const QColor kWindowBack(0x10, 0x12, 0x17);
const QColor kBodyTop(0x2b, 0x30, 0x3a);
const QColor kBodyBottom(0x16, 0x19, 0x1f);
// Shared by the floor of the transport well and the canvas of every button. The pictures have no
// transparency, so a button's cut corners blend in only while both use the same colour.
const QColor kWell(0x0d, 0x0f, 0x13);
const QColor kScreenTop(0x07, 0x12, 0x17);
const QColor kScreenBottom(0x0c, 0x1e, 0x25);
const QColor kListBack(0x0e, 0x11, 0x16);
const QColor kAccent(0x38, 0xc8, 0xf0);
const QColor kGlyph(0xdc, 0xe2, 0xea);
const QColor kEngrave(0x7c, 0x86, 0x94);

// Takes its colour by value, so the palette constants stay as they are and the caller gets a
// changed copy.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// A tiny fixed-seed generator, so the brushed texture is the same on every run.
class Noise
{
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double next()
    {
        // A linear congruential step that relies on unsigned 32-bit arithmetic wrapping round.
        // Changing either constant changes the grain of every panel and of the title bar, and
        // stored bitmaps may then fail --check.
        state_ = state_ * 1664525u + 1013904223u;
        // Drops the low 8 bits, which are the least random ones in such a generator, and divides
        // the remaining 24 by 2^24. The result is at least 0 and always below 1.
        return (state_ >> 8) / double(1u << 24);
    }

private:
    std::uint32_t state_;
};

// ---------------------------------------------------------------------------------------------
// Stroke alphabet: each letter is a few polylines on a 4 x 6 grid, y growing downwards.

using Stroke = std::vector<QPointF>;

// Built on the first call and shared afterwards. Only the capitals listed here exist, so a caption
// that needs another letter needs a new entry; without one, drawCaption leaves a gap as wide as a
// letter.
const std::map<char, std::vector<Stroke>> &alphabet()
{
    static const std::map<char, std::vector<Stroke>> letters{
        {'A', {{{0, 6}, {0, 2}, {2, 0}, {4, 2}, {4, 6}}, {{0, 3.6}, {4, 3.6}}}},
        {'B', {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}},
               {{0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}}},
        {'C', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
        {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
        {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
        {'Q', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}},
               {{2.5, 4.5}, {4, 6.2}}}},
        {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
        {'S', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6},
                {1, 6}, {0, 5}}}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
        {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
        {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
    };
    return letters;
}

// Width of a caption drawn with drawCaption at this letter height.
double captionWidth(const char *text, double height)
{
    // The grid is 6 units tall, so one unit is a sixth of the letter height. At height 5, a 4-unit
    // letter is about 3.3 px wide.
    const double unit = height / 6.0;
    double width = 0;
    for (const char *c = text; *c; ++c)
        width += (*c == ' ' ? 3.0 : 5.5) * unit;
    // Each letter counts 4 units plus a gap of 1.5, and the gap after the last letter is taken off
    // again, which assumes that the text ends in a letter. "BALANCE" at height 5 gives 7 x 5.5 -
    // 1.5 = 37 units, or about 30.8 px. The advances must stay equal to those in drawCaption, or
    // centred captions drift.
    return width - 1.5 * unit;
}

// Draws a caption with its top left at `at`; letters are `height` px tall.
void drawCaption(QPainter &p, QPointF at, const char *text, double height, const QColor &color,
                 double penWidth = 1.0)
{
    const double unit = height / 6.0;
    // The pen width is in pixels and does not grow with the letter height. Round caps and joins
    // soften the stroke ends and corners at these small sizes. The painter is left with this pen
    // and no brush when the function returns.
    QPen pen(color, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    double x = at.x();
    for (const char *c = text; *c; ++c) {
        if (*c == ' ') {
            x += 3.0 * unit;
            continue;
        }
        const auto found = alphabet().find(*c);
        if (found != alphabet().end()) {
            for (const Stroke &stroke : found->second) {
                // Each stroke gets a path of its own, drawn as one connected line. That way the
                // pen joins its corners, and a translucent colour does not darken where two
                // segments meet.
                QPainterPath path;
                for (std::size_t i = 0; i < stroke.size(); ++i) {
                    const QPointF point(x + stroke[i].x() * unit, at.y() + stroke[i].y() * unit);
                    if (i == 0)
                        path.moveTo(point);
                    else
                        path.lineTo(point);
                }
                p.drawPath(path);
            }
        }
        // Unknown characters advance as well, just as captionWidth counts them, so measured and
        // drawn widths agree.
        x += 5.5 * unit;
    }
}

// An engraved caption: a dark cut with a faint lit lower lip.
void engrave(QPainter &p, QPointF at, const char *text, double height, const QColor &color = kEngrave)
{
    // The dark copy goes first, 0.8 px lower, so the coloured strokes cover most of it and only a
    // thin shadow shows beneath them. Drawn in the other order it would dim the letters.
    drawCaption(p, at + QPointF(0, 0.8), text, height, QColor(0, 0, 0, 150));
    drawCaption(p, at, text, height, color);
}

// ---------------------------------------------------------------------------------------------
// Building blocks.

QImage canvas(QSize size, const QColor &fill)
{
    // A new QImage has undefined pixels, so the fill is needed. The format holds no alpha:
    // wherever a shape leaves its corners uncovered, this fill colour is what ends up in the file.
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Render hints belong to a painter, not to an image, so they have to be set again for each new
// QPainter. Without antialiasing the fractional coordinates used throughout would snap to whole
// pixels.
void beginPainting(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// The brushed graphite body of a panel: a vertical gradient, fine horizontal grain, a lit top
// edge and a dark bottom edge.
void paintBody(QPainter &p, QSize size, std::uint32_t seed)
{
    QLinearGradient body(0, 0, 0, size.height());
    body.setColorAt(0, kBodyTop);
    body.setColorAt(1, kBodyBottom);
    p.fillRect(QRect(QPoint(0, 0), size), body);

    // The seed fixes the whole grain of a panel. Each caller passes a different one, so the panels
    // do not show the same pattern, yet every run draws the same rows.
    Noise noise(seed);
    p.setBrush(Qt::NoBrush);
    for (int y = 0; y < size.height(); ++y) {
        // One value is drawn per row and split at 0.5 into light and dark grain. A shade of 0.75
        // gives white at alpha 3 and 0.25 gives black at alpha 6; the limits are 6 for white and
        // 12 for black, so the grain stays faint.
        const double shade = noise.next();
        const QColor grain = shade > 0.5 ? QColor(255, 255, 255, int((shade - 0.5) * 14))
                                         : QColor(0, 0, 0, int((0.5 - shade) * 24));
        p.setPen(QPen(grain, 1));
        // The half pixel puts a 1 px pen exactly on one row. At a whole y, antialiasing would
        // spread the line over two rows and blur the grain.
        p.drawLine(QPointF(0, y + 0.5), QPointF(size.width(), y + 0.5));
    }

    p.setPen(QPen(QColor(255, 255, 255, 46), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(size.width(), 0.5));
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, size.height()));
    // The dark bottom and right edges come after the lit top and left ones, so they win in the two
    // corners where a lit and a dark edge meet.
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.drawLine(QPointF(0, size.height() - 0.5), QPointF(size.width(), size.height() - 0.5));
    p.drawLine(QPointF(size.width() - 0.5, 0), QPointF(size.width() - 0.5, size.height()));
}

// A rounded recess cut into the body: dark floor, shadowed upper lip, lit lower lip.
void paintRecess(QPainter &p, const QRectF &rect, double radius, const QBrush &floor)
{
    // The lip is a slightly larger rounded rectangle that the floor then covers, leaving a ring 1
    // px wide. It therefore reaches one pixel beyond `rect`, which callers must allow for. The
    // radius grows by the same pixel to keep the ring even round the corners.
    const QRectF lip = rect.adjusted(-1, -1, 1, 1);
    QLinearGradient lipShade(0, lip.top(), 0, lip.bottom());
    lipShade.setColorAt(0, QColor(0, 0, 0, 140));
    lipShade.setColorAt(1, QColor(255, 255, 255, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(lipShade);
    p.drawRoundedRect(lip, radius + 1, radius + 1);

    p.setBrush(floor);
    p.drawRoundedRect(rect, radius, radius);

    // Inner shadow along the top, where light does not reach.
    QLinearGradient inner(0, rect.top(), 0, rect.top() + 5);
    inner.setColorAt(0, QColor(0, 0, 0, 120));
    inner.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(inner);
    p.drawRoundedRect(rect, radius, radius);
}

// ---------------------------------------------------------------------------------------------
// Panels.

QImage paintDisplayPanel()
{
    QImage image = canvas(kDisplaySize, kBodyBottom);
    QPainter p(&image);
    beginPainting(p);
    paintBody(p, kDisplaySize, 11);

    // The screen frames both labels with a margin of six pixels.
    const QRectF screen = kLabel1.united(kLabel2).adjusted(-6, -6, 6, 6);
    QLinearGradient floor(0, screen.top(), 0, screen.bottom());
    floor.setColorAt(0, kScreenTop);
    floor.setColorAt(1, kScreenBottom);
    paintRecess(p, screen, 5, floor);

    // A faint glass sheen over the upper half and fine scan lines, as on a backlit display.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(screen, 5, 5);
    p.setClipPath(clip);
    p.setPen(QPen(withAlpha(kAccent, 9), 1));
    // Starting at top + 1.5, here 11.5, and stepping by 2 lands every line on a pixel centre, so
    // lit and unlit rows alternate sharply.
    for (double y = screen.top() + 1.5; y < screen.bottom(); y += 2)
        p.drawLine(QPointF(screen.left(), y), QPointF(screen.right(), y));
    QLinearGradient glow(0, screen.top(), 0, screen.bottom());
    glow.setColorAt(0, withAlpha(kAccent, 0));
    glow.setColorAt(1, withAlpha(kAccent, 22));
    p.fillRect(screen, glow);
    // The gradient would reach zero only at the middle of the screen, y 48.5, while the glass
    // shape ends higher up, between about y 31.6 at the right and 36.2 at the left with a curve
    // that dips between them. The sheen is still faintly visible there, which is what makes the
    // curved edge show.
    QLinearGradient sheen(0, screen.top(), 0, screen.center().y());
    sheen.setColorAt(0, QColor(255, 255, 255, 22));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath glass;
    glass.moveTo(screen.topLeft());
    glass.lineTo(screen.topRight());
    glass.lineTo(screen.right(), screen.top() + screen.height() * 0.28);
    glass.quadTo(screen.center().x(), screen.top() + screen.height() * 0.42, screen.left(),
                 screen.top() + screen.height() * 0.34);
    glass.closeSubpath();
    p.fillPath(glass, sheen);
    p.restore();

    // A thin accent rule separates the song text from the status line.
    const double ruleY = (kLabel1.bottom() + kLabel2.top()) / 2.0;
    QLinearGradient rule(screen.left(), 0, screen.right(), 0);
    rule.setColorAt(0, withAlpha(kAccent, 0));
    rule.setColorAt(0.5, withAlpha(kAccent, 70));
    rule.setColorAt(1, withAlpha(kAccent, 0));
    p.setPen(QPen(QBrush(rule), 1));
    p.drawLine(QPointF(screen.left() + 8, ruleY), QPointF(screen.right() - 8, ruleY));

    return image;
}

QImage paintTransportPanel()
{
    QImage image = canvas(kTransportSize, kBodyBottom);
    QPainter p(&image);
    beginPainting(p);
    paintBody(p, kTransportSize, 23);

    // One well holds the five buttons; its floor is the colour the buttons' corners are cut from.
    QRectF buttons;
    for (const QRectF &button : kButtons)
        buttons = buttons.isNull() ? button : buttons.united(button);
    // The 5 px margin equals the depth of the inner shadow in paintRecess, so the shadow ends at y
    // 16, where the buttons begin, and plain kWell lies round their corners. With the lip the well
    // reaches x 175, one pixel short of the volume slider at 176.
    paintRecess(p, buttons.adjusted(-5, -5, 5, 5), 7, kWell);

    // Engraved captions for the two sliders: BALANCE above the upper one, VOLUME below the lower.
    const double height = 5;
    // Half the caption's width is taken off the slider's centre, 208.5, so the text starts at
    // about x 193.1. It occupies y 7 to 12, which leaves room for the centre mark between 13.5 and
    // 15.5 above the slider.
    engrave(p, {kBalance.center().x() - captionWidth("BALANCE", height) / 2, kBalance.top() - 9},
            "BALANCE", height);
    engrave(p, {kVolume.center().x() - captionWidth("VOLUME", height) / 2, kVolume.bottom() + 4},
            "VOLUME", height);

    // The balance centre mark, so the middle position is easy to find.
    p.setPen(QPen(withAlpha(kAccent, 150), 1));
    p.drawLine(QPointF(kBalance.center().x(), kBalance.top() - 2.5),
               QPointF(kBalance.center().x(), kBalance.top() - 0.5));
    return image;
}

QImage paintPlaylistPanel()
{
    QImage image = canvas(kPlaylistSize, kBodyBottom);
    QPainter p(&image);
    beginPainting(p);
    paintBody(p, kPlaylistSize, 37);

    const QRectF frame = kPlaylist.adjusted(-3, -3, 3, 3);
    paintRecess(p, frame, 4, kListBack);

    // Header: an engraved caption and a short accent bar on the left, three indicator dots right.
    const double height = 5;
    // Centres the header in the strip above the frame. The frame starts at y 13 and its lip takes
    // one more pixel, so the caption starts at (13 - 1 - 5) / 2 = 3.5.
    const double captionTop = (frame.top() - 1 - height) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(frame.left(), captionTop, 2, height), 1, 1);
    engrave(p, {frame.left() + 5, captionTop}, "PLAYLIST", height);
    for (int i = 0; i < 3; ++i) {
        // Counts from the right: the centres lie at x 242, 237 and 232, and the first, rightmost
        // one is lit.
        const QPointF dot(frame.right() - 2 - i * 5.0, captionTop + height / 2.0);
        p.setBrush(i == 0 ? withAlpha(kAccent, 200) : QColor(0x3a, 0x41, 0x4c));
        p.drawEllipse(dot, 1.3, 1.3);
    }
    return image;
}

QImage paintTitleBar()
{
    QImage image = canvas(kTitleBarSize, kBodyBottom);
    QPainter p(&image);
    beginPainting(p);
    paintBody(p, kTitleBarSize, 51);
    const double height = 6;
    // paintBody leaves its dark edge pen set, which would put an outline round the dot.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(8, kTitleBarSize.height() / 2.0), 2.2, 2.2);
    // At height 6 one grid unit is exactly one pixel. The letters fill y 5 to 11 in the 16 px bar
    // and end at about x 45.5.
    engrave(p, {14, (kTitleBarSize.height() - height) / 2.0}, "QUENLO", height, kGlyph);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Buttons.

enum class Look { Rest, Down, Active };
enum class Glyph { None, Play, Pause, Stop, Next, Prev };

// The coordinates are pixels on the 25 x 25 button, whose centre is 12.5. The parts of a glyph may
// touch but must not overlap, because a QPainterPath fills by the odd-even rule by default and an
// overlap would become a hole.
QPainterPath glyphPath(Glyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case Glyph::None:
        break;
    case Glyph::Play: {
        QPolygonF triangle{{9.5, 7.0}, {9.5, 18.0}, {18.5, 12.5}};
        path.addPolygon(triangle);
        path.closeSubpath();
        break;
    }
    case Glyph::Pause:
        path.addRoundedRect(QRectF(8.0, 7.5, 3.4, 10.0), 0.9, 0.9);
        path.addRoundedRect(QRectF(13.6, 7.5, 3.4, 10.0), 0.9, 0.9);
        break;
    case Glyph::Stop:
        path.addRoundedRect(QRectF(8.0, 8.0, 9.0, 9.0), 1.6, 1.6);
        break;
    case Glyph::Next:
    case Glyph::Prev: {
        // The tip of the first triangle touches the back of the second at x 11.5, and the second's
        // tip touches the bar at 17, so the shape reads as one piece.
        QPolygonF first{{6.0, 8.0}, {6.0, 17.0}, {11.5, 12.5}};
        QPolygonF second{{11.5, 8.0}, {11.5, 17.0}, {17.0, 12.5}};
        path.addPolygon(first);
        path.closeSubpath();
        path.addPolygon(second);
        path.closeSubpath();
        path.addRoundedRect(QRectF(17.0, 8.0, 2.2, 9.0), 0.7, 0.7);
        if (glyph == Glyph::Prev)
            path = QTransform(-1, 0, 0, 1, kButtonSize.width(), 0).map(path);
        break;
    }
    }
    // Glyph::None leaves the path empty, which paintButton tests before it draws any shadow, glow
    // or ink.
    return path;
}

QImage paintButton(Glyph glyph, Look look)
{
    QImage image = canvas(kButtonSize, kWell);
    QPainter p(&image);
    beginPainting(p);
    // A pen 1 px wide straddles the outline. Insetting the face by half a pixel puts that outline
    // on the outermost pixel row and column instead of half outside the image.
    const QRectF face(0.5, 0.5, kButtonSize.width() - 1.0, kButtonSize.height() - 1.0);
    const double radius = 5;

    // Face.
    QLinearGradient fill(0, face.top(), 0, face.bottom());
    switch (look) {
    case Look::Rest:
        fill.setColorAt(0, QColor(0x44, 0x4b, 0x58));
        fill.setColorAt(1, QColor(0x23, 0x27, 0x2f));
        break;
    case Look::Down:
        fill.setColorAt(0, QColor(0x17, 0x1a, 0x20));
        fill.setColorAt(1, QColor(0x2a, 0x2f, 0x38));
        break;
    case Look::Active:
        fill.setColorAt(0, QColor(0x2f, 0x45, 0x52));
        fill.setColorAt(1, QColor(0x17, 0x24, 0x2c));
        break;
    }
    p.setPen(QPen(QColor(0x05, 0x06, 0x08), 1));
    p.setBrush(fill);
    p.drawRoundedRect(face, radius, radius);

    // Bevel: a lit inner rim on a raised face, an inner shadow on a pressed one.
    const QRectF rim = face.adjusted(1, 1, -1, -1);
    QLinearGradient bevel(0, rim.top(), 0, rim.bottom());
    if (look == Look::Down) {
        bevel.setColorAt(0, QColor(0, 0, 0, 150));
        bevel.setColorAt(0.35, QColor(0, 0, 0, 0));
        bevel.setColorAt(1, QColor(255, 255, 255, 20));
    } else {
        bevel.setColorAt(0, QColor(255, 255, 255, look == Look::Active ? 70 : 60));
        bevel.setColorAt(0.5, QColor(255, 255, 255, 0));
        bevel.setColorAt(1, QColor(0, 0, 0, 90));
    }
    p.setPen(QPen(QBrush(bevel), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rim, radius - 1, radius - 1);
    // This accent stroke lies on the same outline as the dark one, so it must come after the face.
    // Being translucent, it tints the dark edge and does not replace it.
    if (look == Look::Active) {
        p.setPen(QPen(withAlpha(kAccent, 120), 1));
        p.drawRoundedRect(face, radius, radius);
    }

    // Glyph: it sinks by a pixel when pressed and glows in the accent colour when active.
    const QPainterPath path =
        glyphPath(glyph).translated(look == Look::Down ? QPointF(0.6, 0.8) : QPointF(0, 0));
    if (!path.isEmpty()) {
        p.setPen(Qt::NoPen);
        if (look == Look::Active) {
            // The strokes are 3.6, 2.4 and 1.2 px wide and half of each lies outside the glyph, so
            // the glow reaches 1.8 px out. Their faint alphas add up near the glyph, to roughly 45
            // of 255 where all three overlap, which makes it fade outwards. The union with the
            // path fills the inside evenly before the ink covers it.
            for (int spread = 3; spread >= 1; --spread) {
                QPainterPathStroker stroker;
                stroker.setWidth(spread * 1.2);
                stroker.setJoinStyle(Qt::RoundJoin);
                p.setBrush(withAlpha(kAccent, 16));
                p.drawPath(stroker.createStroke(path).united(path));
            }
        } else {
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawPath(path.translated(0, 1));
        }
        // The gradient is fixed to the button, from the top to the bottom of the play triangle,
        // and does not move with the glyph. Shorter shapes such as the stop square therefore show
        // only the middle part of it.
        QLinearGradient ink(0, 7, 0, 18);
        switch (look) {
        case Look::Rest:
            ink.setColorAt(0, QColor(0xf4, 0xf7, 0xfa));
            ink.setColorAt(1, QColor(0xb9, 0xc1, 0xcc));
            break;
        case Look::Down:
            ink.setColorAt(0, QColor(0x9a, 0xa3, 0xaf));
            ink.setColorAt(1, QColor(0x7b, 0x84, 0x90));
            break;
        case Look::Active:
            ink.setColorAt(0, kAccent.lighter(135));
            ink.setColorAt(1, kAccent);
            break;
        }
        p.setBrush(ink);
        p.drawPath(path);
    }

    // An active button also lights a small bar along its bottom edge.
    if (look == Look::Active) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(kAccent, 60));
        // The wide translucent bar is a halo for the bright one drawn over it. Both are centred on
        // x 12.5 and y 21.6, so a change to one needs the same shift in the other.
        p.drawRoundedRect(QRectF(8.0, 20.4, 9.0, 2.4), 1.2, 1.2);
        p.setBrush(kAccent.lighter(115));
        p.drawRoundedRect(QRectF(9.0, 21.0, 7.0, 1.2), 0.6, 0.6);
    }
    return image;
}

QImage paintKnob()
{
    // The corners outside the disc keep this colour in the file. They vanish on the seek bar
    // because paintSeekBar fills its background with the same one.
    QImage image = canvas(kKnobSize, kWindowBack);
    QPainter p(&image);
    beginPainting(p);
    const QPointF centre(kKnobSize.width() / 2.0, kKnobSize.height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    // Shadow and disc just fit the 15 px picture: the shadow's lower edge falls at 7.5 + 0.7 + 6.8
    // = 15. A larger radius or offset would be cut off flat at the bottom.
    p.drawEllipse(centre + QPointF(0, 0.7), 6.8, 6.8);
    QLinearGradient metal(0, 1, 0, kKnobSize.height() - 1);
    metal.setColorAt(0, QColor(0xee, 0xf1, 0xf5));
    metal.setColorAt(1, QColor(0x8c, 0x95, 0xa2));
    p.setPen(QPen(QColor(0x10, 0x12, 0x16), 1));
    p.setBrush(metal);
    p.drawEllipse(centre, 6.3, 6.3);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(kAccent, 90));
    p.drawEllipse(centre, 3.4, 3.4);
    p.setBrush(kAccent);
    p.drawEllipse(centre, 2.2, 2.2);
    return image;
}

// ---------------------------------------------------------------------------------------------
// The skin's files.

struct Bitmap
{
    const char *fileName;
    // Holds a function and not an image, so nothing is drawn until a caller asks for it, and every
    // call draws afresh.
    std::function<QImage()> paint;
};

// The one list that writing, checking and the preview share, so a bitmap added here takes part in
// all three. Its order also sets the order of the pictures in the preview.
std::vector<Bitmap> bitmaps()
{
    // Captures by value, since the returned closure is called long after this lambda's own
    // parameters are gone.
    auto button = [](Glyph g, Look l) { return [g, l] { return paintButton(g, l); }; };
    return {
        {"bkgrnd1.bmp", paintDisplayPanel},
        {"bkgrnd2.bmp", paintTransportPanel},
        {"bkgrnd3.bmp", paintPlaylistPanel},
        {"Button.bmp", button(Glyph::None, Look::Rest)},
        {"ButtonDown.bmp", button(Glyph::None, Look::Down)},
        {"NextTrack.bmp", button(Glyph::Next, Look::Rest)},
        {"NextTrackDown.bmp", button(Glyph::Next, Look::Down)},
        {"Pause.bmp", button(Glyph::Pause, Look::Rest)},
        {"PauseActive.bmp", button(Glyph::Pause, Look::Active)},
        {"PauseDown.bmp", button(Glyph::Pause, Look::Down)},
        {"Play.bmp", button(Glyph::Play, Look::Rest)},
        {"PlayActive.bmp", button(Glyph::Play, Look::Active)},
        {"PlayDown.bmp", button(Glyph::Play, Look::Down)},
        {"PrevTrack.bmp", button(Glyph::Prev, Look::Rest)},
        {"PrevTrackDown.bmp", button(Glyph::Prev, Look::Down)},
        {"Stop.bmp", button(Glyph::Stop, Look::Rest)},
        {"StopActive.bmp", button(Glyph::Stop, Look::Active)},
        {"StopDown.bmp", button(Glyph::Stop, Look::Down)},
        {"TitleBar.bmp", paintTitleBar},
        // The knob goes by two names: the store loads one, the seek bar the other.
        {"SmallButton.bmp", paintKnob},
        {"smallbutton.bmp", paintKnob},
    };
}

// Returns the process exit code. It stops at the first failure, and files written before that stay
// in the folder. Where file names ignore case, the two knob names are one file, which is simply
// written twice with the same picture.
int writeAll(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    for (const Bitmap &bitmap : bitmaps()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(bitmap.fileName));
        if (!bitmap.paint().save(path, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

// Compares with a little tolerance: raster blending may round differently on other processors.
int checkAll(const QString &folder)
{
    // Unlike writeAll, this goes on after a fault, so one run names every bitmap that differs.
    // Files in the folder that are not in the list are not looked at.
    int faults = 0;
    for (const Bitmap &bitmap : bitmaps()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(bitmap.fileName));
        const QImage drawn = bitmap.paint().convertToFormat(QImage::Format_RGB32);
        const QImage stored = QImage(path).convertToFormat(QImage::Format_RGB32);
        // A file that is missing or cannot be decoded loads as a null image of size 0 x 0, so this
        // test catches it too. It must come before the pixel loop, which reads both images at the
        // same coordinates.
        if (stored.size() != drawn.size()) {
            std::fprintf(stderr, "%s: missing or of the wrong size\n", qPrintable(path));
            ++faults;
            continue;
        }
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = stored.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        // `worst` is the largest difference in any single colour channel, so one pixel is enough
        // to fail a file. 0x38 against 0x3b is 3 levels and passes; against 0x3c it is 4 and
        // fails.
        if (worst > 3) {
            std::fprintf(stderr, "%s: differs from the drawing by up to %d levels\n",
                         qPrintable(path), worst);
            ++faults;
        }
    }
    return faults == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Preview: the window as the player lays it out, with sample text, beside every button picture.

void paintSeekBar(QPainter &p, const QRectF &bar, double percent, const QImage &knob)
{
    p.fillRect(bar, kWindowBack);
    const double y = bar.center().y();
    p.setPen(QPen(QColor(0x2c, 0x31, 0x3b), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(bar.left() + 8, y), QPointF(bar.right() - 8, y));
    // `percent` is a fraction from 0 to 1 and is not clamped here. With the preview's bar, 249 px
    // wide, 0.21 gives 8 + 233 x 0.21 = 56.9. The margin of 8 px at each end keeps the 15 px knob
    // within the bar at both limits.
    const double knobX = bar.left() + 8 + (bar.width() - 16) * percent;
    p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(bar.left() + 8, y), QPointF(knobX, y));
    p.drawImage(QPointF(knobX - knob.width() / 2.0, y - knob.height() / 2.0), knob);
}

QImage paintWindowPreview()
{
    QImage window(kWindow.toSize(), QImage::Format_RGB32);
    window.fill(kWindowBack);
    QPainter p(&window);
    beginPainting(p);
    p.drawImage(QPointF(0, 0), paintDisplayPanel());

    QFont song(QStringLiteral("DejaVu Sans"));
    // Sizes are set in pixels, not points, so the text keeps its proportion to the layout whatever
    // resolution the platform reports.
    song.setPixelSize(11);
    song.setBold(true);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(9);
    p.setPen(QColor(0xe6, 0xf4, 0xfa));
    p.setFont(song);
    p.drawText(kLabel1, Qt::AlignCenter, QStringLiteral("Blue in Green - Miles Davis"));
    p.setPen(kAccent.lighter(120));
    p.setFont(small);
    p.drawText(kLabel2, Qt::AlignCenter, QStringLiteral("Playing 1:12/5:37"));

    QImage strip = paintTransportPanel();
    {
        // The buttons and sliders are given relative to the transport panel, so they are drawn
        // into its image first. The inner scope ends this painter before the finished strip is
        // copied into the window.
        QPainter s(&strip);
        const Glyph glyphs[] = {Glyph::Prev, Glyph::Play, Glyph::Pause, Glyph::Stop, Glyph::Next};
        const Look looks[] = {Look::Rest, Look::Active, Look::Rest, Look::Rest, Look::Down};
        for (int i = 0; i < 5; ++i)
            s.drawImage(kButtons[i].topLeft(), paintButton(glyphs[i], looks[i]));
        s.setRenderHint(QPainter::Antialiasing);
        for (const auto &[slider, at] : {std::pair{kBalance, 0.5}, std::pair{kVolume, 0.8}}) {
            const double y = slider.center().y();
            s.setPen(QPen(QColor(0x08, 0x09, 0x0c), 3, Qt::SolidLine, Qt::RoundCap));
            s.drawLine(QPointF(slider.left() + 3, y), QPointF(slider.right() - 3, y));
            s.setPen(Qt::NoPen);
            s.setBrush(QColor(0xc8, 0xcf, 0xd8));
            // The thumb is 4 px wide and centred on its value, with 3 px kept free at both ends of
            // the track. For the volume, 176 + 3 + 59 x 0.8 - 2 puts its left edge at 224.2.
            s.drawRoundedRect(QRectF(slider.left() + 3 + (slider.width() - 6) * at - 2,
                                     slider.top(), 4, slider.height()), 1.5, 1.5);
        }
    }
    // The order matters because the pieces overlap: the transport strip, from y 96, covers the
    // last four rows of the display panel, and the seek bar then covers the edges of both the
    // strip and the playlist.
    p.drawImage(kPicture4At, paintPlaylistPanel());
    p.drawImage(kPicture3At, strip);
    paintSeekBar(p, kSeekBar, 0.21, paintKnob());

    const QRectF list = kPlaylist.translated(kPicture4At);
    const char *rows[][3] = {{"1", "So What", "Miles Davis"},
                             {"2", "Freddie Freeloader", "Miles Davis"},
                             {"3", "Blue in Green", "Miles Davis"},
                             {"4", "All Blues", "Miles Davis"},
                             {"5", "Take Five", "Dave Brubeck"},
                             {"6", "Naima", "John Coltrane"},
                             {"7", "Moanin'", "Art Blakey"}};
    p.setFont(small);
    p.setPen(QColor(0x7c, 0x86, 0x94));
    // The columns start at x 12, 34 and 158 in the window. Titles and their heading are shifted a
    // further 16 px when drawn.
    const double columns[] = {list.left() + 4, list.left() + 26, list.left() + 150};
    p.drawText(QPointF(columns[0], list.top() + 10), QStringLiteral("Number"));
    p.drawText(QPointF(columns[1] + 16, list.top() + 10), QStringLiteral("SongTitle"));
    p.drawText(QPointF(columns[2], list.top() + 10), QStringLiteral("Artist"));
    for (int i = 0; i < 7; ++i) {
        // This is a text baseline, not a top edge, which is why the highlight starts 10 px above
        // it. The third row has its baseline at 184 + 26 + 28 = 238 and its bar spans 228 to 242.
        const double y = list.top() + 26 + i * 14;
        // A fresh copy for each row, so the bold of the highlighted one does not carry over to the
        // next.
        QFont rowFont = small;
        rowFont.setBold(i == 2);
        p.setFont(rowFont);
        if (i == 2)
            p.fillRect(QRectF(list.left(), y - 10, list.width(), 14), withAlpha(kAccent, 40));
        p.setPen(i == 2 ? kAccent.lighter(130) : QColor(0xd0, 0xd6, 0xde));
        p.drawText(QPointF(columns[0] + 4, y), QString::fromLatin1(rows[i][0]));
        p.drawText(QPointF(columns[1] + 16, y), QString::fromLatin1(rows[i][1]));
        p.drawText(QPointF(columns[2], y), QString::fromLatin1(rows[i][2]));
    }

    // The bottom row, roughly as the window's own buttons and check boxes show it.
    QFont tiny(QStringLiteral("DejaVu Sans"));
    tiny.setPixelSize(8);
    p.setFont(tiny);
    // These rectangles are in window coordinates, unlike those of the panels. The row starts at y
    // 376, below the playlist panel, which ends at 368.
    const std::pair<QRectF, const char *> bottom[] = {
        {twips(120, 5640, 495, 255), "Open"},  {twips(720, 5640, 495, 255), "Save"},
        {twips(1320, 5640, 495, 255), "Clear"}, {twips(1920, 5640, 615, 255), "Refresh"}};
    for (const auto &[rect, text] : bottom) {
        p.setPen(QColor(0x05, 0x06, 0x08));
        p.setBrush(QColor(0x33, 0x39, 0x44));
        p.drawRoundedRect(rect, 2, 2);
        p.setPen(kGlyph);
        p.drawText(rect, Qt::AlignCenter, QString::fromLatin1(text));
    }
    const std::pair<QRectF, const char *> boxes[] = {{twips(2640, 5640, 1095, 255), "Repeat"},
                                                     {twips(2640, 5880, 1095, 255), "Shuffle"}};
    for (const auto &[rect, text] : boxes) {
        p.setPen(QColor(0x7c, 0x86, 0x94));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect.left() + 1, rect.top() + 4, 9, 9));
        p.setPen(kGlyph);
        p.drawText(rect.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(text));
    }
    return window;
}

QImage paintPreview()
{
    const int scale = 2;
    const QImage window = paintWindowPreview();
    const std::vector<Bitmap> all = bitmaps();
    // The window takes 500 px at double size, so the sheet starts at x 524. Each cell is 75 px
    // plus a 12 px gap, and five of them with a margin make the preview 971 px wide.
    const int sheetLeft = window.width() * scale + 24;
    QImage preview(sheetLeft + 5 * (kButtonSize.width() * 3 + 12) + 12, window.height() * scale,
                   QImage::Format_RGB32);
    preview.fill(QColor(0x3a, 0x3f, 0x48));
    // The render hints are left at their defaults on purpose of the scaling below: without smooth
    // transformation, enlarged pixels stay hard-edged blocks that can be examined one by one.
    QPainter p(&preview);
    p.drawImage(QRect(QPoint(0, 0), window.size() * scale), window);

    // Every button picture at three times its size, five to a row.
    int slot = 0;
    for (const Bitmap &bitmap : all) {
        const QImage picture = bitmap.paint();
        // Selects by size, which leaves out the panels and the title bar. `slot` counts only the
        // pictures drawn, so the skipped ones leave no holes in the grid.
        if (picture.size() != kButtonSize && picture.size() != kKnobSize)
            continue;
        const QPoint at(sheetLeft + (slot % 5) * (kButtonSize.width() * 3 + 12),
                        12 + (slot / 5) * (kButtonSize.height() * 3 + 12));
        p.drawImage(QRect(at, picture.size() * 3), picture);
        ++slot;
    }
    const QImage title = paintTitleBar();
    // The fifth row, at y 360, is free because the 15 buttons and 2 knob entries fill four rows.
    // More than 20 such pictures would run into the title bar.
    p.drawImage(QRect(QPoint(sheetLeft, 12 + 4 * (kButtonSize.height() * 3 + 12)), title.size()),
                title);
    return preview;
}

} // namespace

int main(int argc, char **argv)
{
    // The arguments are copied before any application object exists, because QGuiApplication
    // removes the options it recognises from argv.
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    // A lone argument that starts with "--" is not taken for a folder, so "--check" without its
    // folder prints the usage and creates nothing.
    if (args.size() == 1 && !args[0].startsWith(QLatin1String("--")))
        return writeAll(args[0]);
    if (args.size() == 2 && args[0] == QLatin1String("--check"))
        return checkAll(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("--preview")) {
        // Sample text needs fonts, and fonts need a GUI application; no screen is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform plugin is chosen in this constructor, so the variable has to be set before
        // it; a value the user has set is kept. The other two modes need no such object, as their
        // captions are strokes and not font text.
        QGuiApplication app(argc, argv);
        return paintPreview().save(args[1], "PNG") ? 0 : 1;
    }
    std::fprintf(stderr, "usage: quenlo-skin-painter <folder> | --check <folder> | --preview <file.png>\n");
    // 2 marks a wrong command line, which a calling script can tell from the 1 that stands for a
    // failed write or check.
    return 2;
}
