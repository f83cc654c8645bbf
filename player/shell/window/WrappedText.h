#pragma once
// How a fixed-size text box breaks a song's text into lines: at word boundaries where it can, inside
// a word only when that word is wider than a whole line (a long path), and, when the text needs more
// lines than fit, the last line that fits ends in an ellipsis.
#include <QFont>
#include <QString>
#include <QStringList>

// The lines as drawn, trailing spaces dropped; at most maxLines (at least one) lines, none wider
// than width.
QStringList WrapLines(const QString &text, const QFont &font, qreal width, int maxLines);
