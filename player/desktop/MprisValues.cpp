/*
 * Converts between the player's terms and those of MPRIS: slider steps and amplitude, seconds and
 * microseconds, states and words, a song and its metadata map. It also turns a client's URI into
 * something the player can open. The functions keep no state. Where a client's value can be
 * unusable, the result is an empty optional or a Failure with the reason, and the adaptor then
 * enters no command.
 */
#include "player/desktop/MprisValues.h"

#include "player/common/FileKinds.h"
#include "player/common/LocalPath.h"
#include "player/common/TextBound.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace mpris {

namespace {

// Hundredths of a decibel per decade of amplitude: 20 dB, times 100.
constexpr double kPerDecade = 2000.0;

// Without the NULs that pad tag fields, and bounded as the window bounds what it draws: a panel
// is no place for a megabyte of title.
QString withoutPadding(QString text)
{
    // Padding goes first, so the bound is applied only to the text that remains.
    text.remove(QChar(u'\0'));
    return common::boundedText(std::move(text));
}

} // namespace

double AmplitudeFromVolume(int hundredthsDb)
{
    // The double divisor keeps the fraction: -600 / 2000.0 is -0.3, giving about 0.501. With
    // limits of -3000 and 0 the result runs from about 0.032 to 1, so even the lowest slider place
    // does not read as 0.
    return std::pow(10.0, std::clamp(hundredthsDb, kVolumeMin, kVolumeMax) / kPerDecade);
}

std::optional<int> VolumeFromAmplitude(double amplitude)
{
    // NaN fails both comparisons below and would reach the conversion to int, so it is turned away
    // first.
    if (std::isnan(amplitude))
        return std::nullopt;
    if (amplitude >= 1.0)
        return kVolumeMax;
    // Also catches zero and negative amplitudes, for which log10 has no finite result.
    if (amplitude <= AmplitudeFromVolume(kVolumeMin))
        return kVolumeMin;
    // The inverse of AmplitudeFromVolume, rounded to a whole step: 0.5 gives -602.06, so -602,
    // which reads back as about 0.50003.
    return std::clamp(int(std::lround(kPerDecade * std::log10(amplitude))), kVolumeMin, kVolumeMax);
}

QString PlaybackStatusName(MprisPlayback playback)
{
    switch (playback) {
    case MprisPlayback::Playing: return QStringLiteral("Playing");
    case MprisPlayback::Paused: return QStringLiteral("Paused");
    case MprisPlayback::Stopped: break;
    }
    // Reached for Stopped, and for a value outside the enumeration.
    return QStringLiteral("Stopped");
}

QString LoopStatusFor(bool repeat)
{
    return repeat ? QStringLiteral("Playlist") : QStringLiteral("None");
}

std::optional<bool> RepeatFor(const QString &loopStatus)
{
    if (loopStatus == QLatin1String("None"))
        return false;
    // Track is accepted as plain repeat, and LoopStatusFor then reports it as Playlist.
    if (loopStatus == QLatin1String("Playlist") || loopStatus == QLatin1String("Track"))
        return true;
    // Empty means an unknown word, while None gives an optional that holds false; callers must
    // test whether there is a value before reading it.
    return std::nullopt;
}

QDBusObjectPath NoTrack()
{
    return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

QDBusObjectPath TrackId(quint64 serial)
{
    return QDBusObjectPath(QStringLiteral("/org/quenlo/Quenlo/track/%1").arg(serial));
}

QVariantMap MetadataFor(const MprisSong &song, const QDBusObjectPath &trackId)
{
    QVariantMap map;
    // With no file open, the passed id is ignored and the map holds the NoTrack id alone.
    if (song.path.isEmpty()) {
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(NoTrack()));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId));
    // A length not known yet (the engine answers an open later) is left out rather than told as 0;
    // it comes with the Metadata change once it is known.
    if (song.lengthSeconds > 0.0)
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(Microseconds(song.lengthSeconds)));
    map.insert(QStringLiteral("xesam:title"), withoutPadding(song.title));
    if (file_kinds::IsStreamUrl(song.path)) {
        // A station: its address, and an artist only where the stream told one.
        if (!song.artist.isEmpty())
            map.insert(QStringLiteral("xesam:artist"), QStringList{withoutPadding(song.artist)});
        map.insert(QStringLiteral("xesam:url"), song.path);
    } else {
        // The artist is a list of strings in MPRIS, even for one name. Unlike a station, a local
        // file gets the entry even when the tag is empty.
        map.insert(QStringLiteral("xesam:artist"), QStringList{withoutPadding(song.artist)});
        map.insert(QStringLiteral("xesam:album"), withoutPadding(song.album));
        map.insert(QStringLiteral("xesam:url"),
                   QUrl::fromLocalFile(QFileInfo(song.path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    }
    if (!song.artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), song.artUrl);
    return map;
}

qint64 Microseconds(double seconds)
{
    // Infinite, NaN and negative times become 0, as rounding a non-finite value has no defined
    // result.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::llround(seconds * 1e6));
}

double Seconds(qint64 microseconds)
{
    // Keeps the sign, unlike Microseconds, because a backward Seek arrives as a negative offset:
    // -5000000 gives -5.0.
    return double(microseconds) / 1e6;
}

common::Outcome<QString> LocalFileFromUri(const QString &uri)
{
    using common::PathRefusal;
    const common::LocalPath read = common::ReadLocalPath(
        uri, {}, {.plainPaths = false, .relative = false, .fileUris = true, .tidy = common::Tidy::Always, .streams = true});
    // There is no default: a refusal without a case would run on to the checks below as if the
    // path had been accepted, so a new one needs its own line.
    switch (read.refusal) {
    case PathRefusal::None: break;
    case PathRefusal::Nul: return common::Failure{QStringLiteral("The URI holds a NUL character")};
    // %00 decodes to a NUL, which would cut the path short where the file system reads it.
    case PathRefusal::EncodedNul: return common::Failure{QStringLiteral("The file's path holds a NUL character")};
    case PathRefusal::OtherScheme:
    case PathRefusal::PlainPath:
    case PathRefusal::Relative:
        return common::Failure{QStringLiteral("Only file, http and https URIs can be opened: %1").arg(uri)};
    case PathRefusal::BadAddress: return common::Failure{QStringLiteral("Not a valid station address: %1").arg(uri)};
    case PathRefusal::OtherHost: return common::Failure{QStringLiteral("The file is not on this machine: %1").arg(uri)};
    case PathRefusal::QueryOrFragment:
        return common::Failure{QStringLiteral("A file URI has no query or fragment: %1").arg(uri)};
    case PathRefusal::NotAbsolute: return common::Failure{QStringLiteral("Not an absolute file path: %1").arg(uri)};
    case PathRefusal::Empty:
    case PathRefusal::Undecodable: return common::Failure{QStringLiteral("Not a valid URI: %1").arg(uri)};
    }
    // A station address has no file on disk, so it returns before the checks that would refuse it.
    if (file_kinds::IsStreamUrl(read.path))
        return read.path;
    const QFileInfo info(read.path);
    if (!info.exists())
        return common::Failure{QStringLiteral("No such file: %1").arg(read.path)};
    // Turns away directories, which pass the test for existence.
    if (!info.isFile())
        return common::Failure{QStringLiteral("Not a file: %1").arg(read.path)};
    return read.path;
}

} // namespace mpris
