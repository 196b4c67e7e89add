#pragma once

#include "Sleep.h"
#include "Thread.h"

// The design's floor: the worker's hand-over and sleep with nothing to do,
// holding the fine system timer as the game's worker does while it runs
// (where the system has one), so that what the game adds to its pace shows
// against what the system's sleep and the event loop cost anyway.
class FloorThread : public TThread {
public:
    explicit FloorThread(int delay) : TThread(true), delay_(delay) { Start(); }
    ~FloorThread() override { TerminateAndJoin(); }

protected:
    void Execute() override {
        UseFineTimer(true);
        while (!Terminated()) {
            Synchronize([] {});
            Sleep(delay_);
        }
        UseFineTimer(false);
    }

private:
    int delay_;
};
