#pragma once

#include "BrixelGame.h"

// The game's pace: the one rule that both of its drivers run, whatever
// keeps the time.
//
//   - A tick (BrixelGame::Tick) runs only while the game runs. While it does
//     not, the next tick waits, and is due the moment the game runs again.
//   - The next tick is due DelayAfterTick() after the previous one ends,
//     read once it has ended, so that a level step it made counts already.
//   - A lock sequence with full rows shows five pictures kFlashPause apart,
//     and keys and ticks wait until it has ended.
//
// The drivers: the desktops' worker thread (desktop/BrixelThread), which
// sleeps between ticks and hands each over to the window's thread, where
// the flash holds the thread through its pauses; and the clock driver
// (control/BrixelClockDriver) of hosts that may neither run a thread nor
// hold theirs, which the host calls whenever its timer fires.
class BrixelPace {
public:
    static constexpr int kFlashPause = BrixelGame::kFlashPause;

    explicit BrixelPace(BrixelGame& game) : game_(game) {}

    bool TickMayRun() const { return game_.State == gsRunning; }
    void Tick() { game_.Tick(); }
    int DelayAfterTick() const { return game_.LevelDelay(); }

    // A flash whose pauses a driver keeps instead of the thread.
    bool FlashWaiting() const { return game_.FlashWaiting(); }
    void ContinueLock() { game_.ContinueLock(); }

    BrixelGame& Game() { return game_; }

private:
    BrixelGame& game_;
};
