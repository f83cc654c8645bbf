#pragma once
// Real FLAC, Ogg Vorbis, Opus, Ogg FLAC and M4A files made by the tests: a tone from sox, encoded by
// flac, oggenc, opusenc and GStreamer's AAC encoder, tagged by mutagen (an independent writer
// and, read back, an independent reader of the same tags). Every maker returns false when its tool is
// missing or fails.
#include <QByteArray>
#include <QString>

#include <optional>

namespace fixtures {

// A tone encoded as the path's extension says (.flac, .ogg, .oga (Ogg FLAC), .opus, .m4a), with no
// tag but what the encoder writes (its vendor string).
bool makeTaggedSong(const QString &path, double seconds, double frequencyHz = 440.0);

struct SongTags
{
    QString title, artist, album;
};

// Writes the texts into the file's own tag (Vorbis comments, or MP4 atoms) with mutagen; an empty
// text is left out. Any other tags the file holds stay.
bool writeTags(const QString &path, const SongTags &tags);

// Embeds a picture (its bytes and MIME type) as the front cover: a FLAC picture block, an Ogg
// file's METADATA_BLOCK_PICTURE comment, an M4A file's covr atom, an MP3 file's APIC frame; it
// takes the place of the picture embedded before.
bool embedPicture(const QString &path, const QByteArray &picture, const QString &mimeType);

// A test picture made by GStreamer's encoders (a colour-bar pattern): a JPEG, or a PNG with an alpha
// channel; empty when GStreamer fails.
QByteArray makePicture(int width, int height, bool png = false);

// The texts mutagen reads from the file's tag; nothing when it cannot read the file.
std::optional<SongTags> readTagsByMutagen(const QString &path);

} // namespace fixtures
