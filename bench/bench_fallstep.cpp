// Cost of one fall step (erase, paint, copy of the changed rectangle to the
// window) next to one whole-frame copy, the allocations a fall step makes,
// and what the worker's hand-over to the GUI thread costs per tick.
//   bench_fallstep [steps]

#include "BrixelGame.h"
#include "BrixelThread.h"
#include "CustomForm.h"
#include "FixedSettings.h"
#include "QtPlatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<long> g_allocations{0};

class Window : public TCustomForm {
public:
    Window() { canvas_.SetSize(263, 323); }
    TCanvas& Canvas() override { return canvas_; }
    void Update() override {}
    int ClientWidth() const override { return canvas_.Width(); }
    int ClientHeight() const override { return canvas_.Height(); }
    void SetClientWidth(int) override {}
    void SetClientHeight(int) override {}

private:
    TCanvas canvas_;
};

template <typename Fn> double NanosecondsPerCall(long calls, Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        fn();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / double(calls);
}

} // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallQtPlatform();
    const long steps = argc > 1 ? std::atol(argv[1]) : 2000000;

    Window window;
    FixedSettings settings;
    settings.linesPerLevel = 10;
    BrixelGame game(window, 0, settings);
    game.Random().SetSeed(1);
    game.NewGame();
    BrixelFigure& figure = *game.Figure();

    // Stay between row 0 and row 1 so every call is a pixel step, never a
    // row step or a lock.
    auto fallStep = [&] {
        if (figure.Offset() == 16)
            figure.ResetOffset();
        game.FallPixel();
    };
    for (int i = 0; i < 10000; ++i)
        fallStep(); // warm up

    const long before = g_allocations;
    const double step = NanosecondsPerCall(steps, fallStep);
    const long allocations = g_allocations - before;
    const double copy = NanosecondsPerCall(steps, [&] { game.PresentFigure(); });
    const double present = NanosecondsPerCall(steps / 20, [&] { game.Present(); });

    std::printf("fall step:        %9.1f ns\n", step);
    std::printf("  of which copy:  %9.1f ns (the changed rectangle only)\n", copy);
    std::printf("whole-frame copy: %9.1f ns\n", present);
    std::printf("ratio:            %9.2f fall steps per whole-frame copy\n", present / step);
    std::printf("allocations in %ld fall steps: %ld\n", steps, allocations);

    // The worker at level 30 (eight fall steps a tick, 1 ms sleep) for one
    // second of the GUI thread's event loop.
    FixedSettings fast;
    fast.level = 30;
    BrixelGame paced(window, 0, fast);
    paced.NewGame();
    std::atomic<long> ticks{0};
    auto* worker = new BrixelThread(paced, false, [&](int ms) {
        ticks += ms == 1; // the sleep after a tick; polls sleep 100 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    worker->FreeOnTerminate = true;
    auto handle = worker->Handle();
    QElapsedTimer clock;
    clock.start();
    const long allocationsBefore = g_allocations;
    const long ticksBefore = ticks;
    while (clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (paced.State == gsGameOver) {
            paced.NewGame(); // the figures only stack up; keep the game going
        }
    }
    const long tickCount = ticks - ticksBefore;
    const long handOverAllocations = g_allocations - allocationsBefore;
    handle->Terminate();
    handle->WaitFor();
    std::printf("worker ticks in 1 s at level 30: %ld\n", tickCount);
    std::printf("allocations per tick, hand-over included: %.2f\n",
                tickCount ? double(handOverAllocations) / double(tickCount) : 0.0);
    return allocations == 0 ? 0 : 1;
}
