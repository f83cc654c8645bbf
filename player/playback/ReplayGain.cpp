/*
 * Brings gains from tags to one scale, decibels against an 89 dB reference, and picks the one to
 * play with. Both readers of tag values end in TaggedGain, which refuses what is out of range.
 */
#include "player/playback/ReplayGain.h"

#include <cmath>

namespace {

// R128 gains are signed 16-bit numbers in the file.
constexpr int kR128Max = 32767;
// R128 aims at -23 LUFS and ReplayGain 2.0 at -18, which is 5 dB louder.
constexpr double kR128ToReplayGainDb = 5.0;
// ReplayGain's reference loudness.
constexpr double kReferenceDb = 89.0;

bool takenGain(double db)
{
    return std::isfinite(db) && std::abs(db) <= kMaxReplayGainDb;
}

} // namespace

std::optional<double> TaggedGain(double valueDb, std::optional<double> referenceDb)
{
    // A gain made for 83 dB gets 89 - 83 = 6 dB added.
    const double shift = referenceDb ? kReferenceDb - *referenceDb : 0.0;
    // The sum is checked too, since two values within range can add up to one beyond it.
    if (!takenGain(valueDb) || !takenGain(shift) || !takenGain(valueDb + shift))
        return std::nullopt;
    return valueDb + shift;
}

std::optional<double> ReplayGainFromR128(const QString &value)
{
    bool ok = false;
    const int q78 = value.trimmed().toInt(&ok, 10);
    if (!ok || q78 < -kR128Max - 1 || q78 > kR128Max)
        return std::nullopt;
    // The number counts 256ths of a decibel: -768 is -3 dB, and 2 dB after the shift.
    return TaggedGain(q78 / 256.0 + kR128ToReplayGainDb);
}

void TakeR128Comment(const QString &comment, ReplayGains &gains)
{
    const qsizetype equals = comment.indexOf(QLatin1Char('='));
    if (equals < 0)
        return;
    const QString name = comment.left(equals).trimmed();
    const QString value = comment.mid(equals + 1);
    if (name.compare(QLatin1String("R128_TRACK_GAIN"), Qt::CaseInsensitive) == 0) {
        // An unreadable value leaves the gain already held.
        if (const auto gain = ReplayGainFromR128(value))
            gains.track = gain;
    } else if (name.compare(QLatin1String("R128_ALBUM_GAIN"), Qt::CaseInsensitive) == 0) {
        if (const auto gain = ReplayGainFromR128(value))
            gains.album = gain;
    }
}

double ChosenGain(ReplayGainMode mode, const ReplayGains &gains)
{
    // Checked again here, as the fields can be filled without TaggedGain.
    const auto valid = [](const std::optional<double> &g) { return g && takenGain(*g); };
    switch (mode) {
    case ReplayGainMode::Off:
        return 0.0;
    case ReplayGainMode::Track:
        return valid(gains.track) ? *gains.track : valid(gains.album) ? *gains.album : 0.0;
    case ReplayGainMode::Album:
        return valid(gains.album) ? *gains.album : valid(gains.track) ? *gains.track : 0.0;
    }
    return 0.0;
}
