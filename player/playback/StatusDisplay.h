#pragma once
// The status timer's work: the state word and m:ss/m:ss times in the status label, the seek knob
// following the play position, the scrolling caption, and the advance at the end of a song. The
// window owns the 500 ms timer and calls Timer1_Timer on each tick.
#include "player/playback/MediaEngine.h"
#include "player/playback/Transport.h"
#include "player/playback/TransportHost.h"

#include <QObject>
#include <QString>

#include <optional>

// The caption one step further left: its first character moved to its end. A character outside
// the basic plane moves as a whole, so the caption never shows half a surrogate pair.
QString RotateCaption(const QString &caption);

class StatusDisplay
{
public:
    static constexpr int kTimer1IntervalMs = 500;

    // All three must outlive the display; the transport supplies the Next action.
    StatusDisplay(MediaEngine &engine, TransportHost &host, Transport &transport);

    // One tick of Timer1. It waits its turn in the engine's queue as the clicks do.
    void Timer1_Timer();

private:
    void Tick();
    // The status label: the state word and the times the engine's reads give now.
    void ShowTimes(const QString &word);
    // The engine has answered every command given so far.
    void Answered();

    MediaEngine &engine_;
    TransportHost &host_;
    Transport &transport_;
    QObject turns_;              // the ticks waiting in the engine's queue go with the display
    bool tickWaiting_ = false;
    // The word of the last tick, while the engine has yet to answer that tick's move to the next song.
    std::optional<QString> movedOnWord_;
};
