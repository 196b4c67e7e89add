#pragma once

#include "BrixelControl.h"
#include "BrixelPace.h"

#include <deque>
#include <functional>

// The game's pace for a host that may neither run a thread nor hold its own
// (a web page): it keeps no time of its own, and the host calls Wake with
// the time whenever the timer it was asked for (BrixelFrontEnd::WakeAt)
// fires. Each call runs every tick that is due by then, and at most one
// picture of a flash, whose pauses the driver keeps instead of the thread.
// While a flash runs, the host's inputs wait in order, as they wait behind
// a window's thread that the flash holds.
//
// Times are milliseconds on any clock that never goes back. On the driver's
// clock a tick takes no time: one that runs late, because the host's timer
// fires more coarsely than the fastest levels' delays, counts as ended when
// it was due, so that every due tick runs and the pace keeps to the
// levels' delays. A host that was held up longer than kMostBehind catches
// up no further than that.
class BrixelClockDriver final : public BrixelDriver {
public:
    static constexpr long long kNever = BrixelFrontEnd::kNever;
    static constexpr long long kMostBehind = 100;

    // Paces the control's game from now on, and attaches itself to it.
    explicit BrixelClockDriver(BrixelControl& control);
    ~BrixelClockDriver() override;
    BrixelClockDriver(const BrixelClockDriver&) = delete;
    BrixelClockDriver& operator=(const BrixelClockDriver&) = delete;

    // The host's timer fired.
    void Wake(long long now);
    // An input of the host (a key, a menu item, the activation, a dialog's
    // end...), which runs now, or once the flash under way has ended.
    void Input(long long now, std::function<void()> input);
    void Stop() override;

    // When the driver needs its next call; kNever until an input.
    long long NextWake() const { return asked_; }
    // A flash runs: inputs wait.
    bool Flashing() const { return pace_.FlashWaiting(); }

private:
    // After an input, or after the flash: a tick that waited for the game
    // to run becomes due, and a flash an input began keeps its first pause.
    void AfterInput(long long now);
    void RunHeldInputs(long long now);
    void Ask(long long at);

    BrixelControl& control_;
    BrixelPace pace_;
    std::deque<std::function<void()>> held_;
    long long tickDue_ = 0;
    // The next tick waits for the game to run: its due time passed while
    // the game did not run, or none has run yet.
    bool tickWaits_ = true;
    long long flashDue_ = 0;
    bool flashInTick_ = false; // the flash under way is a tick's
    bool stopped_ = false;
    long long asked_ = kNever;
};
