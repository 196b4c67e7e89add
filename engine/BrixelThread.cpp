#include "BrixelThread.h"

#include "BrixelGame.h"

BrixelThread::BrixelThread(BrixelGame& game, bool createSuspended, std::function<void(int)> sleep)
    : TThread(createSuspended), game_(game), sleep_(std::move(sleep)) {
    if (!sleep_) {
        sleep_ = [this](int ms) { Sleep(ms); };
    }
    game_.State.OnChange = [handle = Handle()] { handle->Wake(); };
    if (!CreateSuspended) {
        Start();
    }
}

void BrixelThread::SyncTick() {
    game_.Tick();
}

void BrixelThread::Execute() {
    while (!Terminated()) {
        if (game_.State == gsRunning) {
            Synchronize([this] { SyncTick(); });
            // Read after the tick, so a level step it made sets this sleep.
            sleep_(game_.LevelDelay());
        } else {
            // Idle, paused, over or locking: nothing to do until the state
            // changes, and every change wakes this wait. A look every 100 ms
            // would find the same state, only later.
            WaitUntil([this] { return game_.State == gsRunning; });
        }
    }
}
