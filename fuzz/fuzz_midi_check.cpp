// The MIDI file check on arbitrary bytes: every input gets a verdict without reading outside it, a
// refusal always says why, and what the check accepts is whole: a Standard MIDI File it accepts is
// refused again once its last byte is cut off (its last chunk then claims more than the file holds).
// The length found is a finite number of seconds, not below zero, and none for a refused file.
#include "player/tags/MidiFileCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size, so that ASan sees any read past its end.
    const std::vector<unsigned char> bytes(data, data + size);
    const std::span<const unsigned char> file(bytes.data(), bytes.size());
    const MidiFileVerdict verdict = CheckMidiFile(file);
    if (verdict.ok != verdict.reason.empty())
        __builtin_trap();
    if (!verdict.ok) {
        if (verdict.seconds != 0.0)
            __builtin_trap();
        return 0;
    }
    if (!std::isfinite(verdict.seconds) || verdict.seconds < 0.0)
        __builtin_trap();
    if (!LooksLikeMidiFile(file))
        __builtin_trap();
    if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) {
        const std::vector<unsigned char> cut(data, data + size - 1);
        if (CheckMidiFile({cut.data(), cut.size()}).ok)
            __builtin_trap();
    }
    return 0;
}
