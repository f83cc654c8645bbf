#pragma once
// The skin's pictures and colours as they land on the main window's controls. They stand alone
// because they only map the player's names for its parts onto the widgets that show them; the
// window forwards to them and keeps no look of its own.
#include "player/shell/window/MainControls.h"

#include <QColor>
#include <QPixmap>

class QWidget;

void SetPicture(MainControls &controls, SkinControl control, const QPixmap &picture);
void SetStatePicture(MainControls &controls, StateButton button, const QPixmap &picture);
void SetForeColor(MainControls &controls, TextControl control, const QColor &color);
// `window` is the window itself, whose background is one of the parts.
void SetBackColor(MainControls &controls, QWidget &window, BackControl control, const QColor &color);
void SetShowPlaylistTextColor(MainControls &controls, const QColor &color);
