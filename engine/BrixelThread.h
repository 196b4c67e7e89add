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
    // sleep replaces the interruptible sleep after a tick (tests count it).
    BrixelThread(BrixelGame& game, bool createSuspended, std::function<void(int)> sleep = nullptr);
    ~BrixelThread() override { TerminateAndJoin(); }

    void SyncTick();

protected:
    void Execute() override;

private:
    BrixelGame& game_;
    std::function<void(int)> sleep_;
};
