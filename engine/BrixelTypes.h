#pragma once

#include <cstdint>

// Both enumerations keep their numbers: the state is shared with the worker
// thread as one byte.
enum BrixelGameState : std::uint8_t {
    gsIdle = 0,
    gsRunning = 1,
    gsPaused = 2,
    gsGameOver = 3,
    gsLocking = 4,
    gsInactive = 5,
};

enum BrixelPoolStyle : std::uint8_t {
    stEmpty = 0,
    stLines = 1,
    stPool = 2,
};
