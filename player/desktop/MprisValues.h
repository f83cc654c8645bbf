#pragma once
// The translations between the player's own values and the ones desktop media controls speak:
// the volume slider's decibels and an amplitude, the Repeat box and a loop status, a song and its
// metadata, a file URI and a local path. Plain functions, testable without a bus.
#include "player/common/Outcome.h"
#include "player/desktop/MprisHost.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace mpris {

// The volume slider's range, in hundredths of a decibel.
constexpr int kVolumeMin = -3000;
constexpr int kVolumeMax = 0;

// The slider's attenuation as an amplitude: 0 dB is 1.0, -30 dB about 0.032.
double AmplitudeFromVolume(int hundredthsDb);
// The nearest slider position for an amplitude; at or below the slider's quietest place its left
// end, above 1.0 its right end. Nothing for a value that is not a number.
std::optional<int> VolumeFromAmplitude(double amplitude);

QString PlaybackStatusName(MprisPlayback playback);  // "Playing", "Paused", "Stopped"

// The Repeat box has no single-song repeat: None when off, Playlist when on.
QString LoopStatusFor(bool repeat);
// What a written loop status asks of the Repeat box; Track asks for it on. Nothing for a word that
// is not a loop status.
std::optional<bool> RepeatFor(const QString &loopStatus);

// The track id for "no track".
QDBusObjectPath NoTrack();
// The id of the serial-th song opened in this run.
QDBusObjectPath TrackId(quint64 serial);

// The metadata of a song (only the track id when no file is open): the length in microseconds, the
// artist as a list, the path as a file URI. Tag padding (NULs) is left out of the texts.
QVariantMap MetadataFor(const MprisSong &song, const QDBusObjectPath &trackId);

// Seconds and the microseconds of the bus, both ways.
qint64 Microseconds(double seconds);
double Seconds(qint64 microseconds);

// A URI handed to the player to open: a file URI on this machine (common::ReadLocalPath) naming a
// file, or a station's http or https address. The local path, tidied (or the address), or the
// reason it was refused.
common::Outcome<QString> LocalFileFromUri(const QString &uri);

} // namespace mpris
