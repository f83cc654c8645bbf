#pragma once
// A strict check of a Standard MIDI File's structure, made before the file is handed to GStreamer.
// GStreamer's MIDI parser trusts the lengths it reads: a chunk or an event that claims more bytes than
// the file holds makes it spin for ever or read past its buffer. So every length is checked here
// first, and a file that fails counts as unplayable. The same walk over the events gives how long
// the song plays, which the playlist shows before the song is ever played (a MIDI file has no
// header that says so). Pure: bytes in, verdict out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct MidiFileVerdict
{
    bool ok = false;
    std::string reason; // why the file was refused; empty when ok
    // How long the song plays, when ok: from its start to the last event of its longest track
    // (its end of track), each stretch of ticks at the tempo then in force (120 beats a minute
    // until a tempo event says otherwise; a tempo event of any track counts for all of them).
    double seconds = 0.0;
};

// MIDI files are read whole (by the check and by GStreamer's parser); real ones are far smaller.
inline constexpr long long kMaxMidiFileBytes = 64LL << 20;

// True when the bytes start like a MIDI file ("MThd", or a RIFF file of form "RMID"): GStreamer
// would hand such a file to its MIDI parser whatever the file's name.
bool LooksLikeMidiFile(std::span<const unsigned char> head);

// The whole file. Checks the header (length, format 0 or 1, track count, a division in ticks per
// quarter note), that every chunk lies within the file and the declared tracks are all there, and
// every event of every track: variable-length numbers of at most four bytes, running status only
// after a channel message, data bytes below 0x80, meta and system exclusive lengths within the
// track, and a tempo of three bytes. A RIFF "RMID" file is checked by its "data" chunk. The walk
// keeps a few numbers per tempo change and per track, whatever the song's length in ticks.
MidiFileVerdict CheckMidiFile(std::span<const unsigned char> bytes);

// The one tempo and the division of a song rewritten by MidiWithOneTempo: a tick is half a
// millisecond, so no event moves by more than a quarter of one.
inline constexpr std::uint32_t kOneTempo = 500000; // microseconds a quarter note, as before any tempo event
inline constexpr unsigned kOneTempoDivision = 1000; // ticks a quarter note
// The longest song rewritten, in its ticks (about 140 years): past it, doubles no longer count ticks.
inline constexpr double kMaxOneTempoTicks = 9e15;

// GStreamer's MIDI parser times every event by the tempo in force as it plays, not by the tempos
// before it, and gives the length of the whole song at its last tempo: a song whose tempo changes
// plays with its notes early or late, some lost, and its length wrong. This gives the same song
// with one tempo (kOneTempo) and a fine division (kOneTempoDivision): every event at the tick of
// the time it is heard through the original tempos, every tempo event kept in its place but
// saying the one tempo (which is also the tempo until one is said), every other event and the
// tracks' order kept, each message with its own status byte. A RIFF MIDI file comes back as its Standard MIDI File. Nothing (std::nullopt) when
// the song plays right as it is (one tempo from start to end), when the check refuses it, or when
// it lasts longer than the rewrite counts. Pure.
std::optional<std::vector<unsigned char>> MidiWithOneTempo(std::span<const unsigned char> bytes);
