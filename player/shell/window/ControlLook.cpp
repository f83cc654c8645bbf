/*
 * Puts pictures and colours onto the widgets of an already built MainControls. Pictures go through
 * the widgets' setPicture; colours go through setRole into their palettes. Since setRole changes
 * one role at a time, text and background colours can be set in any order without disturbing each
 * other.
 */
#include "player/shell/window/ControlLook.h"

#include "player/playlist/widgets/PlaylistView.h"
#include "player/shell/window/PanelLabel.h"
#include "player/skin/widgets/SkinButton.h"

#include <QCheckBox>
#include <QLabel>

namespace {

void setRole(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // Start from the widget's present palette: a fresh one would drop the roles set by earlier
    // calls.
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

void SetPicture(MainControls &c, SkinControl control, const QPixmap &picture)
{
    switch (control) {
    case SkinControl::imgPrev: c.imgPrev->setPicture(picture); break;
    case SkinControl::imgPlay: c.imgPlay->setPicture(picture); break;
    case SkinControl::imgPause: c.imgPause->setPicture(picture); break;
    case SkinControl::imgStop: c.imgStop->setPicture(picture); break;
    case SkinControl::imgNext: c.imgNext->setPicture(picture); break;
    case SkinControl::Picture2: c.Picture2->setPicture(picture); break;
    case SkinControl::Picture3: c.Picture3->setPicture(picture); break;
    case SkinControl::Picture4: c.Picture4->setPicture(picture); break;
    // This part shows text, not a picture, so a picture for it is dropped.
    case SkinControl::cmdShowPlaylist: break;
    }
}

void SetStatePicture(MainControls &c, StateButton button, const QPixmap &picture)
{
    // These are the same three buttons that SetPicture reaches, set by the same call, so the later
    // of the two replaces the earlier picture.
    switch (button) {
    case StateButton::Play: c.imgPlay->setPicture(picture); return;
    case StateButton::Pause: c.imgPause->setPicture(picture); return;
    case StateButton::Stop: c.imgStop->setPicture(picture); return;
    }
}

void SetForeColor(MainControls &c, TextControl control, const QColor &color)
{
    if (control != TextControl::lstPlayList1) {
        setRole(c.textWidget(control), QPalette::WindowText, color);
        return;
    }
    // The column headers belong to the list and take its colours.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        setRole(c.lstPlayList1, role, color);
}

void SetBackColor(MainControls &c, QWidget &window, BackControl control, const QColor &color)
{
    switch (control) {
    case BackControl::lstPlayList1:
        // Base lies behind the rows and also colours the scroll bar's groove, whose style sheet
        // asks for palette(base).
        for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            setRole(c.lstPlayList1, role, color);
        return;
    case BackControl::frmMain: setRole(&window, QPalette::Window, color); return;
    // Window works for the check boxes because MainControls makes it their background role in
    // place of the button colour.
    case BackControl::cbRepeat: setRole(c.cbRepeat, QPalette::Window, color); return;
    case BackControl::cbShuffle: setRole(c.cbShuffle, QPalette::Window, color); return;
    }
}

void SetShowPlaylistTextColor(MainControls &c, const QColor &color)
{
    setRole(c.cmdShowPlaylist, QPalette::WindowText, color);
}
