#pragma once
// What can wait for the window: a step run once the window's first frame is on the screen, so that
// the work the user does not see yet (GStreamer's start, with its registry, plug-ins and sound
// server) does not compete with the picture the user waits for, for the processor, the disk and the
// loader.
#include <functional>

class QWidget;

// Runs `step` once, from the event loop, after `window`'s first paint (the whole frame, its
// children's included, handed to the window system), or `latestMs` after this call should no paint
// come by then (a window the system never shows). The step runs on the window's thread, never
// inside the paint, and not at all when the window goes first.
void AfterFirstPaint(QWidget &window, std::function<void()> step, int latestMs = 1000);
