#pragma once
// What the controller asks of the main window: the few things that live in its controls (a picture,
// a label's text, a check box, a slider, the list's selection, the seek bar, fonts and colours) and
// the dialogs and message boxes that need a window to stand over. Fonts and colours are only told:
// the controller keeps them and never asks which the window shows. The window implements it; the
// controller's tests hand it a recording fake. Nothing here is a widget type.
#include "player/playback/TransportHost.h"
#include "player/skin/FontsColours.h"
#include "player/skin/SkinHost.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class DialogFolders;
class PlaylistProgress;
class QPixmap;
class WindowGeometry;

// The two check boxes and the two small sliders, by their control names.
enum class PlayerCheck { cbRepeat, cbShuffle };
enum class PlayerSlider { Slider1, Slider2 };

// A small slider's values: the volume from -3000 (silent) to 0 (full), the balance from -3000 (left)
// to 3000 (right).
struct SliderRange
{
    int min;
    int max;
};
constexpr SliderRange sliderRange(PlayerSlider slider)
{
    return slider == PlayerSlider::Slider1 ? SliderRange{-3000, 0} : SliderRange{-3000, 3000};
}

class PlayerView
{
public:
    virtual ~PlayerView() = default;

    // ---- pictures ----
    virtual void setPicture(SkinControl control, const QPixmap &picture) = 0;
    virtual void setStatePicture(StateButton button, const QPixmap &picture) = 0;
    // The seek bar's knob; nothing without the slider library. A failure, saying why, when the
    // file does not load.
    virtual common::Outcome<> setKnobBitmap(const QString &path) = 0;

    // ---- texts, fonts and colours ----
    virtual void setSongLabel(const QString &text) = 0;   // Label1
    virtual void setStatusLabel(const QString &text) = 0; // Label2
    virtual void setCaption(const QString &text) = 0;     // the window's title
    // The list's text colour takes its column headers along; the others' is their window text.
    virtual void setForeColor(TextControl control, const QColor &color) = 0;
    virtual void setBackColor(BackControl control, const QColor &color) = 0;
    virtual void setShowPlaylistTextColor(const QColor &color) = 0;
    // Only the properties set on `font` go over the font the control inherits.
    virtual void setFont(TextControl control, const QFont &font) = 0;

    // ---- check boxes and sliders ----
    // Shows Repeat's or Shuffle's state as the play order keeps it: 0 off, 1 on, 2 greyed. A
    // click on a box goes to PlayerController::setCheck with the state it leaves.
    virtual void setCheckState(PlayerCheck box, int state) = 0;
    // The value the controller keeps, shown; the engine hears it from the controller.
    virtual void setSliderValue(PlayerSlider slider, int value) = 0;

    // ---- the seek bar (an empty bar without the slider library) ----
    virtual void setSeekMax(int32_t max) = 0;
    virtual void setSeekMin(int32_t min) = 0;
    virtual void setSeekValue(float value) = 0;
    virtual int32_t SeekPercent() const = 0;

    // ---- the list ----
    virtual int SelectedSong() const = 0;
    virtual void selectAndShowSong(int row) = 0;
    virtual void ShowPlaylistMenu(const QPoint &globalPos) = 0;

    // ---- dialogs over the window ----
    virtual void showMessageBox(const QString &text) = 0; // a warning titled "Quenlo"
    virtual QStringList OpenFileNames(const QString &filter, DialogFolders &folders) = 0;
    virtual QString SaveFileName(const QString &filter, DialogFolders &folders) = 0;
    virtual bool AskYesNo(const QString &title, const QString &text) = 0;
    virtual std::unique_ptr<PlaylistProgress> StartProgress(const QString &label) = 0;
    // A modal dialog or a pop-up menu of the player is up.
    virtual bool dialogOpen() const = 0;

    // ---- the window's shape ----
    // A panel's height in twips (Picture2, Picture3, Picture4).
    virtual float panelHeight(SkinControl panel) const = 0;
    // Moves the bottom row and the transport strip to the geometry's places and sizes the window.
    virtual void placeMovingParts(const WindowGeometry &geometry) = 0;
    // The playlist panel and its list made `growth` twips taller than the layout's.
    virtual void setPlaylistGrowth(float growth) = 0;
    // The panels, the list and the seek bar made `growth` twips wider than the layout's, the
    // controls at the right side moved along.
    virtual void setWidthGrowth(float growth) = 0;
    // The largest window, in twips, that the screen's available area holds from where the window
    // stands (the whole area before the window is shown, as it is then placed to fit); never less
    // than the window's own size, so a drag never cuts a window that already reaches past the edge.
    virtual QSizeF screenRoom() const = 0;
    // The window's top-left on the screen, in pixels (nothing where the window system keeps
    // windows' places to itself, as Wayland does); placing it there (in the middle of the screen
    // when no place is given), held within the screen's available area.
    virtual std::optional<QPoint> windowPlace() const = 0;
    virtual void placeWindow(std::optional<QPoint> topLeft) = 0;
    // The playlist's slide: which panel hides before it, one painted step, the marks of "Hide
    // Playlist" after it.
    virtual void beginSlide(bool showing) = 0;
    virtual void paintSlideStep() = 0;
    virtual void endSlide(bool shown) = 0;
    // The check mark of "&Compact View".
    virtual void setCompactChecked(bool on) = 0;

    // ---- the window itself ----
    virtual void raiseWindow() = 0;
    virtual void closeWindow() = 0;
    // Shut-down has begun: the window's own dialogs close (so their settings are taken) and its
    // timer stops.
    virtual void windowUnloading() = 0;
    // An end signal came while something waits for a click: every dialog and message box open
    // closes as Cancel would.
    virtual void cancelDialogs() = 0;
};
