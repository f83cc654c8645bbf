/*
 * Builds two separate menu trees under one owner: mnuForm with its mnuPref2 submenu, and
 * mnuControls with its single item. Items appear in the order makeItem is called, so the order of
 * construction is the order on screen.
 */
#include "player/shell/window/MainMenus.h"

#include <QAction>
#include <QMenu>

namespace {

// The parent only owns the new menu; it is not listed inside a parent menu until addMenu is
// called.
QMenu *makeMenu(QWidget *parent, const char *name, const QString &title)
{
    auto *menu = new QMenu(title, parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QAction *makeItem(QMenu *menu, const char *name, const QString &caption, bool checkable = false)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    return action;
}

} // namespace

MainMenus::MainMenus(QWidget *owner)
    : mnuForm(makeMenu(owner, "mnuForm", QStringLiteral("Form"))),
      mnuHidePlaylist2(makeItem(mnuForm, "mnuHidePlaylist2", QStringLiteral("&Hide Playlist"), true)),
      mnuCompact(makeItem(mnuForm, "mnuCompact", QStringLiteral("&Compact View"), true)),
      mnuPref2(makeMenu(mnuForm, "mnuPref2", QStringLiteral("&Preferences"))),
      mnuFont2(makeItem(mnuPref2, "mnuFont2", QStringLiteral("&Font"))),
      mnuFontColor2(makeItem(mnuPref2, "mnuFontColor2", QStringLiteral("Font &Color"))),
      mnuBackColor2(makeItem(mnuPref2, "mnuBackColor2", QStringLiteral("&Back Color"))),
      mnuOptions(makeItem(mnuPref2, "mnuOptions", QStringLiteral("&Options"))),
      mnuEqualizer(makeItem(mnuPref2, "mnuEqualizer", QStringLiteral("&Equalizer"))),
      mnuExit(nullptr),
      mnuControls(makeMenu(owner, "mnuControls", QStringLiteral("Controls"))),
      mnuFullView(makeItem(mnuControls, "mnuFullView", QStringLiteral("&Full View")))
{
    // The submenu's items exist already, but its entry joins mnuForm here, below Hide Playlist and
    // Compact View.
    mnuForm->addMenu(mnuPref2);
    mnuForm->addSeparator();
    // Made last rather than in the initialiser list, since makeItem appends and Exit belongs below
    // the separator.
    mnuExit = makeItem(mnuForm, "mnuExit", QStringLiteral("E&xit"));
}
