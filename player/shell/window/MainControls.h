#pragma once
// The main window's controls, built from the layout table with their names as objectName, their
// skinned look and their places; the window's parent tree owns them. The playlist menu (mnuSort)
// comes along, connected to the list. Nothing here runs a handler: the window connects them.
#include "player/shell/controller/PlayerView.h"
#include "player/shell/controller/WindowGeometry.h"

#include <QSizeF>
#include <QStringList>

#include <array>
#include <functional>

class KelSlider;
class PanelLabel;
class Playlist;
class PlaylistHost;
class PlaylistMenu;
class PlaylistView;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class SkinButton;

struct MainControls
{
    // `controlFolders`: where the seek bar's library is looked for (empty for the standard
    // folders). Without the library the seek bar's place holds an empty strip and `report` says why.
    MainControls(QWidget *window, Playlist &playlist, PlaylistHost &host, const QStringList &controlFolders,
                 const std::function<void(const QString &)> &report);

    PanelLabel *Picture2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    PanelLabel *Picture3 = nullptr;
    SkinButton *imgPrev = nullptr;
    SkinButton *imgPlay = nullptr;
    SkinButton *imgPause = nullptr;
    SkinButton *imgStop = nullptr;
    SkinButton *imgNext = nullptr;
    QSlider *Slider1 = nullptr;
    QSlider *Slider2 = nullptr;
    KelSlider *KelSlider1 = nullptr; // null when the slider library could not be loaded
    QWidget *seekStrip = nullptr;    // the seek bar's widget, or the empty strip in its place
    PanelLabel *Picture4 = nullptr;
    PlaylistView *lstPlayList1 = nullptr;
    PanelLabel *cmdShowPlaylist = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *Command2 = nullptr;
    QCheckBox *cbRepeat = nullptr;
    QCheckBox *cbShuffle = nullptr;
    // The controls that move with the playlist's slide and the compact view, left to right.
    std::array<QWidget *, WindowGeometry::kRowSize> bottomRow{};

    PlaylistMenu *mnuSort = nullptr;

    // The controls as the controller names them.
    QWidget *textWidget(TextControl control) const;
    QCheckBox *checkBox(PlayerCheck box) const { return box == PlayerCheck::cbRepeat ? cbRepeat : cbShuffle; }
    QSlider *slider(PlayerSlider which) const { return which == PlayerSlider::Slider1 ? Slider1 : Slider2; }

    // Sizes and places the parts for a window `growth` twips wider and taller than the layout.
    void grow(QSizeF growth);

private:
    void createSeekBar(QWidget *parent, const QStringList &controlFolders,
                       const std::function<void(const QString &)> &report);
};
