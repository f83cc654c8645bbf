#pragma once
// Title, artist and album, and the front cover, from the tags that FLAC, Ogg and MP4 (M4A) files
// carry in their own structure: the Vorbis comment of a FLAC stream (and an ID3v2 tag before the
// stream, which some rippers write, when the comment gives no title), the comment packet of an Ogg
// Vorbis, Opus or Ogg FLAC stream, and the item list of an MP4 file's moov/udta/meta/ilst. The kind
// is told by the bytes, not the name: a FLAC file named ".ogg" is still read as the FLAC it is.
//
// Outside input is bounded before TagLib parses anything, as the ID3v2 reader bounds it: the
// containers (FLAC's metadata blocks, Ogg's pages, MP4's boxes) are walked here by their headers,
// skipping what is not wanted by seeking; a field or item larger than a text could need is
// skipped unread, whatever it claims to be (so a 100 MB picture costs a few small reads); a size
// running past the end of the file ends the walk. What one file may cost is bounded in all, not
// only per field: of a text key given many times only the first value (or a few small ones) is
// taken, of an MP4 item only the first of its kind, and of pictures no more than two's worth. Only the few wanted fields are copied out and
// handed to TagLib (its Ogg::XiphComment, FLAC::Picture and, for MP4 items, an MP4::File over a
// small stream in memory), so it never sees the file and cannot write to it.
//
// Pure: no shared state, so any number of threads may call these at once on their own sources.
#include "player/tags/ByteSource.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace owntags {

// The largest text field or item read for the row texts; a larger one is skipped, as an ID3v2 frame
// that large is.
constexpr qsizetype MaxFieldBytes = 64 * 1024;
// The largest picture taken for the desktop's panels; a larger one is left where it is.
constexpr qsizetype MaxPictureBytes = 16 * 1024 * 1024;

enum class Container { None, Flac, Ogg, Mp4 };

// What the first bytes show: "fLaC" (after an ID3v2 tag, if any), an Ogg page, an MP4 "ftyp" box.
Container ContainerOf(const tags::ByteSource &source);

struct OwnTexts
{
    QString title;
    QString artist;
    QString album;
};

// The texts of the file's own tag, as the tag has them (several values of one field joined as
// TagLib joins them); nothing when the file is none of these kinds, has no tag, or cannot be read.
std::optional<OwnTexts> ReadOwnTexts(const tags::ByteSource &source);

struct Picture
{
    QByteArray data;
    QString mimeType;  // "image/jpeg", "image/png", ...; may be empty when the file does not say
};

// The file's front cover (else its first picture) when it holds one of at most MaxPictureBytes.
std::optional<Picture> ReadOwnPicture(const tags::ByteSource &source);

} // namespace owntags
