#pragma once
// The one reader of paths that come from outside the program: a name on the command line, an entry
// of another player's playlist, a URI handed over by the desktop's media controls, a drop. Each
// says what it takes; the checks every such path needs (a NUL, which the system calls would cut the
// path at; a URI of another computer or another scheme; percent escapes that spell no name) are
// made here, once.
//
// A path is taken as text: a plain path, absolute or (where taken) relative to a given folder, or a
// file URI ("file:///music/a%20b.mp3", "file://localhost/...", "file:/..."), whose percent escapes
// are undone (a "%" that starts no escape stands for itself, as sloppy writers mean it). Line breaks
// and every other character a file name may hold are kept.
#include <QString>

namespace common {

// How the path is tidied.
enum class Tidy {
    // Only a relative path joined to its folder is tidied ("." segments, doubled "/", "dir/.."), as
    // text; an absolute path or a URI's path stays exactly as written, so that what a writer stores
    // reads back unchanged. Asks nothing of the file system.
    JoinedOnly,
    // Every path is made absolute and tidied; "dir/.." goes only where that names the same file
    // (through a symbolic link ".." leads elsewhere than the text suggests). Asks the file system.
    Always,
};

struct PathRules
{
    bool plainPaths = true;   // a path written as text; when false only file URIs are taken
    bool relative = false;    // a plain path without a leading "/" is taken against the folder
    // File URIs are taken, and other URIs refused. When false, every text is a plain path: a file
    // may be named "file:x.mp3".
    bool fileUris = true;
    // A plain path that holds no "/" has its backslashes taken as folder separators (a list made on
    // Windows); elsewhere a backslash is an ordinary character of a name.
    bool windowsSeparators = false;
    Tidy tidy = Tidy::JoinedOnly;
    // A station's address (http or https, file_kinds::IsStreamUrl) is taken as the entry itself, in
    // its encoded form; other schemes stay refused.
    bool streams = false;
};

enum class PathRefusal {
    None,
    Empty,            // nothing, or a file URI with no path
    Nul,              // a NUL in the text itself
    EncodedNul,       // a NUL spelled "%00" in a URI
    OtherScheme,      // "http://...", a stream or a remote file
    PlainPath,        // a plain path where only URIs are taken
    Relative,         // a relative path where none is taken, or with no folder to take it against
    OtherHost,        // a file URI naming another computer
    QueryOrFragment,  // a file URI with "?" or "#": no local name
    NotAbsolute,      // a file URI whose path does not begin with "/" ("file:song.mp3")
    Undecodable,      // percent escapes that are not UTF-8, which no name of this system spells
    BadAddress,       // an http or https address with no host, a control character, or unreadable
};

struct LocalPath
{
    QString path;  // absolute (or a station's address), set when refusal is None
    PathRefusal refusal = PathRefusal::None;

    bool ok() const { return refusal == PathRefusal::None; }
};

// `folder` is the absolute folder a relative path is taken against (unused when rules.relative is
// false).
LocalPath ReadLocalPath(const QString &text, const QString &folder, const PathRules &rules);

} // namespace common
