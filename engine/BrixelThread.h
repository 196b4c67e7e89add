#pragma once

#include "Thread.h"

#include <functional>

class BrixelGame;

// Paces the game: while it runs, hands one tick over to the window's thread
// and then sleeps the level's delay; otherwise looks again every 100 ms.
// It only reads the game's State and Level itself.
class BrixelThread final : public TThread {
public:
    static constexpr int kIdlePoll = 100; // milliseconds

    // sleep replaces the interruptible sleep between looks (tests count it).
    BrixelThread(BrixelGame& game, bool createSuspended, std::function<void(int)> sleep = nullptr);
    ~BrixelThread() override { TerminateAndJoin(); }

    void SyncTick();

protected:
    void Execute() override;

private:
    BrixelGame& game_;
    std::function<void(int)> sleep_;
};
