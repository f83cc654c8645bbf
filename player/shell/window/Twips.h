#pragma once
// The window's layout is kept in twips; widgets are placed in device-independent pixels. This is the
// one place where the two meet: Qt's high-DPI scaling takes it from there to real pixels.
#include <cmath>

namespace twips {

inline constexpr double kPerPixel = 15.0;

// Fractions of a pixel round to the nearest pixel, so a slide of 50 fractional steps ends within
// half a pixel of its exact position.
inline int toPixels(double value)
{
    return static_cast<int>(std::lround(value / kPerPixel));
}

inline double fromPixels(double pixels)
{
    return pixels * kPerPixel;
}

} // namespace twips
