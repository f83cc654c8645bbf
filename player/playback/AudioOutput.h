#pragma once
// The audio end of the engine's pipelines: the sinks (the desktop's default output, or a silent one
// that keeps real time where no device opens) and the chain in front of them (ReplayGain, balance,
// volume).
#include "player/common/EqualizerGains.h"
#include "player/playback/GstSupport.h"

#include <QString>

namespace audio_output {

// A sink that keeps to the clock and plays to nothing, so that playback still proceeds in real
// time and reaches the end of the file.
gstsupport::ElementPtr makeSilentSink();

// The desktop's default output, or the silent sink when no device opens; *problem says why there
// is no sound (empty when there is).
gstsupport::ElementPtr makeDesktopSink(QString *problem);

// The chain from playbin to the sink, as one bin with a "sink" pad, and the elements the engine
// steers in it. Balance and volume act on the samples themselves, right in front of the sink,
// past playbin's own queue (a second of sound), so that a change is heard at once; and they act
// the same whatever the sink (playbin would hand volume to a sink that implements it). ReplayGain
// comes first, so that the volume and balance act on the song at its level. The equalizer follows
// it and comes before the limiter, so that the limiter holds what raised bands lift past full
// scale: a preamp (volume) and two equalizer-10bands in a row, each set to the whole gain of a band,
// since one lifts a tone at a band's centre by half its setting in dB. At all zero each of the three
// stands aside (passthrough), and the samples go on unchanged.
struct Chain
{
    gstsupport::ElementPtr bin;
    gstsupport::ElementPtr replayGain; // rgvolume, at the fallback gain the engine chooses
    gstsupport::ElementPtr equalizer;  // a bin: the preamp and the bands
    gstsupport::ElementPtr limiter;    // rglimiter
    gstsupport::ElementPtr panorama;   // audiopanorama
    gstsupport::ElementPtr volume;     // volume
};
// Null bin when an element is missing or will not link.
Chain makeChain(GstElement *sink);

// Sets the preamp and the bands. Safe while the stream plays: the element takes new gains between
// buffers and keeps its filters' state, so the sound changes without a click.
void applyEqualizer(GstElement *equalizer, const EqualizerGains &gains);

// Hundredths of a dB as an amplitude factor.
double dbToGain(int hundredthsDb);
// audiopanorama's value for a balance in hundredths of a dB (positive attenuates the left channel).
float balanceToPanorama(int hundredthsDb);

// Whether bin holds, at any depth, an element made by the factory of that name.
bool containsFactory(GstElement *bin, const char *factoryName);

} // namespace audio_output
