#pragma once
// The install folder of a user who starts a player installed for every user (a system package):
// nothing is registered for them yet, and the shared data folder is not theirs to write (the player
// keeps its playlist and settings in the install folder). Such a user gets a folder of their own,
// made once from the shared skin, so the first start needs no answer from them.
#include <QString>

#include <optional>

// `dataFolder` is the shared install folder found from the program's own place (holding images/);
// `userFolder` is where the user's own goes (the user's data folder + "quenlo"). Returns the folder
// to register: userFolder, with every file of the shared skin that it lacks copied in (a file the
// user already has is left alone, so their saved settings stay); dataFolder itself when the two are
// the same folder (a user's own install). Nothing when dataFolder holds no skin, or the user's folder
// cannot be made: the player then asks, as it does without an install.
std::optional<QString> PrepareFirstStartFolder(const QString &dataFolder, const QString &userFolder);

// The shared install folder beside a program in `programFolder`, and the user's own, as the player
// uses them.
QString SharedDataFolder(const QString &programFolder);
QString UserDataFolder();
