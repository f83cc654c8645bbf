#pragma once
// ReplayGain as a stream plays: the gains each stream's tags give, taken out of the tags as they
// pass the output (so that rgvolume never reads them itself and carries one song's gain into the
// next where songs follow without a gap), and the gain of the mode chosen set on the output's
// rgvolume and rglimiter in step with the samples.
//
// Tags arrive on a streaming thread, the mode from the engine's thread: a mutex of its own guards
// both.
#include "player/playback/ReplayGain.h"

#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstTagList GstTagList;

class StreamGain
{
public:
    // The output's rgvolume and rglimiter, which outlive every call.
    StreamGain(GstElement *replayGain, GstElement *limiter);

    void setMode(ReplayGainMode mode);
    // The equalizer lifts some band or its preamp: the limiter holds full scale then too.
    void setEqualizerLifts(bool lifts);
    // A new stream starts: it brings its own gains, or none.
    void streamStarted();
    // Takes the gains out of a tag list; returns the list without them (a new one, owned by the
    // caller), or null when it held none.
    GstTagList *takeGains(const GstTagList *tags);

private:
    void apply(); // with mutex_ held

    std::mutex mutex_;
    GstElement *const replayGain_;
    GstElement *const limiter_;
    ReplayGainMode mode_ = ReplayGainMode::Off;
    bool equalizerLifts_ = false;
    ReplayGains gains_;
};
