#include "Sleep.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// The system timer's period calls of winmm.dll, taken from the system's
// folder alone: winmm.dll is not one the system always takes from there, so
// linked the usual way a file of that name beside the program (an unpacked
// zip among the downloads) would be loaded at start instead. Null where the
// system has none.
struct TimerPeriod {
    using Call = UINT(WINAPI*)(UINT);
    Call begin = nullptr;
    Call end = nullptr;
};

const TimerPeriod& SystemTimerPeriod() {
    static const TimerPeriod period = [] {
        TimerPeriod calls;
        if (HMODULE winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            calls.begin = reinterpret_cast<TimerPeriod::Call>(
                reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
            calls.end = reinterpret_cast<TimerPeriod::Call>(
                reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")));
        }
        return calls;
    }();
    return period;
}

} // namespace
#endif

void SleepMilliseconds(int milliseconds) {
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

void UseFineTimer([[maybe_unused]] bool fine) {
#ifdef _WIN32
    const TimerPeriod& period = SystemTimerPeriod();
    if (period.begin && period.end) {
        (fine ? period.begin : period.end)(1);
    }
#endif
}
