#pragma once
// The media engine's play states, named once for every subsystem that reads them (the engine
// itself, the keys, the desktop's media controls) without their needing the engine.
struct PlayStates
{
    enum State { Stopped = 0, Paused = 1, Playing = 2, NoFile = 6 };
};
