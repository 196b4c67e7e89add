// The Windows program's main window and worker, cross-built, for the pace
// that bench/run-windows-bench.sh reports (under Wine on these machines,
// which is not Windows). Never part of the program itself.
//
//   bench_win32 pace [seconds] median time per tick at levels 0, 19 and 25
//                              with the real window and worker and the Win32
//                              hand-over, against the design's floor: the
//                              same hand-over and sleep doing no work, in
//                              the same run, the two taking turns; each for
//                              about that many seconds of ticks (at least 50
//                              ticks). Beside it, how long the GUI thread
//                              spent on each hand-over (median).
//
// Needs a display on which its window is the active one: a game whose
// application is not active pauses.

#include "Application.h"
#include "BrixelFormUnit.h"
#include "FixedSettings.h"
#include "FloorThread.h"
#include "VirtualKeys.h"
#include "Win32GuiThread.h"
#include "Win32Platform.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Settings that hold the level where the bench puts it.
using FixedLevel = FixedSettings;

// When the GUI thread takes each hand-over from its queue, before it runs:
// the moments the Linux bench takes from Qt's event filter.
std::vector<Clock::time_point> g_handOvers;
HWND g_handOverWindow = nullptr;
// How long the GUI thread spent on each hand-over: the tick itself, the
// copies to the window included.
std::vector<double> g_runs;

LRESULT CALLBACK HandOverHook(int code, WPARAM removed, LPARAM lParam) {
    if (code == HC_ACTION && removed == PM_REMOVE) {
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->hwnd == g_handOverWindow) {
            g_handOvers.push_back(Clock::now());
        }
    }
    return CallNextHookEx(nullptr, code, removed, lParam);
}

// Runs the thread's messages as the program's loop does, asleep while none
// come, until done() holds (looked at every 50 ms at most) or the limit
// passes.
void RunUntil(const std::function<bool()>& done, int limitMilliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMilliseconds);
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::min<long long>(left, 50)),
                                  QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            if (msg.hwnd == g_handOverWindow) {
                const auto start = Clock::now();
                DispatchMessageW(&msg);
                g_runs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            } else {
                DispatchMessageW(&msg);
            }
        }
        // As the program's own loop does once its queue runs empty.
        TApplication::Instance().Idle();
    }
}

double Median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The intervals between hand-overs and the time each took on the GUI thread,
// gathered over several spans.
struct Intervals {
    std::vector<double> ms;
    std::vector<double> runs;
    void Add(const std::vector<Clock::time_point>& times) {
        for (std::size_t i = 1; i < times.size(); ++i) {
            ms.push_back(
                std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
        }
        runs.insert(runs.end(), g_runs.begin(), g_runs.end());
    }
    double Median() { return ::Median(ms); }
    double MedianRun() { return ::Median(runs); }
};

int Pace(int seconds) {
    FixedLevel settings;
    TBrixelForm form(settings);
    form.Show(SW_SHOWNORMAL);
    g_handOverWindow = FindWindowExW(HWND_MESSAGE, nullptr, L"TWin32GuiThread.HandOver", nullptr);
    if (!g_handOverWindow) {
        std::fprintf(stderr, "bench_win32: no hand-over window\n");
        return 1;
    }
    const HHOOK hook =
        SetWindowsHookExW(WH_GETMESSAGE, HandOverHook, nullptr, GetCurrentThreadId());
    RunUntil([] { return false; }, 300);
    BrixelControl& control = form.Control();
    // The game and the floor take turns, so that what else the machine does
    // meanwhile weighs on both alike.
    constexpr int kRounds = 10;
    std::printf("%-6s %9s %9s %15s %9s %12s %15s %14s %14s\n", "level", "delay ms", "ticks",
                "median ms/tick", "ratio", "floor ratio", "over floor pts", "tick run ms",
                "floor run ms");
    for (int level : {0, 19, 25}) {
        settings.level = level;
        control.NewGameClick();
        const int delay = control.Game().LevelDelay();
        const long ticks = std::max(50L, seconds * 1000L / delay) / kRounds;
        // Room for every timestamp: nothing allocates while it measures.
        g_handOvers.reserve(std::size_t(ticks) + 16);
        g_runs.reserve(std::size_t(ticks) + 16);
        // Generous: on a loaded machine a tick takes several times its delay.
        const int limit = std::max(30000, seconds * 1000);
        Intervals game, floor;
        for (int round = 0; round < kRounds; ++round) {
            if (control.Game().State == gsPaused) {
                control.FormKeyDown(vk::Escape);
            }
            g_handOvers.clear();
            g_runs.clear();
            RunUntil(
                [&] {
                    if (control.Game().State == gsGameOver) {
                        control.NewGameClick(); // the figures only stack up; keep going
                    }
                    return long(g_handOvers.size()) >= ticks + 1;
                },
                limit);
            game.Add(g_handOvers);
            // The game stands still meanwhile: paused, its worker waits.
            if (control.Game().State == gsRunning) {
                control.FormKeyDown(vk::Escape);
            }
            g_handOvers.clear();
            g_runs.clear();
            {
                FloorThread floorThread(delay);
                RunUntil([&] { return long(g_handOvers.size()) >= ticks + 1; }, limit);
            }
            floor.Add(g_handOvers);
        }
        const std::size_t measured = game.ms.size();
        const double median = game.Median(), floorMedian = floor.Median();
        std::printf("%-6d %9d %9zu %15.3f %9.3f %12.3f %15.1f %14.3f %14.3f\n", level, delay,
                    measured, median, median / delay, floorMedian / delay,
                    100.0 * (median - floorMedian) / delay, game.MedianRun(), floor.MedianRun());
    }
    UnhookWindowsHookEx(hook);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "pace";
    const long count = argc > 2 ? std::atol(argv[2]) : 0;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    TApplication app(GetModuleHandleW(nullptr));
    app.Title = L"Qen Brixel";
    InstallWin32Platform();
    if (std::strcmp(mode, "pace") == 0) {
        return Pace(count > 0 ? int(count) : 5);
    }
    std::fprintf(stderr, "usage: bench_win32 pace [seconds]\n");
    return 2;
}
