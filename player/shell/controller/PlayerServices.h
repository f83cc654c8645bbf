#pragma once
// What the player is given rather than finding for itself, so tests can hand it a scripted engine,
// a temporary store, a message sink and the folder answer.
#include "player/settings/RegistryQuery.h"

#include <QString>
#include <QStringList>

#include <functional>

class FontColourChoosers;
class MediaEngine;

struct PlayerServices
{
    MediaEngine &engine;
    // The folder of the install-folder store; empty for the user's own.
    QString storeFolder = {};
    // Shows an error or notice; empty for a modal box titled "Quenlo".
    std::function<void(const QString &)> showMessage = {};
    // Asks for the install folder (the window gives its input box when this is empty); a
    // controller without it takes the question as cancelled.
    RegistryPromptFunction askFolder = {};
    // Where the seek bar's library is looked for; empty for the standard folders.
    QStringList controlFolders = {};
    // Answers the font and colour commands; null for the stock choosers.
    FontColourChoosers *choosers = nullptr;
};
