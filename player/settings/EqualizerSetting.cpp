/*
 * Holds the equalizer's working curve and the user's named presets, and turns both into text and
 * back. Whatever changes the curve through the setters is clamped on the way in, and text read
 * from the store is clamped in readDb. Reading decodes a whole curve or nothing, so a damaged
 * state text leaves the object as it was. ReadEqualizer starts from a default object and feeds it
 * the two stored texts; WriteEqualizer encodes them again.
 */
#include "player/settings/EqualizerSetting.h"

#include "player/settings/Registry.h"
#include "player/settings/RegistryQuery.h"

#include <QUrl>
#include <algorithm>

namespace {

using Curve = EqualizerSetting::Curve;

// Values are taken as given, without clamping, so the numbers in the preset table must themselves
// lie within -12 to 12.
Curve curveOf(int preamp, std::array<int, EqualizerSetting::kBands> bands)
{
    Curve c;
    c.preamp = preamp;
    c.bands = bands;
    return c;
}

// "preamp;b1,...,b10"
QString encodeCurve(const Curve &curve)
{
    QStringList bands;
    for (const int band : curve.bands)
        bands << QString::number(band);
    return QString::number(curve.preamp) + QLatin1Char(';') + bands.join(QLatin1Char(','));
}

// Spaces around the number are accepted, but empty text or a fraction such as "3.5" gives nothing.
// A whole number out of range is clamped instead of refused: "20" gives 12.
std::optional<int> readDb(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return EqualizerSetting::clampDb(value);
}

// The text needs exactly one ';' and exactly kBands numbers after it, so "-3;4,3" gives nothing.
// One unreadable number rejects the whole curve, and callers never see a half-filled one.
std::optional<Curve> decodeCurve(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() != 2)
        return std::nullopt;
    const QStringList bands = parts[1].split(QLatin1Char(','));
    if (bands.size() != EqualizerSetting::kBands)
        return std::nullopt;
    Curve curve;
    const std::optional<int> preamp = readDb(parts[0]);
    if (!preamp)
        return std::nullopt;
    curve.preamp = *preamp;
    for (int i = 0; i < EqualizerSetting::kBands; ++i) {
        const std::optional<int> band = readDb(bands[i]);
        if (!band)
            return std::nullopt;
        curve.bands[std::size_t(i)] = *band;
    }
    return curve;
}

// Percent-encoding also covers the separators '|', '=', ';' and ',', so a name holding them cannot
// break up the stored list: "Rock|Mix" is kept as "Rock%7CMix".
QString encodeName(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString decodeName(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

} // namespace

int EqualizerSetting::clampDb(int db)
{
    return std::clamp(db, kMinDb, kMaxDb);
}

const std::array<QString, EqualizerSetting::kBands> &EqualizerSetting::bandLabels()
{
    // The order is that of the band indexes: index 0 is "31 Hz" and index 5 is "1 kHz".
    static const std::array<QString, kBands> labels = {
        QStringLiteral("31 Hz"), QStringLiteral("62 Hz"), QStringLiteral("125 Hz"), QStringLiteral("250 Hz"),
        QStringLiteral("500 Hz"), QStringLiteral("1 kHz"), QStringLiteral("2 kHz"), QStringLiteral("4 kHz"),
        QStringLiteral("8 kHz"), QStringLiteral("16 kHz")};
    return labels;
}

const std::vector<std::pair<QString, Curve>> &EqualizerSetting::builtInPresets()
{
    // The lifting presets take the preamp down by about their largest lift, so that a song
    // mastered near full scale keeps its peaks.
    static const std::vector<std::pair<QString, Curve>> presets = {
        {QStringLiteral("Flat"), curveOf(0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {QStringLiteral("Rock"), curveOf(-4, {5, 4, 3, 1, -1, -1, 1, 3, 4, 5})},
        {QStringLiteral("Pop"), curveOf(-3, {-1, 1, 3, 4, 3, 0, -1, -1, 1, 2})},
        {QStringLiteral("Jazz"), curveOf(-3, {3, 2, 1, 2, -1, -1, 0, 1, 2, 3})},
        {QStringLiteral("Classical"), curveOf(0, {0, 0, 0, 0, 0, 0, -4, -4, -4, -6})},
        {QStringLiteral("Bass Boost"), curveOf(-6, {8, 7, 5, 3, 1, 0, 0, 0, 0, 0})},
        {QStringLiteral("Treble Boost"), curveOf(-6, {0, 0, 0, 0, 0, 1, 3, 5, 7, 8})},
        {QStringLiteral("Vocal"), curveOf(-3, {-2, -3, -2, 1, 4, 4, 3, 1, 0, -2})},
    };
    return presets;
}

void EqualizerSetting::setBand(int band, int db)
{
    // An index outside 0 to kBands - 1 changes nothing.
    if (band >= 0 && band < kBands)
        curve_.bands[std::size_t(band)] = clampDb(db);
}

void EqualizerSetting::setCurve(const Curve &curve)
{
    // Goes through the setters so that a curve from a caller is clamped value by value.
    setPreamp(curve.preamp);
    for (int i = 0; i < kBands; ++i)
        setBand(i, curve.bands[std::size_t(i)]);
}

QStringList EqualizerSetting::presetNames() const
{
    QStringList names;
    for (const auto &[name, curve] : builtInPresets())
        names << name;
    for (const auto &[name, curve] : user_)
        names << name;
    return names;
}

// Ignores case and outer spaces, so " rock " counts as Rock and cannot be taken by a preset of the
// user's.
bool EqualizerSetting::isBuiltIn(const QString &name) const
{
    return std::any_of(builtInPresets().begin(), builtInPresets().end(),
                       [&](const auto &preset) { return preset.first.compare(name.trimmed(), Qt::CaseInsensitive) == 0; });
}

bool EqualizerSetting::choosePreset(const QString &name)
{
    using Presets = std::vector<std::pair<QString, Curve>>;
    // Built-in presets are searched first, and the name must match exactly, case included.
    // Choosing one replaces the curve but does not switch the equalizer on or off.
    for (const Presets *list : {&builtInPresets(), static_cast<const Presets *>(&user_)})
        for (const auto &[presetName, curve] : *list)
            if (presetName == name) {
                setCurve(curve);
                return true;
            }
    return false;
}

bool EqualizerSetting::savePreset(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A user preset with a built-in name would be hidden by it, since choosePreset stops at the
    // first match.
    if (trimmed.isEmpty() || isBuiltIn(trimmed))
        return false;
    for (auto &[presetName, curve] : user_)
        if (presetName == trimmed) {
            // Overwriting in place keeps the preset's position in presetNames. Among the user's
            // names case matters, so "Mine" and "mine" are two presets.
            curve = curve_;
            return true;
        }
    user_.emplace_back(trimmed, curve_);
    return true;
}

bool EqualizerSetting::deletePreset(const QString &name)
{
    const auto found = std::find_if(user_.begin(), user_.end(), [&](const auto &preset) { return preset.first == name; });
    if (found == user_.end())
        return false;
    user_.erase(found);
    return true;
}

EqualizerGains EqualizerSetting::gains() const
{
    EqualizerGains gains;
    // The curve itself stays in curve_ while the equalizer is off, so switching it on again brings
    // back the same sound.
    if (!on_)
        return gains;
    gains.preampDb = curve_.preamp;
    for (int i = 0; i < kBands; ++i)
        gains.bandsDb[std::size_t(i)] = curve_.bands[std::size_t(i)];
    return gains;
}

QString EqualizerSetting::encodeState() const
{
    // The curve is written even when off, so it survives a restart along with the switch.
    return QString::number(on_ ? 1 : 0) + QLatin1Char(';') + encodeCurve(curve_);
}

QString EqualizerSetting::encodePresets() const
{
    QStringList entries;
    for (const auto &[name, curve] : user_)
        entries << encodeName(name) + QLatin1Char('=') + encodeCurve(curve);
    return entries.join(QLatin1Char('|'));
}

void EqualizerSetting::decodeState(const QString &text)
{
    // Cuts at the first ';' only: "1;-3;4,..." gives "1" for the switch and leaves "-3;4,..." for
    // decodeCurve, which expects the second ';'.
    const int split = text.indexOf(QLatin1Char(';'));
    if (split < 0)
        return;
    const QString on = text.left(split).trimmed();
    const std::optional<Curve> curve = decodeCurve(text.mid(split + 1));
    // Both parts are checked before either member is set, so the switch and the curve change
    // together or not at all.
    if ((on != QLatin1String("0") && on != QLatin1String("1")) || !curve)
        return;
    on_ = on == QLatin1String("1");
    curve_ = *curve;
}

void EqualizerSetting::decodePresets(const QString &text)
{
    // Unlike decodeState, this replaces what was there: empty text leaves no user presets.
    user_.clear();
    // An entry that does not read is left out; the rest are kept.
    for (const QString &entry : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int split = entry.indexOf(QLatin1Char('='));
        if (split < 0)
            continue;
        const QString name = decodeName(entry.left(split)).trimmed();
        const std::optional<Curve> curve = decodeCurve(entry.mid(split + 1));
        const bool taken = std::any_of(user_.begin(), user_.end(), [&](const auto &p) { return p.first == name; });
        // Applies savePreset's rules to stored names too. When a name occurs twice, the first
        // readable entry wins.
        if (name.isEmpty() || isBuiltIn(name) || taken || !curve)
            continue;
        user_.emplace_back(name, *curve);
    }
}

EqualizerSetting ReadEqualizer(const RegistryStore &store)
{
    EqualizerSetting equalizer;
    const QVariant state = ReadRegistryValue(store, kRegistryKeyPath, kEqualizerValue, QString());
    // A stored value that is not a string is passed over, leaving the defaults.
    if (state.typeId() == QMetaType::QString)
        equalizer.decodeState(state.toString());
    const QVariant presets = ReadRegistryValue(store, kRegistryKeyPath, kEqualizerPresetsValue, QString());
    if (presets.typeId() == QMetaType::QString)
        equalizer.decodePresets(presets.toString());
    return equalizer;
}

void WriteEqualizer(const RegistryStore &store, const EqualizerSetting &equalizer)
{
    WriteRegistryValue(store, kRegistryKeyPath, kEqualizerValue, equalizer.encodeState(), REG_SZ);
    // Written even when there are no user presets; the empty text then replaces the old list, so a
    // deleted last preset does not come back.
    WriteRegistryValue(store, kRegistryKeyPath, kEqualizerPresetsValue, equalizer.encodePresets(), REG_SZ);
}
