#pragma once
// Small number and text helpers of the status display and the transport.
#include <QString>
#include <cstdint>

// Seconds as m:ss ("0:05", "1:15", "60:00"): whole seconds, sign dropped, no hours.
QString FormatTime(double seconds);

// The status label's word for an engine state, padded with spaces to 24 characters; empty for a
// state the player does not know.
QString StatusWord(int mediaState);

// Nearest whole number, halves to the even neighbour (179.5 -> 180, 2.5 -> 2).
double RoundHalfEven(double x);

// RoundHalfEven as a 32-bit integer, saturating at the type's limits; NaN gives 0.
int32_t RoundToInt32(double x);
