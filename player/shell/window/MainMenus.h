#pragma once
// The window's own pop-up menus: the window menu "Form" and the compact-view menu "Controls". They
// never sit in a menu bar; the window shows them at the pointer. Items carry their names as
// objectName, and only the check marks of "&Hide Playlist" and "&Compact View" ever change.
#include <QObject>

class QAction;
class QMenu;
class QWidget;

struct MainMenus
{
    explicit MainMenus(QWidget *owner);

    QMenu *mnuForm;
    QAction *mnuHidePlaylist2;
    QAction *mnuCompact;
    QMenu *mnuPref2;
    QAction *mnuFont2;
    QAction *mnuFontColor2;
    QAction *mnuBackColor2;
    QAction *mnuOptions;
    QAction *mnuEqualizer;
    QAction *mnuExit;

    QMenu *mnuControls;
    QAction *mnuFullView;
};
