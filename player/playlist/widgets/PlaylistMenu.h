#pragma once
// The playlist's pop-up menu mnuSort ("Sort"), never shown in a menu bar. Every item is a QAction
// whose objectName is the item's name (mnuOpen, mnuSortBy, mnuBar4, ...), so the window and tests
// find them by name. ConnectTo wires the items the playlist handles itself; the window connects
// mnuHidePlaylist, mnuFileInfo and the mnuPref items.
#include <QMenu>

class Playlist;
class PlaylistView;

class PlaylistMenu : public QMenu
{
    Q_OBJECT
public:
    explicit PlaylistMenu(QWidget *parent = nullptr);

    // Open, Save, Clear, Delete (of the view's selected songs), Jump to Song and the five "Sort By"
    // items.
    void ConnectTo(Playlist &playlist, PlaylistView &view);

    // Owned by the menu (Qt parent tree).
    QAction *mnuOpen;
    QAction *mnuOpenUrl;       // "Open URL...": a station's address, played once it is in (Ctrl+U)
    QAction *mnuSave;
    QAction *mnuBar;
    QAction *mnuClear;
    QAction *mnuDelete;
    QAction *mnuJump;          // "Jump to Song": the view's jump dialog
    QAction *mnuBar2;
    QAction *mnuHidePlaylist;  // checkable: checked while the playlist is hidden
    QAction *mnuBar6;
    QMenu *mnuSortByMenu;
    QAction *mnuSortBy;        // the submenu's own item
    QAction *mnuArtist;
    QAction *mnuTitle;
    QAction *mnuFilename;
    QAction *mnuBar4;
    QAction *mnuRandom;
    QAction *mnuReverse;
    QAction *mnuBar3;
    QAction *mnuFileInfo;
    QMenu *mnuPrefMenu;
    QAction *mnuPref;          // the submenu's own item
    QAction *mnuFont;
    QAction *mnuFontColor;
    QAction *mnuBackColor;
    QAction *mnuListOptions;   // the options dialog, as the window menu's Preferences has it
};
