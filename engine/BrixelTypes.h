#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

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

// The game's state as the worker thread sees it: one atomic byte that it
// reads without a lock, and a call after every change, so that the worker
// can wait for the game to run instead of looking every so often.
class BrixelSharedState {
public:
    BrixelSharedState& operator=(BrixelGameState state) {
        value_.store(state);
        if (OnChange) {
            OnChange();
        }
        return *this;
    }
    operator BrixelGameState() const { return value_.load(); }
    BrixelGameState load() const { return value_.load(); }

    // Set by the worker thread's constructor, before the thread runs; called
    // on the thread that changes the state, the window's.
    std::function<void()> OnChange;

private:
    std::atomic<BrixelGameState> value_{gsIdle};
};
