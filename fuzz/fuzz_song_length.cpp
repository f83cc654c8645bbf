// The length the playlist's length column shows, read from a file's headers through TagLib on
// arbitrary contents, under each name of a song type (the name picks TagLib's reader): any bytes
// give a length or none, never anything worse, and a length given is a positive number of
// milliseconds.
#include "fuzz/FuzzSupport.h"
#include "player/tags/SongLength.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const char *name : {"song.mp3", "song.flac", "song.ogg", "song.opus", "song.m4a", "song.wav", "song.mid"}) {
        const QString path = fuzz::writeInput(QString::fromLatin1(name), data, size);
        if (const std::optional<qint64> ms = SongLengthMs(path); ms && *ms <= 0)
            __builtin_trap();
    }
    return 0;
}
