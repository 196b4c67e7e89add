#include "BrixelThread.h"

#include "Sleep.h"

BrixelThread::BrixelThread(BrixelGame& game, bool createSuspended, std::function<void(int)> sleep,
                           std::function<void(bool)> fineTimer)
    : TThread(createSuspended), pace_(game), sleep_(std::move(sleep)),
      fineTimer_(std::move(fineTimer)) {
    if (!sleep_) {
        sleep_ = [this](int ms) { Sleep(ms); };
    }
    if (!fineTimer_) {
        fineTimer_ = UseFineTimer;
    }
    game.State.OnChange = [handle = Handle()] { handle->Wake(); };
    if (!CreateSuspended) {
        Start();
    }
}

void BrixelThread::SyncTick() {
    pace_.Tick();
}

void BrixelThread::HoldFineTimer(bool hold) {
    if (hold != fineTimerHeld_) {
        fineTimerHeld_ = hold;
        fineTimer_(hold);
    }
}

void BrixelThread::Execute() {
    while (!Terminated()) {
        if (pace_.TickMayRun()) {
            HoldFineTimer(true);
            Synchronize([this] { SyncTick(); });
            sleep_(pace_.DelayAfterTick());
        } else {
            // Idle, paused, over or locking: nothing to do until the state
            // changes, and every change wakes this wait. A look every 100 ms
            // would find the same state, only later.
            HoldFineTimer(false);
            WaitUntil([this] { return pace_.TickMayRun(); });
        }
    }
    HoldFineTimer(false);
}

BrixelWorker::BrixelWorker(BrixelControl& control, bool start, std::function<void(int)> sleep)
    : control_(control) {
    auto* thread = new BrixelThread(control.Game(), !start, std::move(sleep));
    thread->FreeOnTerminate = true;
    handle_ = thread->Handle();
    if (!start) {
        // Never started, so it will not delete itself.
        delete thread;
    }
    control_.SetDriver(this);
}

BrixelWorker::~BrixelWorker() {
    control_.SetDriver(nullptr);
    handle_->Terminate();
    handle_->WaitFor();
}
