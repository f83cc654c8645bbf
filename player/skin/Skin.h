#pragma once
// The skinned look of the main window: loading the skin bitmaps into the picture store, giving the
// panels and buttons their resting pictures and the buttons' pressed pictures (the play-state
// pictures come from the transport's table). A failure comes back as the message for the user;
// nothing thrown leaves these calls.
#include "player/common/Outcome.h"
#include "player/skin/ImageList.h"
#include "player/skin/SkinHost.h"

#include <QString>
#include <array>

// One picture of the skin: its place in the store, its key and its file in the skin folder.
struct SkinPicture
{
    int index;
    const char *key;
    const char *fileName;
};

// The twenty pictures in store order.
const std::array<SkinPicture, 20> &skinPictures();

// The knob picture of the seek bar, loaded by the seek bar itself.
inline constexpr const char *kKnobFileName = "smallbutton.bmp";

// Store indices by name, as the table above numbers them.
namespace SkinIndex {
inline constexpr int BKGRND1 = 1, BKGRND2 = 2, BUTTON = 3, BUTTONDOWN = 4, NEXTTRACK = 5,
                     NEXTTRACKDOWN = 6, PAUSE = 7, PAUSEACTIVE = 8, PAUSEDOWN = 9, PLAY = 10,
                     PLAYACTIVE = 11, PLAYDOWN = 12, PREVTRACK = 13, PREVTRACKDOWN = 14,
                     SMALLBUTTON = 15, STOP = 16, STOPACTIVE = 17, STOPDOWN = 18, TITLEBAR = 19,
                     BKGRND3 = 20;
}

class Skin
{
public:
    explicit Skin(SkinHost &host) : host_(host) {}

    // Empties the store and reloads it from imagePath (the skin folder, ending in "/") followed by
    // each file name, then gives the seek bar its knob. Stops at the first failure, returns it as
    // "<description> in LoadImages" and keeps what loaded before it.
    common::Outcome<> LoadImages(const QString &imagePath);

    // Puts the resting pictures on the five buttons and the three panels. Stops at the first
    // picture missing from the store, returns "<description> in SetPictures" and keeps what it set.
    common::Outcome<> SetPictures();

    // Press feedback, any mouse button. Next and Previous show their pressed picture while the
    // button is down; Play, Pause and Stop keep theirs until the next state change. A picture
    // missing from the store (a broken skin) leaves the control as it is.
    void MouseDown(SkinControl control);
    void MouseUp(SkinControl control);

    const ImageList &ImageList1() const { return ImageList1_; }

private:
    // Shows picture `index` on `control` when the store has it.
    void showIfLoaded(SkinControl control, int index);

    SkinHost &host_;
    ImageList ImageList1_;
};
