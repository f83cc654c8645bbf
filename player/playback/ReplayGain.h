#pragma once
// ReplayGain: how loud a song is to be played, from what its tags say of it, so that songs (or
// whole albums) play at one loudness. The gain is applied by GStreamer's rgvolume and rglimiter in
// front of the player's own volume and balance, so the volume slider keeps its meaning.
#include <QString>

#include <optional>

enum class ReplayGainMode { Off = 0, Track = 1, Album = 2 };

// The gains a song's tags give, in dB relative to the ReplayGain reference (89 dB).
struct ReplayGains
{
    std::optional<double> track;
    std::optional<double> album;
};

// The most a gain may lift or cut, in dB, and still be taken: real tags stay well within it (the
// loudest masters want some -15 dB, the quietest recordings some +20 dB); beyond it a value is a
// broken or hostile tag, and the song plays as though it had no gain.
inline constexpr double kMaxReplayGainDb = 30.0;

// A gain as a tag gives it (dB, against the reference loudness the tags name, or 89 dB where they
// name none), against ReplayGain's reference: nothing where the value, the reference's shift or
// their sum lies beyond kMaxReplayGainDb (or is no number).
std::optional<double> TaggedGain(double valueDb, std::optional<double> referenceDb = std::nullopt);

// An Opus file's R128_TRACK_GAIN or R128_ALBUM_GAIN value: a whole number of 1/256 dB relative to
// the EBU R128 reference (-23 LUFS), which lies 5 dB below ReplayGain's. Nothing for text that is
// not such a number, or a gain TaggedGain does not take.
std::optional<double> ReplayGainFromR128(const QString &value);

// Takes the gains of one "NAME=value" comment where it is an R128 gain, leaving the rest.
void TakeR128Comment(const QString &comment, ReplayGains &gains);

// The gain to play at: Track prefers the track's gain and Album the album's, each falling back on
// the other, and a song without either plays at the fallback gain, 0 dB. Off: 0 dB. A gain beyond
// kMaxReplayGainDb counts as none.
double ChosenGain(ReplayGainMode mode, const ReplayGains &gains);
