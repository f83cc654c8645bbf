#pragma once
// The look of everything the player opens besides its skinned panels: the pop-up menus, the options
// dialog, the tag editor, the choosers and the message boxes wear one dark face that matches the
// skin, whatever the desktop's theme, in a font size that the fixed twip layouts were drawn for.
#include <QPalette>
#include <QProxyStyle>

// The dark palette in every colour group.
QPalette PlayerPalette();

// Fusion, with the check marks, menu rims and header margins drawn to suit the dark palette and
// the narrow playlist columns, and dialog buttons without icons.
class PlayerStyle : public QProxyStyle
{
    Q_OBJECT
public:
    PlayerStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

// Gives the application the style, the palette and the font; before any window is made.
void ApplyPlayerLook();

// The point size of the player's text where no font size is chosen: the size the layouts are
// drawn for.
inline constexpr double kPlayerFontPoints = 8.0;
