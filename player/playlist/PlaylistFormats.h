#pragma once
// The playlist file formats: the player's own ".mpl" and the ".m3u", ".m3u8" and ".pls" files other
// players keep. Reading and writing are pure functions of the file's bytes and the playlist file's
// folder; the file itself is opened, read and replaced by Playlist. No file system here, so the
// readers can be fed any bytes at all.
//
// Reading gives the entries as paths, in the file's order; which of them are songs is AddSong's
// business. Every format is cut into lines by the one rule of common::splitLines. A path holding a
// NUL byte is never returned.
//
// ".mpl": one path per line, exactly as written (no trimming, nothing skipped, nothing resolved),
// in the file-name encoding.
//
// ".m3u", ".m3u8", ".pls" (other players' lists): blanks around an entry are dropped; an entry may
// be a path relative to the playlist's folder, an absolute path, a file:// URI, or an http or https
// station's address (kept as an address); URIs of other kinds are skipped; a Windows-made entry (backslashes and no "/") has its backslashes
// turned into "/". ".m3u8" is UTF-8; ".m3u" and ".pls" are in the locale's encoding unless they
// start with a UTF-8 byte order mark. In M3U lists, lines starting with "#" (#EXTM3U, #EXTINF,
// comments) are skipped; in PLS lists only the File<n> keys count, in the order of n.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace playlist_formats {

enum class Format { Mpl, M3u, M3u8, Pls };

// The format a playlist file's name says (common/FileKindTable.h): ".m3u", ".m3u8" or ".pls" (any
// letter case), else Mpl. Which names are loaded as playlists at all is file_kinds::IsPlaylistName.
Format FormatOf(const QString &path);

// The locale's character encoding as the C library names it ("UTF-8", "ISO-8859-15", ...).
QByteArray LocaleCodeset();

// The entries of a playlist file. `folder` is the absolute folder of the playlist file, against
// which relative entries are resolved. `codeset` is the text encoding of an M3U or PLS file that
// does not start with a byte order mark.
QStringList ReadMpl(const QByteArray &bytes);
QStringList ReadM3u(const QByteArray &bytes, const QString &folder, const QByteArray &codeset);
QStringList ReadPls(const QByteArray &bytes, const QString &folder, const QByteArray &codeset);
// The reader for the format, with the encoding the format has (".m3u8" UTF-8, ".m3u" and ".pls" the
// locale's).
QStringList ReadPlaylist(Format format, const QByteArray &bytes, const QString &folder);

// A playlist file's bytes (every line ended by CR LF) and how many paths it could not hold.
struct Written
{
    QByteArray bytes;
    int leftOut = 0;
};

// ".mpl": one path per line. A path holding a CR cannot be stored (it would end its line on
// reading) and is left out; a lone LF can, since every line ends with CR LF.
// ".m3u8", ".m3u": "#EXTM3U", then one entry per line, relative to `folder` for songs below it (a
// name with blanks at an end as a file:// URI, as blanks around entries are dropped on reading); a
// path holding a CR or a LF is left out (other players end lines at either), and so is one that the
// ".m3u" file's encoding cannot spell.
// ".pls": the [playlist] section with File<n> keys, NumberOfEntries and Version=2, entries as for
// M3U, in the locale's encoding.
Written WritePlaylist(Format format, const QStringList &paths, const QString &folder,
                      const QByteArray &codeset = LocaleCodeset());

// Why the paths left out by WritePlaylist could not be stored, to finish a sentence that begins
// "their names hold ".
QString LeftOutReason(Format format);

} // namespace playlist_formats
