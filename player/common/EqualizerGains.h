#pragma once
// What the equalizer asks of the sound, as the engine takes it: a preamp and the gain of each of the
// ten bands of GStreamer's equalizer-10bands, in dB. All zero leaves the samples as they are; the
// settings (on or off, presets) make it, the engine applies it.
#include <array>

struct EqualizerGains
{
    static constexpr int kBands = 10;
    double preampDb = 0.0;
    std::array<double, kBands> bandsDb{};

    bool operator==(const EqualizerGains &) const = default;
    // Some gain above 0 dB: the sound may be lifted past full scale.
    bool lifts() const
    {
        bool any = preampDb > 0.0;
        for (const double band : bandsDb)
            any = any || band > 0.0;
        return any;
    }
};
