#pragma once
// What the skin needs of the player: the few controls it paints and the seek bar's knob. The
// controller implements this through its view; the skin never sees the window itself.
#include "player/common/Outcome.h"

#include <QColor>
#include <QString>

class QPixmap;

// The controls the skin touches, named as the window names them.
enum class SkinControl {
    imgPrev,
    imgPlay,
    imgPause,
    imgStop,
    imgNext,
    Picture2,        // display panel
    Picture3,        // transport strip
    Picture4,        // playlist panel
    cmdShowPlaylist, // "Show Playlist" label: only its text colour changes, never a picture
};

// The objectName the window gives the control ("imgPlay", "Picture2", ...).
QString skinControlName(SkinControl control);

class SkinHost
{
public:
    virtual ~SkinHost() = default;

    // Shows the picture on a button or panel, unscaled; a panel takes the picture's size.
    // Never called with cmdShowPlaylist.
    virtual void setPicture(SkinControl control, const QPixmap &picture) = 0;

    // KelSlider1's ButtonBitmap = path. A failure, saying why, when the file does not load; the
    // knob then keeps its previous picture.
    virtual common::Outcome<> setKnobBitmap(const QString &path) = 0;

    // Text colours for the "Show Playlist" label's press feedback: the playlist's (lstPlayList1)
    // and the song label's (Label1), and the label's own.
    virtual QColor playlistTextColor() const = 0;
    virtual QColor songLabelTextColor() const = 0;
    virtual void setShowPlaylistTextColor(const QColor &color) = 0;
};
