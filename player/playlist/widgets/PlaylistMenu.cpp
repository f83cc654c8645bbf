/*
 * Builds the whole menu tree once, in the constructor, and leaves it without any behaviour until
 * ConnectTo hooks some of the actions to a playlist and its view. The three helpers create an
 * entry at the end of the given menu and name it, so the order of the constructor's lines is the
 * order on screen.
 */
#include "player/playlist/widgets/PlaylistMenu.h"

#include "player/playlist/Playlist.h"
#include "player/playlist/widgets/PlaylistView.h"

namespace {

QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction *separator(QMenu *menu, const char *name)
{
    QAction *action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Makes two named objects for one entry: "mnuSortBy" gives the action in the parent menu that name
// and the pop-up itself "mnuSortByMenu", so a search by name can tell them apart. The action goes
// out through itemOut, the pop-up is returned for filling.
QMenu *submenu(QMenu *menu, const char *name, const QString &caption, QAction **itemOut)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    *itemOut = sub->menuAction();
    (*itemOut)->setObjectName(QString::fromLatin1(name));
    return sub;
}

} // namespace

PlaylistMenu::PlaylistMenu(QWidget *parent) : QMenu(QStringLiteral("Sort"), parent)
{
    setObjectName(QStringLiteral("mnuSort"));
    mnuOpen = item(this, "mnuOpen", QStringLiteral("&Open"));
    // The key is the window's (AddOpenUrlShortcut); the menu only names it.
    mnuOpenUrl = item(this, "mnuOpenUrl", QStringLiteral("Open &URL...\tCtrl+U"));
    mnuSave = item(this, "mnuSave", QStringLiteral("&Save"));
    // The numbers in the separators' names don't follow their places: mnuBar6 stands above
    // mnuBar3.
    mnuBar = separator(this, "mnuBar");
    mnuClear = item(this, "mnuClear", QStringLiteral("&Clear"));
    mnuDelete = item(this, "mnuDelete", QStringLiteral("&Delete"));
    mnuJump = item(this, "mnuJump", QStringLiteral("&Jump to Song"));
    mnuBar2 = separator(this, "mnuBar2");
    mnuHidePlaylist = item(this, "mnuHidePlaylist", QStringLiteral("&Hide Playlist"));
    mnuHidePlaylist->setCheckable(true);
    mnuBar6 = separator(this, "mnuBar6");
    mnuSortByMenu = submenu(this, "mnuSortBy", QStringLiteral("Sort &By"), &mnuSortBy);
    mnuArtist = item(mnuSortByMenu, "mnuArtist", QStringLiteral("&Artist/Songtitle"));
    mnuTitle = item(mnuSortByMenu, "mnuTitle", QStringLiteral("&Songtitle"));
    mnuFilename = item(mnuSortByMenu, "mnuFilename", QStringLiteral("&Filename"));
    mnuBar4 = separator(mnuSortByMenu, "mnuBar4");
    mnuRandom = item(mnuSortByMenu, "mnuRandom", QStringLiteral("&Randomize"));
    // Randomize holds R in this submenu, so the access key here is E.
    mnuReverse = item(mnuSortByMenu, "mnuReverse", QStringLiteral("R&everse Order"));
    mnuBar3 = separator(this, "mnuBar3");
    mnuFileInfo = item(this, "mnuFileInfo", QStringLiteral("&File Info"));
    mnuPrefMenu = submenu(this, "mnuPref", QStringLiteral("&Preferences"), &mnuPref);
    mnuFont = item(mnuPrefMenu, "mnuFont", QStringLiteral("&Font"));
    mnuFontColor = item(mnuPrefMenu, "mnuFontColor", QStringLiteral("Font &Color"));
    mnuBackColor = item(mnuPrefMenu, "mnuBackColor", QStringLiteral("&Back Color"));
    mnuListOptions = item(mnuPrefMenu, "mnuListOptions", QStringLiteral("&Options"));
}

// Call it once: a second call would connect every command again and run it twice per click. The
// lambdas keep bare pointers, so the playlist must live as long as the menu can be triggered.
void PlaylistMenu::ConnectTo(Playlist &playlist, PlaylistView &view)
{
    Playlist *p = &playlist;
    PlaylistView *v = &view;
    connect(mnuOpen, &QAction::triggered, this, [p] { p->OpenCommand(); });
    connect(mnuSave, &QAction::triggered, this, [p] { p->SaveCommand(); });
    connect(mnuClear, &QAction::triggered, this, [p] { p->Clear(); });
    // The selection is read when the item is triggered, not when it is connected. With the view as
    // context, this connection and the next end when the view is destroyed.
    connect(mnuDelete, &QAction::triggered, v, [p, v] { p->DeleteSongs(v->SelectedSongs()); });
    connect(mnuJump, &QAction::triggered, v, [v] { v->JumpToSong(); });
    connect(mnuArtist, &QAction::triggered, this, [p] { p->SortByArtist(); });
    connect(mnuTitle, &QAction::triggered, this, [p] { p->SortByTitle(); });
    connect(mnuFilename, &QAction::triggered, this, [p] { p->SortByFilename(); });
    connect(mnuRandom, &QAction::triggered, this, [p] { p->Randomize(); });
    connect(mnuReverse, &QAction::triggered, this, [p] { p->ReverseOrder(); });
}
