// The rewrite of a MIDI song to one tempo on arbitrary bytes: it never reads outside the input, it
// rewrites only what the check accepts, and what it gives passes the check, has one tempo (a second
// rewrite leaves it as it is) and plays as long as the song it came from, within a millisecond.
#include "player/tags/MidiFileCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size, so that ASan sees any read past its end.
    const std::vector<unsigned char> bytes(data, data + size);
    const std::span<const unsigned char> file(bytes.data(), bytes.size());
    const auto rewritten = MidiWithOneTempo(file);
    if (!rewritten)
        return 0;
    const MidiFileVerdict original = CheckMidiFile(file);
    if (!original.ok)
        __builtin_trap();
    const std::span<const unsigned char> song(rewritten->data(), rewritten->size());
    const MidiFileVerdict verdict = CheckMidiFile(song);
    if (!verdict.ok || MidiWithOneTempo(song))
        __builtin_trap();
    if (!(std::fabs(verdict.seconds - original.seconds) <= 0.001 + original.seconds * 1e-12))
        __builtin_trap();
    return 0;
}
