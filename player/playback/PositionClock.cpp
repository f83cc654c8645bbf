#include "player/playback/PositionClock.h"

#include <algorithm>

namespace {

// A change of the pipeline's place smaller than this is no step; stepping on at every sample for
// kRunsFor, it runs.
constexpr double kPlaceMoved = 0.001;
constexpr std::chrono::milliseconds kRunsFor{100};
// The furthest the place runs on by the clock alone while the output holds: an output that never
// starts does not have the song seem to play on to its end.
constexpr double kMaxHoldLead = 2.0;
// How far below the place of the song before the pipeline must tell before it is the new song's.
constexpr double kStaleMargin = 0.001;

} // namespace

PositionClock PositionClock::afterFollow(std::optional<double> place)
{
    PositionClock clock;
    clock.staleFrom_ = place && *place > 0.0 ? *place : -1.0;
    return clock;
}

void PositionClock::setPlace(double seconds)
{
    told_ = seconds;
    staleFrom_ = -1.0;
    hold_.active = false;
}

void PositionClock::beginHold(Time now)
{
    hold_ = Hold{};
    hold_.active = true;
    hold_.from = told_;
    hold_.since = now;
}

double PositionClock::read(std::optional<double> place, bool playing, double limit, Time now) const
{
    PositionClock copy = *this;
    return copy.observe(place, playing, limit, now);
}

double PositionClock::observe(std::optional<double> place, bool playing, double limit, Time now)
{
    const bool toldOne = place && *place >= 0.0;
    const double seconds = toldOne ? *place : -1.0;
    if (toldOne && staleFrom_ >= 0.0 && seconds >= staleFrom_ - kStaleMargin)
        return told_; // still the song before's place, just after the change of song
    if (toldOne)
        staleFrom_ = -1.0;
    if (hold_.active) {
        // The pipeline's place runs once it steps on at every sample for a while: the end of the
        // first buffer alone comes within a few hundredths of a second, then it stands.
        if (toldOne && !hold_.moved) {
            if (hold_.last >= 0.0 && seconds > hold_.last + kPlaceMoved) {
                if (hold_.steps++ == 0)
                    hold_.runSince = hold_.lastAt;
            } else {
                hold_.steps = 0;
            }
            hold_.last = seconds;
            hold_.lastAt = now;
            hold_.moved = hold_.steps >= 2 && now - hold_.runSince >= kRunsFor;
        }
        if (!hold_.moved) {
            // The place played since playing began, or the pipeline's where it is further on;
            // paused or stopped, it stands where it was told last.
            if (playing) {
                const double played = std::chrono::duration<double>(now - hold_.since).count();
                const double clock = hold_.from + std::clamp(played, 0.0, kMaxHoldLead);
                told_ = std::clamp(std::max({told_, clock, seconds}), 0.0, limit);
            }
            return told_;
        }
        // Running, but behind what was told: the place waits for the output to catch up.
        if (seconds < told_)
            return told_;
        hold_.active = false;
    }
    if (toldOne)
        told_ = std::clamp(seconds, 0.0, limit);
    return told_;
}
