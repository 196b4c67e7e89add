#pragma once

#include "BrixelControl.h"
#include "BrixelPace.h"
#include "Thread.h"

#include <functional>
#include <memory>

// The desktops' driver of the game's pace (BrixelPace.h): a worker thread
// that, while the game runs, hands one tick over to the window's thread and
// then sleeps the level's delay; in every other state it waits until the
// state changes, without waking in between: the game's state wakes it. It
// reads only the game's State and Level itself. The flash holds the window's
// thread inside the tick, as the game was designed.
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

    BrixelPace pace_;
    std::function<void(int)> sleep_;
    std::function<void(bool)> fineTimer_;
    bool fineTimerHeld_ = false;
};

// The worker as a window holds it: started with the window, asked to stop
// when it closes (the control does that), and seen to end before the game
// goes. The thread deletes itself; what is kept is its handle.
class BrixelWorker final : public BrixelDriver {
public:
    // Tests pass start false to drive the fall themselves, or replace the
    // worker's sleep after a tick to watch it.
    explicit BrixelWorker(BrixelControl& control, bool start = true,
                          std::function<void(int)> sleep = nullptr);
    // Releases a hand-over the worker may wait for and waits for its end.
    ~BrixelWorker() override;
    BrixelWorker(const BrixelWorker&) = delete;
    BrixelWorker& operator=(const BrixelWorker&) = delete;

    void Stop() override { handle_->Terminate(); }
    const std::shared_ptr<TThreadHandle>& Handle() const { return handle_; }

private:
    BrixelControl& control_;
    std::shared_ptr<TThreadHandle> handle_;
};
