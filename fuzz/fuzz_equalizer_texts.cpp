// The equalizer's two store texts, for any bytes: the first line is read as the state, the rest as
// the user's presets. Whatever they hold, the values read stay within the sliders' range, the
// presets' names are unique, none empty and none a built-in one's, and what is written back reads
// the same again.
#include "player/settings/EqualizerSetting.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

bool inRange(const EqualizerSetting::Curve &curve)
{
    bool ok = curve.preamp >= EqualizerSetting::kMinDb && curve.preamp <= EqualizerSetting::kMaxDb;
    for (const int band : curve.bands)
        ok = ok && band >= EqualizerSetting::kMinDb && band <= EqualizerSetting::kMaxDb;
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    EqualizerSetting eq;
    eq.decodeState(split < 0 ? text : text.left(split));
    eq.decodePresets(split < 0 ? QString() : text.mid(split + 1));
    if (!inRange(eq.curve()))
        __builtin_trap();
    QStringList names;
    for (const auto &[name, curve] : eq.userPresets()) {
        if (name.isEmpty() || eq.isBuiltIn(name) || names.contains(name) || !inRange(curve))
            __builtin_trap();
        names << name;
    }
    EqualizerSetting back;
    back.decodeState(eq.encodeState());
    back.decodePresets(eq.encodePresets());
    if (back.on() != eq.on() || back.curve() != eq.curve() || back.userPresets() != eq.userPresets())
        __builtin_trap();
    return 0;
}
