#pragma once

#include <chrono>

// When a window's picture may next go to the display server: at most once
// per refresh interval of its screen, and at once when nothing went out for a
// whole interval. A screen shows no more than one picture per refresh; what
// is pushed more often only costs the display server time, while a lone
// change (a key press) must not wait for a tick of anybody's timer.
class TPresentPacing {
public:
    using Clock = std::chrono::steady_clock;

    // The refresh interval of a screen that reports this rate. A screen that
    // reports nothing usable (0, NaN, negative, above 1000 Hz) counts as an
    // ordinary 60 Hz one.
    static Clock::duration IntervalFor(double hertz);

    Clock::duration Interval() const { return interval_; }
    void SetInterval(Clock::duration interval) { interval_ = interval; }

    // How long a picture ready at `now` waits before it may go out; zero
    // when it may go at once.
    Clock::duration WaitAt(Clock::time_point now) const;
    void Pushed(Clock::time_point now);

private:
    Clock::duration interval_ = IntervalFor(60);
    Clock::time_point last_{};
    bool pushedOnce_ = false;
};
