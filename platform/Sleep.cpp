#include "Sleep.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>
#endif

void SleepMilliseconds(int milliseconds) {
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

void UseFineTimer([[maybe_unused]] bool fine) {
#ifdef _WIN32
    if (fine) {
        timeBeginPeriod(1);
    } else {
        timeEndPeriod(1);
    }
#endif
}
