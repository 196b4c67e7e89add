/*
 * Turns a refresh rate into an interval and tells how much of it is left since the last push
 * reported through Pushed.
 */
#include "PresentPacing.h"

#include <cmath>

TPresentPacing::Clock::duration TPresentPacing::IntervalFor(double hertz) {
    if (!(hertz > 0 && hertz <= 1000)) { // NaN fails every comparison
        hertz = 60;
    }
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / hertz));
}

TPresentPacing::Clock::duration TPresentPacing::WaitAt(Clock::time_point now) const {
    if (!pushedOnce_) {
        return Clock::duration::zero();
    }
    // At 60 Hz, a push 5 ms ago leaves about 11.7 ms to wait.
    const Clock::time_point next = last_ + interval_;
    return now >= next ? Clock::duration::zero() : next - now;
}

void TPresentPacing::Pushed(Clock::time_point now) {
    last_ = now;
    pushedOnce_ = true;
}
