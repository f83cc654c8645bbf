#pragma once
// The kinds of files the player takes, as one table: how a name shows its kind, the MIME types the
// desktop knows the kind by, and the entries of the playlist's open and save dialogs. Everything
// that asks "is this a song?", "is this a playlist?", every dialog filter, the desktop entry's
// MimeType line, the AppStream data and the media controls' SupportedMimeTypes are made from it.
//
// Plain C++ without Qt, so that the build can print the MIME types for the desktop files with a
// program of a few lines (player/desktop/data/PrintMimeTypes.cpp) before anything else is built.
#include <array>
#include <string_view>

namespace file_kinds {

enum class Kind { None, Mp3, Wave, Midi, Flac, Ogg, Oga, Opus, M4a, Mpl, M3u, M3u8, Pls, Stream };

struct FileKind
{
    Kind kind;
    bool song;                  // else a playlist
    // A song type that walks, drops, the open dialog and other players' lists take only while
    // "Play FLAC, Ogg, Opus and M4A files" is on (a file of it named on purpose is always taken).
    bool byOption;
    // The end of a name of this kind, letter case ignored. The first three song types and ".mpl"
    // are told by the last three characters alone ("xmpl" is a playlist), the later song types and
    // other players' lists by their whole extension.
    std::string_view nameEnd;
    // The MIME types of the kind, ';' after each, the first the kind's own and the rest its aliases.
    std::string_view mimeTypes;
    // The open dialog's entry that lists the kind; kinds sharing an entry are listed in it in the
    // table's order ("*.m3u *.m3u8 *.pls").
    std::string_view openFilter;
    // The save dialog's entry, empty for a kind the player does not write.
    std::string_view saveFilter;
};

// The open dialog's one entry for the song types taken by the option.
inline constexpr std::string_view kMoreFormatsFilter = "FLAC, Ogg, Opus and M4A Files";

// In the order the dialogs and the MIME lists show them.
inline constexpr std::array<FileKind, 12> kFileKinds{{
    {Kind::Mp3, true, false, "mp3",
     "audio/mpeg;audio/mp3;audio/x-mp3;audio/mpeg3;audio/x-mpeg;audio/x-mpeg-3;audio/mpg;audio/x-mpg;",
     "MP3 Audio", {}},
    {Kind::Wave, true, false, "wav", "audio/wav;audio/x-wav;audio/wave;audio/vnd.wave;audio/x-pn-wav;", "Wave Files", {}},
    {Kind::Midi, true, false, "mid", "audio/midi;audio/x-midi;audio/mid;audio/sp-midi;", "MIDI Files", {}},
    // The types the desktop's MIME database gives these names: ".ogg" is Ogg Vorbis, ".oga" any
    // Ogg audio (Ogg FLAC among it), ".opus" Ogg Opus.
    {Kind::Flac, true, true, ".flac", "audio/flac;audio/x-flac;", kMoreFormatsFilter, {}},
    {Kind::Ogg, true, true, ".ogg", "audio/x-vorbis+ogg;audio/vorbis;audio/x-vorbis;", kMoreFormatsFilter, {}},
    {Kind::Oga, true, true, ".oga", "audio/ogg;audio/x-ogg;audio/x-flac+ogg;audio/x-oggflac;", kMoreFormatsFilter, {}},
    {Kind::Opus, true, true, ".opus", "audio/x-opus+ogg;audio/opus;", kMoreFormatsFilter, {}},
    {Kind::M4a, true, true, ".m4a", "audio/mp4;audio/x-m4a;audio/m4a;", kMoreFormatsFilter, {}},
    {Kind::Mpl, false, false, "mpl", "audio/x-quenlo-playlist;", "PlayList", "Playlist"},
    {Kind::M3u, false, false, ".m3u", "audio/x-mpegurl;audio/mpegurl;", "Other Players' Playlists", {}},
    {Kind::M3u8, false, false, ".m3u8", "application/vnd.apple.mpegurl;", "Other Players' Playlists", "M3U8 Playlist"},
    {Kind::Pls, false, false, ".pls", "audio/x-scpls;", "Other Players' Playlists", {}},
}};

// An internet radio station: a song row told by the start of its address, not by a name's end, and
// listed in no dialog or MIME type. Only these schemes are taken, so a list or a hand-over can never
// point the player at another kind of address (a file: URL is read as a local path, elsewhere).
inline constexpr std::array<std::string_view, 2> kStreamSchemes{"http://", "https://"};
inline constexpr FileKind kStreamKind{Kind::Stream, true, false, {}, {}, {}, {}};

// The open dialog's last entry, for a song picked by any name (a refused type is then ignored).
inline constexpr std::string_view kAllFilesFilter = "All Files (*.*)";

} // namespace file_kinds
