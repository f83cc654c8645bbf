#pragma once
// Finds what GStreamer's MIDI parser would be handed from a file, by asking GStreamer itself: a
// small pipeline of the file and a decodebin whose type finding and tag demuxers are those playbin
// uses, stopped before anything but a tag demuxer is plugged. Whatever wraps the song (ID3v2 or APE
// tags, stacked or not, a RIFF MIDI file, a name that says otherwise) is seen through exactly as
// GStreamer sees through it, and the bytes that come out are those the MIDI parser would get, so
// the strict check (MidiFileCheck) can read them first.
//
// Runs on the caller's thread and waits for the pipeline, bounded by the timeout.
#include <QByteArray>
#include <QString>
#include <chrono>

struct MidiStream
{
    enum Kind {
        NotMidi,  // GStreamer would not hand the file to its MIDI parser (or cannot tell what it is)
        Midi,     // it would: bytes holds what the parser would read
        Unknown,  // the file is MIDI but could not be read whole (too large, or too slow); refuse it
    };
    Kind kind = NotMidi;
    QByteArray bytes;
};

typedef struct _GstCaps GstCaps;

// True when GStreamer's MIDI parser takes a stream of this type.
bool IsMidiStreamType(const GstCaps *caps);

// True when the element factory is GStreamer's MIDI parser (or another that takes MIDI streams).
typedef struct _GstElementFactory GstElementFactory;
bool IsMidiParser(GstElementFactory *factory);

MidiStream ProbeMidiStream(const QString &path, qint64 maxBytes, std::chrono::milliseconds timeout);

// Whether a file may go on to GStreamer as far as MIDI goes. GStreamer's MIDI parser trusts every
// length in what it is handed, and it is handed whatever GStreamer finds to be MIDI, whatever wraps
// it (tags in front, a RIFF file) and whatever the file's name: so what it would read is found as
// GStreamer finds it, and must pass the strict check (MidiFileCheck) first. A file named like a
// MIDI file must pass too. Empty when the file may go on, else why not, in words for the user;
// *midi tells whether GStreamer will parse it as MIDI, and then *song (if given) holds what its
// MIDI parser will read. Reads the song whole, bounded.
QString MidiRefusal(const QString &path, qint64 size, bool *midi, QByteArray *song = nullptr);
