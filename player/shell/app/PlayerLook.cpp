/*
 * Gives the application one dark appearance by combining a palette, a proxy over Qt's Fusion style
 * and a small font. The same colour constants feed both the palette and the custom drawing, though
 * the drawing mostly reads its colours from the palette in the style option, so a widget with its
 * own palette is followed. The style overrides a few hints, metrics and primitives, and everything
 * else goes on to Fusion. ApplyPlayerLook installs all three parts on the application.
 */
#include "player/shell/app/PlayerLook.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The skin's own colours (the painter of the default skin uses the same).
const QColor kWindow(0x1c, 0x20, 0x27);
const QColor kBase(0x12, 0x15, 0x1a);
const QColor kAlternateBase(0x18, 0x1c, 0x22);
const QColor kButton(0x2b, 0x31, 0x3a);
const QColor kText(0xdc, 0xe2, 0xea);
const QColor kDimText(0x8a, 0x94, 0xa2);
const QColor kHighlight(0x1f, 0x6f, 0x8b);
// Used for links and for the rim of a check box under the mouse.
const QColor kAccent(0x38, 0xc8, 0xf0);

// Blends linearly per channel: share 0 gives a, 1 gives b. Alpha is not blended; the result is
// opaque.
QColor mix(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

} // namespace

QPalette PlayerPalette()
{
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Disabled text is dimmed here once for the WindowText, Text and ButtonText roles.
        const QColor text = disabled ? kDimText : kText;
        p.setColor(group, QPalette::Window, kWindow);
        p.setColor(group, QPalette::WindowText, text);
        // A disabled field takes the window's colour, so it no longer stands out as a place to
        // type.
        p.setColor(group, QPalette::Base, disabled ? kWindow : kBase);
        p.setColor(group, QPalette::AlternateBase, kAlternateBase);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, kButton);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        // Light and Midlight are also read by drawPrimitive, for the menu rim and the text box
        // edge; changing them here changes those lines too.
        p.setColor(group, QPalette::Light, QColor(0x44, 0x4b, 0x58));
        p.setColor(group, QPalette::Midlight, QColor(0x35, 0x3b, 0x45));
        p.setColor(group, QPalette::Mid, QColor(0x24, 0x29, 0x30));
        p.setColor(group, QPalette::Dark, QColor(0x0d, 0x0f, 0x13));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight, disabled ? kButton : kHighlight);
        p.setColor(group, QPalette::HighlightedText, disabled ? kDimText : Qt::white);
        p.setColor(group, QPalette::ToolTipBase, kButton);
        p.setColor(group, QPalette::ToolTipText, kText);
        p.setColor(group, QPalette::PlaceholderText, kDimText);
        p.setColor(group, QPalette::Link, kAccent);
        p.setColor(group, QPalette::LinkVisited, kAccent.darker(130));
    }
    return p;
}

// The proxy takes ownership of the Fusion style created here.
PlayerStyle::PlayerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int PlayerStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const
{
    // The icon theme's pictures on OK and Cancel look foreign on the dark face.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// The widget is not looked at, so the narrower margin applies to every header, not only the
// playlist's.
int PlayerStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // The playlist's "Number" column is 25 pixels wide: every pixel of margin counts.
    if (metric == PM_HeaderMargin)
        return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// Menu panels, text box edges and check boxes are painted completely here, without calling Fusion;
// each branch restores the painter it saved.
void PlayerStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (element == PE_PanelMenu) {
        // Fusion rims a menu a shade darker than the window: on a dark face, and over the dark skin,
        // that is no rim at all.
        painter->save();
        painter->fillRect(option->rect, option->palette.color(QPalette::Base).lighter(108));
        painter->setPen(option->palette.color(QPalette::Light));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than its rectangle's size, so a 100-pixel
        // panel is outlined at 99 to keep the right and bottom edges inside.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    if (element == PE_FrameLineEdit) {
        // Fusion's edge of a text box is a shade darker than the window, lost on a dark face.
        const bool focused = option->state & State_HasFocus;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(focused ? kHighlight.lighter(150) : option->palette.color(QPalette::Midlight));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset centres the pen on whole pixels; without it antialiasing would
        // smear the line over two.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
        return;
    }
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }

    // A box that shows against any background the user picks: the field's base colour inside, a rim
    // halfway between base and text, the mark in the text colour.
    const QPalette &palette = option->palette;
    const QColor base = palette.color(QPalette::Base);
    const QColor mark = palette.color(QPalette::Text);
    // A disabled box must not light up under the mouse, so both states are required.
    const bool hovered = (option->state & State_MouseOver) && (option->state & State_Enabled);
    // With the player's palette the red channel goes from 18 towards 220: 18 + 202 * 0.45 gives
    // about 109.
    const QColor rim = hovered ? kAccent : mix(base, mark, 0.45);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A 13-pixel indicator leaves a 10-pixel box from 1.5 to 11.5, and the mark's area below runs
    // from 4 to 9.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->setPen(QPen(rim, 1));
    painter->setBrush(base);
    painter->drawRoundedRect(box, 2, 2);

    const QRectF inside = box.adjusted(2.5, 2.5, -2.5, -2.5);
    if (option->state & State_On) {
        // In that 5-pixel area the tick runs from (4, 6.75) down to (6, 9) and up to (9, 4).
        QPainterPath tick;
        tick.moveTo(inside.left(), inside.top() + inside.height() * 0.55);
        tick.lineTo(inside.left() + inside.width() * 0.4, inside.bottom());
        tick.lineTo(inside.right(), inside.top());
        painter->setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else if (option->state & State_NoChange) {
        // A partly checked box gets a bar two pixels high across the middle; an unchecked one
        // stays empty.
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawRect(QRectF(inside.left(), inside.center().y() - 1, inside.width(), 2));
    }
    painter->restore();
}

void ApplyPlayerLook()
{
    QApplication::setStyle(new PlayerStyle);
    QApplication::setPalette(PlayerPalette());
    // Starting from the application's current font keeps its family and weight; only the size
    // changes.
    QFont font = QApplication::font();
    font.setPointSizeF(kPlayerFontPoints);
    QApplication::setFont(font);
}
