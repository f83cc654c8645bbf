#pragma once
// The equalizer as the user sets it: on or off, a preamp and ten bands in whole dB (-12 to +12),
// the built-in presets and the user's own saved by name, and how all of it is kept in the user's
// store (under "SoftWare\Quenlo", as the other options are). No widgets: the dialog is a view of it.
//
// Stored as two texts, ASCII only whatever the names (they are percent-encoded):
//   "Equalizer"         on;preamp;b1,b2,...,b10            e.g. "1;-3;4,3,0,0,0,0,0,0,2,5"
//   "EqualizerPresets"  name=preamp;b1,...,b10|name=...    one entry per preset of the user's
// A text that does not read as that leaves the defaults (off, flat; no presets of the user's); a
// value beyond -12..12 is brought to the nearest end.
#include "player/common/EqualizerGains.h"
#include "player/settings/RegistryStore.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

class EqualizerSetting
{
public:
    static constexpr int kBands = EqualizerGains::kBands;
    static constexpr int kMinDb = -12;
    static constexpr int kMaxDb = 12;

    // A preamp and the bands, in dB.
    struct Curve
    {
        int preamp = 0;
        std::array<int, kBands> bands{};
        bool operator==(const Curve &) const = default;
    };

    // The bands' centres as the user reads them: "31 Hz" ... "16 kHz".
    static const std::array<QString, kBands> &bandLabels();
    // Flat, Rock, Pop, Jazz, Classical, Bass Boost, Treble Boost, Vocal, in that order.
    static const std::vector<std::pair<QString, Curve>> &builtInPresets();

    bool on() const { return on_; }
    void setOn(bool on) { on_ = on; }
    const Curve &curve() const { return curve_; }
    void setPreamp(int db) { curve_.preamp = clampDb(db); }
    void setBand(int band, int db);
    void setCurve(const Curve &curve);

    // The built-in presets, then the user's in the order saved.
    QStringList presetNames() const;
    const std::vector<std::pair<QString, Curve>> &userPresets() const { return user_; }
    // Takes the curve of the preset of that name; false when there is none.
    bool choosePreset(const QString &name);
    // Saves the curve in use under a name of the user's (trimmed); one already of the user's is
    // replaced. False for an empty name or a built-in preset's (compared regardless of case).
    bool savePreset(const QString &name);
    // Only the user's own can go; false when it is none of them.
    bool deletePreset(const QString &name);
    bool isBuiltIn(const QString &name) const;

    // What the engine applies: all zero when off.
    EqualizerGains gains() const;

    // The store's two texts (see above), and reading them back.
    QString encodeState() const;
    QString encodePresets() const;
    void decodeState(const QString &text);
    void decodePresets(const QString &text);

    static int clampDb(int db);

private:
    bool on_ = false;
    Curve curve_;
    std::vector<std::pair<QString, Curve>> user_;
};

inline const QString kEqualizerValue = QStringLiteral("Equalizer");
inline const QString kEqualizerPresetsValue = QStringLiteral("EqualizerPresets");
EqualizerSetting ReadEqualizer(const RegistryStore &store);
// A store that cannot be written keeps its old values, silently.
void WriteEqualizer(const RegistryStore &store, const EqualizerSetting &equalizer);
