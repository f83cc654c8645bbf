#pragma once
// The player's command line: quenlo [OPTION]... [FILE|FOLDER|PLAYLIST]...
// Read before anything else of the program exists (no application object, no window), so that a
// second start can hand its files over at once. Every name given is resolved here, against the
// folder the program was started in, because the running player that may receive it has its own.
#include "player/common/Outcome.h"

#include <QString>
#include <QStringList>

namespace desktop {

struct CommandLine
{
    // Print `output` (help, version) and end with `exitCode`, or go on and run the player.
    bool exit = false;
    int exitCode = 0;
    QString output;
    // One line each, for standard error: an unknown option, a name that cannot be opened. A name in
    // error is left out; the others still count.
    QStringList errors;
    // -e/--enqueue: add only; otherwise the first added song is played.
    bool enqueue = false;
    // Absolute paths of files and folders that exist, in the order given.
    QStringList paths;
};

// `arguments` as the program got them, the program's name first. `workingFolder` is where relative
// names are looked for.
CommandLine ParseCommandLine(const QStringList &arguments, const QString &workingFolder);

// The arguments of main() as texts, decoded as the file system encodes names.
QStringList ArgumentsOf(int argc, char **argv);

// One name, as the command line and a hand-over take it: a path (relative to `workingFolder`) or
// a file:// URI. Gives the absolute path, or the one line for standard error.
common::Outcome<QString> ResolveName(const QString &name, const QString &workingFolder);

} // namespace desktop
