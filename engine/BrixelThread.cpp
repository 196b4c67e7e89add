#include "BrixelThread.h"

#include "BrixelGame.h"
#include "Sleep.h"

BrixelThread::BrixelThread(BrixelGame& game, bool createSuspended, std::function<void(int)> sleep,
                           std::function<void(bool)> fineTimer)
    : TThread(createSuspended), game_(game), sleep_(std::move(sleep)),
      fineTimer_(std::move(fineTimer)) {
    if (!sleep_) {
        sleep_ = [this](int ms) { Sleep(ms); };
    }
    if (!fineTimer_) {
        fineTimer_ = UseFineTimer;
    }
    game_.State.OnChange = [handle = Handle()] { handle->Wake(); };
    if (!CreateSuspended) {
        Start();
    }
}

void BrixelThread::SyncTick() {
    game_.Tick();
}

void BrixelThread::HoldFineTimer(bool hold) {
    if (hold != fineTimerHeld_) {
        fineTimerHeld_ = hold;
        fineTimer_(hold);
    }
}

void BrixelThread::Execute() {
    while (!Terminated()) {
        if (game_.State == gsRunning) {
            HoldFineTimer(true);
            Synchronize([this] { SyncTick(); });
            // Read after the tick, so a level step it made sets this sleep.
            sleep_(game_.LevelDelay());
        } else {
            // Idle, paused, over or locking: nothing to do until the state
            // changes, and every change wakes this wait. A look every 100 ms
            // would find the same state, only later.
            HoldFineTimer(false);
            WaitUntil([this] { return game_.State == gsRunning; });
        }
    }
    HoldFineTimer(false);
}
