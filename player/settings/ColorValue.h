#pragma once
// Colour values as the settings keep them: 32 bits, red in the low byte, then green, then blue. A
// value with the top bit set names one of the system's own colours by its low byte (5 window,
// 8 window text, 15 button face, 16 button shadow, 18 button text, 20 3-D highlight, ...), shown as
// the matching role of the application's palette.
#include <QColor>
#include <QPalette>

// The colour to show for a value; system colours come from `palette` (by default the application's).
// A system colour number the table doesn't know shows as the palette's window colour.
QColor ColorFromValue(qint32 value);
QColor ColorFromValue(qint32 value, const QPalette &palette);

// The value of a plain colour (from a colour chooser): red | green << 8 | blue << 16.
qint32 ValueFromColor(const QColor &color);
