#pragma once
// Title, artist and album from the ID3v2 tag at the start of an MP3 file (versions 2.2, 2.3 and
// 2.4, every text encoding they allow), decoded by TagLib. Reads only; TagLib never sees the file
// itself, only the few frames copied out of it, so it cannot write to it.
//
// Outside input is bounded before TagLib parses anything: a header that is not an ID3v2 header, a
// version this reader does not know, or a declared size that runs past the end of the file gives
// no tag; only the headers of the frames are read on the way to the three wanted ones (so a tag of
// any size costs a few small reads); a wanted frame larger than a title could need is skipped,
// whether it is that large in the file or once inflated.
//
// Pure: no shared state, so any number of threads may call it at once on their own SongFile.
#include "player/tags/ByteSource.h"
#include "player/tags/OwnTags.h"
#include "player/tags/SongFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct Id3v2Texts
{
    QString title;
    QString artist;
    QString album;
};

namespace id3v2 {

// The largest wanted frame read, in bytes, and the most a compressed one is inflated to: zlib makes
// up to about a thousand times its input, so a compressed frame that would grow past this is
// skipped as an uncompressed one that large is, and inflating it stops there. No text of the tag
// is longer than this many characters.
constexpr int MaxTextFrameBytes = 64 * 1024;

// The texts of the file's tag, exactly as the tag has them (empty where a frame is missing), or
// nothing when the file has no usable tag. A read error counts as no tag.
std::optional<Id3v2Texts> ReadId3v2(const songfile::SongFile &file);
// The same from the tag at the start of any bytes (a FLAC file may carry one before its stream).
std::optional<Id3v2Texts> ReadId3v2(const tags::ByteSource &source);

// The front cover (else the first picture) of the tag's APIC frames, of at most
// owntags::MaxPictureBytes. Bounded as the texts are: only the frames' headers are read on the way,
// a picture frame larger than such a picture is skipped unread, a compressed one is inflated here no
// further than that (never by TagLib, which would inflate it whole first), and no more than two
// frames' worth of pictures is read from one tag. Nothing when there is none or it cannot be read.
std::optional<owntags::Picture> ReadId3v2Picture(const tags::ByteSource &source);

// The bytes an ID3v2 tag at the start of the source takes (header, body and footer), or 0 when it
// does not begin with a well-formed ID3v2 header. The size may run past the end of the source.
qint64 TagLength(const tags::ByteSource &source);

// The same from the tag's bytes alone (header and body, as at the start of a file); bytes past the
// declared size are ignored, fewer bytes than declared give no tag.
std::optional<Id3v2Texts> ParseId3v2(const QByteArray &bytes);

} // namespace id3v2
