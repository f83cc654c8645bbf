#pragma once
// The audio end of the engine's pipelines: the sinks (the desktop's default output, or a silent one
// that keeps real time where no device opens) and the chain in front of them (ReplayGain, balance,
// volume).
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
// comes first, so that the volume and balance act on the song at its level.
struct Chain
{
    gstsupport::ElementPtr bin;
    gstsupport::ElementPtr replayGain; // rgvolume, at the fallback gain the engine chooses
    gstsupport::ElementPtr limiter;    // rglimiter
    gstsupport::ElementPtr panorama;   // audiopanorama
    gstsupport::ElementPtr volume;     // volume
};
// Null bin when an element is missing or will not link.
Chain makeChain(GstElement *sink);

// Hundredths of a dB as an amplitude factor.
double dbToGain(int hundredthsDb);
// audiopanorama's value for a balance in hundredths of a dB (positive attenuates the left channel).
float balanceToPanorama(int hundredthsDb);

// Whether bin holds, at any depth, an element made by the factory of that name.
bool containsFactory(GstElement *bin, const char *factoryName);

} // namespace audio_output
