#pragma once
// The program's one pseudo-random generator. It starts every run from the same fixed state, so a
// "Randomize" before any shuffle pick gives the same order for the same list; only the shuffle picks
// reseed it from the clock.
#include <cstdint>

// Draws r with 0 <= r < 1 and returns the integer part of (n + 1) * r: 0 ... n (0 for n = -1).
int16_t RandomIndex(int16_t n);

// Reseeds the generator from the clock (the shuffle picks only).
void ReseedRandomFromClock();

// Puts the generator back to its fixed start state (a new run; tests).
void ResetRandomGenerator();
