/*
 * Carries calls from other threads into the GUI thread by posting a message to a hidden window
 * that the GUI thread owns. Post stores the handle and the call number in one of the slots, or on
 * the heap when none is free, and the message carries only the slot number or the heap pointer.
 * The thread's message loop then reaches WindowProc, which finds the object in the window's user
 * data and lets Deliver take the call out and run it. The atomic bit mask used_ is what the two
 * sides share: a set bit means that the slot belongs to a call on its way.
 */
#include "Win32GuiThread.h"

#include "Thread.h"

namespace {

// wParam: the slot, or kNoSlot with the call on the heap in lParam.
constexpr UINT kHandOverMessage = WM_APP + 1;
// All bits set, so it can't be mistaken for a slot index, which runs from 0 to 7.
constexpr WPARAM kNoSlot = ~WPARAM(0);
constexpr wchar_t kClassName[] = L"TWin32GuiThread.HandOver";

} // namespace

// Owned by the message that carries its pointer once the post succeeds. Whoever receives that
// message frees it; Post frees it itself when the post fails.
struct TWin32GuiThread::HeapCall {
    std::shared_ptr<TThreadHandle> handle;
    std::uint64_t call;
};

TWin32GuiThread::TWin32GuiThread() : threadId_(GetCurrentThreadId()) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass); // fails harmlessly when registered already
    // A message-only window: never shown, never enumerated, yet its messages
    // go through every message loop of the thread.
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
    if (window_) {
        // Set only after creation: messages sent while the window is being created go to
        // DefWindowProcW, which needs no object.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

TWin32GuiThread::~TWin32GuiThread() {
    // Windows lets only the thread that created a window destroy it.
    if (window_ && IsCurrent()) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

bool TWin32GuiThread::IsCurrent() const {
    return GetCurrentThreadId() == threadId_;
}

int TWin32GuiThread::SlotsInUse() const {
    int n = 0;
    // Each step clears the lowest set bit, so the loop runs once per slot in use: 0101 becomes
    // 0100, then 0000, and n is 2.
    for (std::uint32_t used = used_.load(); used != 0; used &= used - 1) {
        ++n;
    }
    return n;
}

// True means that the message is queued, not that the call has run. On false the call will not run
// and its handle has been let go.
bool TWin32GuiThread::Post(std::shared_ptr<TThreadHandle> handle, std::uint64_t call) {
    if (!window_) {
        return false;
    }
    constexpr std::uint32_t all = (std::uint32_t(1) << kSlots) - 1;
    std::uint32_t used = used_.load(std::memory_order_relaxed);
    for (;;) {
        // With slots 0 and 2 in use, used is 00000101, free is 11111010 and bit is 00000010, which
        // claims slot 1.
        const std::uint32_t free = ~used & all;
        if (free == 0) {
            break;
        }
        const std::uint32_t bit = free & (~free + 1); // the lowest free slot
        if (!used_.compare_exchange_weak(used, used | bit, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
            // Another thread changed the mask, or the weak exchange failed spuriously. The
            // exchange has reloaded used, so the search starts again from the current mask.
            continue;
        }
        int slot = 0;
        while ((std::uint32_t(1) << slot) != bit) {
            ++slot;
        }
        slots_[slot].handle = std::move(handle);
        slots_[slot].call = call;
        // The slot's contents are published by the message queue's own lock.
        if (PostMessageW(window_, kHandOverMessage, WPARAM(slot), 0)) {
            return true;
        }
        Release(slot);
        return false;
    }
    // The handle is still ours here, since it is moved into a slot only after a successful claim.
    auto* onHeap = new HeapCall{std::move(handle), call};
    if (PostMessageW(window_, kHandOverMessage, kNoSlot, reinterpret_cast<LPARAM>(onHeap))) {
        return true;
    }
    delete onHeap;
    return false;
}

// The handle goes first and the bit last: once the bit is clear, another thread may claim the slot
// and write to it.
void TWin32GuiThread::Release(int slot) {
    slots_[slot].handle.reset();
    used_.fetch_and(~(std::uint32_t(1) << slot), std::memory_order_release);
}

void TWin32GuiThread::Deliver(WPARAM slot, LPARAM heapCall) {
    std::shared_ptr<TThreadHandle> handle;
    std::uint64_t call;
    if (slot == kNoSlot) {
        std::unique_ptr<HeapCall> onHeap(reinterpret_cast<HeapCall*>(heapCall));
        handle = std::move(onHeap->handle);
        call = onHeap->call;
    } else if (slot < WPARAM(kSlots)) {
        // Moved out before the call runs: the slot is free for the next
        // hand-over, which the worker may post while this one still runs.
        handle = std::move(slots_[slot].handle);
        call = slots_[slot].call;
        // The release pairs with the acquire in Post, so the next owner of the slot writes only
        // after the moves above are done.
        used_.fetch_and(~(std::uint32_t(1) << slot), std::memory_order_release);
    } else {
        return;
    }
    if (!handle) {
        return;
    }
    try {
        Run(*handle, call);
    } catch (...) {
        if (OnError) {
            OnError(std::current_exception());
        }
    }
}

LRESULT CALLBACK TWin32GuiThread::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == kHandOverMessage) {
        if (auto* self =
                reinterpret_cast<TWin32GuiThread*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            self->Deliver(wParam, lParam);
        } else if (wParam == kNoSlot) {
            // Without an object nobody can run the call, but the heap block still belongs to this
            // message.
            delete reinterpret_cast<HeapCall*>(lParam);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
