#pragma once
// The place the engine tells in the song playing, worked out from what the pipeline says.
//
// Two things keep it from being the pipeline's place as it is:
// - A sound server that starts slowly keeps the pipeline's place at one value for up to a second
//   after playing begins (or after a seek while playing) while the sound already runs. Until that
//   place runs (it steps on at every sample for a tenth of a second), the place told is the one
//   playing began at plus the time played since; then the pipeline's is followed again, though
//   never behind a place already told.
// - Just after a song follows another without a gap, the output may still tell the place in the
//   song before for a moment: until it tells a place before that one, the new song is at its start.
//
// Plain arithmetic, no GStreamer: the engine samples the pipeline's place (observe) while a song
// plays and at each change of state, and a read works out the place from the samples so far and
// the one at hand without changing anything.
#include <chrono>
#include <optional>

class PositionClock
{
public:
    using Time = std::chrono::steady_clock::time_point;

    // A song just followed the one before, whose output stood at `place` (nothing, or 0: it told
    // none): the new song is at its start until the pipeline tells a place before that one.
    static PositionClock afterFollow(std::optional<double> place);

    // The place is `seconds`, and nothing is held (an open, a seek, a stop at the end).
    void setPlace(double seconds);
    // Playing begins (or goes on afresh after a seek) at the place last told: the output holds.
    void beginHold(Time now);
    void endHold() { hold_.active = false; }

    // Takes in the pipeline's place (nothing when it tells none) at now, and returns the place to
    // tell. `playing`: the song is playing (only then does the clock run on by itself); `limit`:
    // the song's length, or infinity while it is not known for certain.
    double observe(std::optional<double> place, bool playing, double limit, Time now);
    // What observe would return, without taking the sample in.
    double read(std::optional<double> place, bool playing, double limit, Time now) const;

    // The place told last.
    double told() const { return told_; }
    // Whether the clock needs samples while the song plays to judge the output.
    bool judging() const { return hold_.active || staleFrom_ >= 0.0; }

private:
    struct Hold
    {
        bool active = false;
        bool moved = false;   // the pipeline's place runs
        int steps = 0;        // samples in a row at which the pipeline's place stepped on
        double last = -1.0;   // the pipeline's place at the sample before (-1: none yet)
        double from = 0.0;    // the place when playing began
        Time since;           // when playing began
        Time lastAt;          // the sample before
        Time runSince;        // the sample the steps run from
    };

    double told_ = 0.0;
    double staleFrom_ = -1.0; // places from here on are the song before's
    Hold hold_;
};
