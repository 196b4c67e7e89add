#pragma once

#include "Thread.h"

#include <functional>

class BrixelGame;

// Paces the game: while it runs, hands one tick over to the window's thread
// and then sleeps the level's delay. In every other state it waits until the
// state changes, without waking in between: the game's state wakes it. It
// only reads the game's State and Level itself.
class BrixelThread final : public TThread {
public:
    // sleep replaces the interruptible sleep after a tick, fineTimer the
    // request of a fine system timer (UseFineTimer); tests count them.
    BrixelThread(BrixelGame& game, bool createSuspended, std::function<void(int)> sleep = nullptr,
                 std::function<void(bool)> fineTimer = nullptr);
    ~BrixelThread() override { TerminateAndJoin(); }

    void SyncTick();

protected:
    void Execute() override;

private:
    // A fine timer while the game runs: its sleeps after a tick last 1 to
    // 100 ms and must last no longer. None while it waits for the state.
    void HoldFineTimer(bool hold);

    BrixelGame& game_;
    std::function<void(int)> sleep_;
    std::function<void(bool)> fineTimer_;
    bool fineTimerHeld_ = false;
};
