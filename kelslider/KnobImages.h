#pragma once
// The knob's pictures: the built-in one, and the look it has while it is held.
#include <QImage>

// A 15 x 15 pixel shaded grey disc on black, lit from the upper left.
QImage BuiltInKnobImage();

// A darker copy of the knob image, shown while the knob is held so the user sees the grab.
QImage PressedKnobLook(const QImage &image);
