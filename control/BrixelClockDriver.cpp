#include "BrixelClockDriver.h"

#include <utility>

BrixelClockDriver::BrixelClockDriver(BrixelControl& control)
    : control_(control), pace_(control.Game()) {
    pace_.Game().HoldThread = false;
    control_.SetDriver(this);
}

BrixelClockDriver::~BrixelClockDriver() {
    control_.SetDriver(nullptr);
}

void BrixelClockDriver::Stop() {
    stopped_ = true;
    Ask(kNever);
}

void BrixelClockDriver::Ask(long long at) {
    asked_ = at;
    control_.FrontEnd().WakeAt(at);
}

void BrixelClockDriver::Wake(long long now) {
    if (stopped_) {
        return;
    }
    if (pace_.FlashWaiting()) {
        if (now < flashDue_) {
            Ask(flashDue_);
            return;
        }
        // The next picture, or the end of the lock and of the tick it
        // stopped: one picture per call, so that each is seen.
        pace_.ContinueLock();
        if (pace_.FlashWaiting()) {
            flashDue_ = now + BrixelPace::kFlashPause;
            Ask(flashDue_);
            return;
        }
        if (flashInTick_) {
            flashInTick_ = false;
            tickDue_ = now + pace_.DelayAfterTick();
        }
        RunHeldInputs(now);
        return;
    }
    while (!tickWaits_ && tickDue_ <= now) {
        if (!pace_.TickMayRun()) {
            tickWaits_ = true;
            break;
        }
        const long long ranAt = now - tickDue_ > kMostBehind ? now : tickDue_;
        pace_.Tick();
        if (pace_.FlashWaiting()) {
            flashInTick_ = true;
            flashDue_ = now + BrixelPace::kFlashPause;
            Ask(flashDue_);
            return;
        }
        tickDue_ = ranAt + pace_.DelayAfterTick();
    }
    Ask(tickWaits_ ? kNever : tickDue_);
}

void BrixelClockDriver::Input(long long now, std::function<void()> input) {
    if (pace_.FlashWaiting()) {
        held_.push_back(std::move(input));
        return;
    }
    input();
    AfterInput(now);
}

void BrixelClockDriver::RunHeldInputs(long long now) {
    // A tick that came due during a flash an input began waited for the
    // game, which was locking: it is due the moment the lock has ended.
    if (!tickWaits_ && tickDue_ < now) {
        tickDue_ = now;
    }
    while (!held_.empty() && !pace_.FlashWaiting()) {
        std::function<void()> input = std::move(held_.front());
        held_.pop_front();
        input();
    }
    AfterInput(now);
}

void BrixelClockDriver::AfterInput(long long now) {
    if (stopped_) {
        return;
    }
    if (pace_.FlashWaiting()) {
        // An input began it (Alt dropped a figure onto full rows).
        flashDue_ = now + BrixelPace::kFlashPause;
        Ask(flashDue_);
        return;
    }
    if (tickWaits_ && pace_.TickMayRun()) {
        tickWaits_ = false;
        tickDue_ = now;
    }
    Ask(tickWaits_ ? kNever : tickDue_);
}
