#pragma once
// The player's command line: quenlo [OPTION]... [FILE|FOLDER|PLAYLIST]...
// Read before anything else of the program exists (no application object, no window), so that a
// second start can hand its files over at once. Every name given is resolved here, against the
// folder the program was started in, because the running player that may receive it has its own.
#include "player/common/Outcome.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace desktop {

struct CommandLine
{
    // Print `output` (help, version) and end well, or go on and run the player.
    bool exit = false;
    QString output;
    // -e/--enqueue: add only; otherwise the first added song is played.
    bool enqueue = false;
    // Every name given, in order: the absolute path of a file or folder that exists, or why the
    // name is left out (one line for standard error); the others still count.
    std::vector<common::Outcome<QString>> names;

    // The names' paths, in order, without those left out.
    QStringList paths() const;
};

// How the program ends after a command line it cannot read.
inline constexpr int kUsageErrorStatus = 2;

// `arguments` as the program got them, the program's name first. `workingFolder` is where relative
// names are looked for. A failure, one line for standard error, for an option it does not know.
common::Outcome<CommandLine> ParseCommandLine(const QStringList &arguments, const QString &workingFolder);

// The arguments of main() as texts, decoded as the file system encodes names.
QStringList ArgumentsOf(int argc, char **argv);

// One name, as the command line and a hand-over take it: a path (relative to `workingFolder`) or
// a file:// URI. Gives the absolute path, or the one line for standard error.
common::Outcome<QString> ResolveName(const QString &name, const QString &workingFolder);

} // namespace desktop
