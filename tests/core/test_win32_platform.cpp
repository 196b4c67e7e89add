#include "GdiFontEngine.h"
#include "Thread.h"
#include "ThreadHelpers.h"
#include "Win32GuiThread.h"

#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Counts the heap allocations of one thread, to see that a hand-over makes
// none. Keyed by thread id rather than a thread_local, whose first use on a
// thread may itself allocate.
namespace {
std::atomic<DWORD> countedThread{0};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (countedThread.load(std::memory_order_relaxed) == GetCurrentThreadId()) {
        ++allocations;
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Runs the GUI thread's messages until done() holds, for at most a time only
// a fault reaches.
bool PumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// The GUI thread of the test, installed for one case.
struct InstalledGuiThread {
    TWin32GuiThread gui;
    TGuiThread* before = TGuiThread::Installed();
    InstalledGuiThread() { TGuiThread::Install(&gui); }
    ~InstalledGuiThread() { TGuiThread::Install(before); }
};

// 32-bit pixels with a guard band: a stride wider than the width, the
// columns beyond it holding a value no drawing writes.
struct GuardedPixels {
    static constexpr std::uint32_t kBackground = 0xFF00FF00u; // opaque green
    static constexpr std::uint32_t kGuard = 0x00ABCDEFu;
    static constexpr int kPad = 8;
    std::vector<std::uint32_t> words;
    TPixelView view;

    GuardedPixels(int width, int height)
        : words(std::size_t(width + kPad) * std::size_t(height), kGuard) {
        view = TPixelView{words.data(), width, height, width + kPad};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                At(x, y) = kBackground;
            }
        }
    }
    std::uint32_t& At(int x, int y) { return words[std::size_t(y * view.stride + x)]; }
    bool GuardsKept() {
        for (int y = 0; y < view.height; ++y) {
            for (int x = view.width; x < view.stride; ++x) {
                if (At(x, y) != kGuard) {
                    return false;
                }
            }
        }
        return true;
    }
    // The smallest rectangle around every pixel that is no longer the
    // background; empty when none changed.
    TRect Ink() {
        TRect ink{view.width, view.height, 0, 0};
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                if (At(x, y) != kBackground) {
                    ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                           std::max(ink.Bottom, y + 1)};
                }
            }
        }
        return IsRectEmpty(ink) ? TRect{} : ink;
    }
    bool AllOpaque() {
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                if ((At(x, y) >> 24) != 0xFF) {
                    return false;
                }
            }
        }
        return true;
    }
    bool Contains(std::uint32_t value) {
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                if (At(x, y) == value) {
                    return true;
                }
            }
        }
        return false;
    }
};

TFont PanelFont() {
    TFont font;
    font.Size = 10;
    font.Style = fsBold;
    font.Color = clWebTomato;
    return font;
}

} // namespace

TEST_CASE("GDI text: Arial, or its metric twin where Arial is missing, at the design size") {
    TGdiFontEngine engine;
    const TFont font = PanelFont();
    const std::wstring face = engine.FaceName(font);
    INFO("face: ", std::string(face.begin(), face.end()));
    CHECK((face == L"Arial" || face == L"Liberation Sans"));
    // 10 points are 13 pixels; Arial's ascent and descent at 13 pixels.
    CHECK(engine.LineHeight(font) == 15);
    const int width = engine.TextWidth(font, "Level");
    CHECK(width > 20);
    CHECK(width < 45);
    // Measured at the design size even after drawing at another scale.
    GuardedPixels pixels(200, 60);
    engine.DrawText(pixels.view, 0, 0, 8, font, "Level");
    CHECK(engine.TextWidth(font, "Level") == width);
    CHECK(engine.LineHeight(font) == 15);
}

TEST_CASE("GDI text: the letters alone, in the font's colour, opaque, inside the text's cell") {
    TGdiFontEngine engine;
    const TFont font = PanelFont();
    const int width = engine.TextWidth(font, "Score");
    const int height = engine.LineHeight(font);

    GuardedPixels pixels(120, 40);
    engine.DrawText(pixels.view, 10, 5, kDesignQuarters, font, "Score");
    const TRect ink = pixels.Ink();
    REQUIRE(!IsRectEmpty(ink));
    CHECK(ink.Left >= 10 - 1);
    CHECK(ink.Right <= 10 + width + 1);
    CHECK(ink.Top >= 5);
    CHECK(ink.Bottom <= 5 + height);
    CHECK(ink.Width() >= width * 3 / 4);
    // Smoothed edges blend with what was there; the strokes' inside is the
    // colour itself, 0xFFRRGGBB.
    CHECK(pixels.Contains(0xFFFF6347u));
    CHECK(pixels.AllOpaque());
    CHECK(pixels.GuardsKept());
}

TEST_CASE("GDI text at a scale, and clipped at every edge") {
    TGdiFontEngine engine;
    const TFont font = PanelFont();

    GuardedPixels single(200, 80), twice(200, 80);
    engine.DrawText(single.view, 4, 4, 4, font, "Lines");
    engine.DrawText(twice.view, 4, 4, 8, font, "Lines");
    const TRect a = single.Ink(), b = twice.Ink();
    CHECK(std::abs(b.Width() - 2 * a.Width()) <= 3);
    CHECK(std::abs(b.Height() - 2 * a.Height()) <= 3);

    GuardedPixels small(30, 10);
    for (const TPoint at : {Point(-20, -6), Point(22, 4), Point(-200, 0), Point(0, 50)}) {
        engine.DrawText(small.view, at.x, at.y, 4, font, "Score");
    }
    CHECK(!IsRectEmpty(small.Ink()));
    CHECK(small.AllOpaque());
    CHECK(small.GuardsKept());
}

TEST_CASE("a worker's hand-over runs on the GUI thread, also inside a dialog's modal loop") {
    InstalledGuiThread installed;
    const DWORD guiThread = GetCurrentThreadId();
    struct Case {
        DWORD ranOn = 0;
        std::unique_ptr<HandingOver> worker;
    } run;

    // A dialog from a template in memory, ended by the hand-over. A hand-over
    // posted as a thread message would be dropped by the dialog's own loop,
    // and the timer would end it instead.
    struct alignas(4) {
        DLGTEMPLATE header;
        WORD menu = 0, windowClass = 0, title = 0;
    } dialog{};
    dialog.header.style = WS_POPUP | WS_CAPTION;
    dialog.header.cx = 50;
    dialog.header.cy = 20;
    const auto proc = [](HWND window, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        auto* run = reinterpret_cast<Case*>(GetWindowLongPtrW(window, DWLP_USER));
        if (message == WM_INITDIALOG) {
            run = reinterpret_cast<Case*>(lParam);
            SetWindowLongPtrW(window, DWLP_USER, lParam);
            SetTimer(window, 1, 30000, nullptr);
            run->worker = std::make_unique<HandingOver>([window, run] {
                run->ranOn = GetCurrentThreadId();
                EndDialog(window, 1);
            });
            return TRUE;
        }
        if (message == WM_TIMER) {
            EndDialog(window, 2);
            return TRUE;
        }
        return FALSE;
    };
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.header,
                                                   nullptr, proc, reinterpret_cast<LPARAM>(&run));
    // Under Wine a window needs an X display: scripts/test-windows.sh runs
    // the tests on one.
    REQUIRE_MESSAGE(result != -1, "no dialog could be made (error ", GetLastError(),
                    "); under Wine this test needs an X display");
    CHECK(result == 1);
    CHECK(run.ranOn == guiThread);
    REQUIRE(run.worker);
    run.worker->Handle()->WaitFor();
    CHECK(run.worker->returned);
}

TEST_CASE("a posted call keeps its thread handle until it is delivered, beyond the slots too") {
    InstalledGuiThread installed;
    std::vector<std::weak_ptr<TThreadHandle>> posted;
    for (int i = 0; i < 20; ++i) {
        auto handle = std::make_shared<TThreadHandle>();
        posted.push_back(handle);
        // Call 1 of a handle that waits for none: delivered, it does nothing.
        REQUIRE(installed.gui.Post(std::move(handle), 1));
    }
    for (const auto& handle : posted) {
        CHECK(!handle.expired());
    }
    CHECK(installed.gui.SlotsInUse() == 8);
    CHECK(PumpUntil([&] {
        for (const auto& handle : posted) {
            if (!handle.expired()) {
                return false;
            }
        }
        return true;
    }));
    CHECK(installed.gui.SlotsInUse() == 0);
}

TEST_CASE("a hand-over allocates nothing on the worker's side") {
    InstalledGuiThread installed;
    auto handle = std::make_shared<TThreadHandle>();
    int madeWhilePosting = 0;
    for (int i = 0; i < 100; ++i) {
        std::shared_ptr<TThreadHandle> copy = handle; // copied before counting
        countedThread = GetCurrentThreadId();
        const int before = allocations;
        const bool posted = installed.gui.Post(std::move(copy), 1);
        madeWhilePosting += allocations - before;
        countedThread = 0;
        REQUIRE(posted);
        REQUIRE(PumpUntil([&] { return installed.gui.SlotsInUse() == 0; }));
    }
    CHECK(madeWhilePosting == 0);
    CHECK(handle.use_count() == 1);
}

TEST_CASE("an error that escapes a delivered call is reported, and the worker goes on") {
    InstalledGuiThread installed;
    std::string reported;
    installed.gui.OnError = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported = e.what();
        }
    };
    HandingOver worker([] { throw std::runtime_error("tick failed"); });
    bool currentElsewhere = true;
    std::thread([&] { currentElsewhere = installed.gui.IsCurrent(); }).join();
    CHECK(!currentElsewhere);
    CHECK(installed.gui.IsCurrent());
    CHECK(PumpUntil([&] { return worker.returned.load(); }));
    CHECK(reported == "tick failed");
}
