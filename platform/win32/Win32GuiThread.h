#pragma once

#include "GuiThread.h"
#include "WinApi.h"

#include <atomic>
#include <exception>
#include <functional>

// The hand-over through the GUI thread's message queue: a message posted to
// a message-only window of that thread. Every message loop dispatches it,
// those of modal dialogs, message boxes and open menus included; a thread
// message (PostThreadMessage) has no window, and those loops drop it.
// The posted call keeps its thread handle alive until it is delivered, in one
// of a few slots reused from call to call: posted on every fall step, it
// allocates nothing. When every slot is on its way, the heap serves.
class TWin32GuiThread final : public TGuiThread {
public:
    // On the thread that is to be the GUI thread.
    TWin32GuiThread();
    ~TWin32GuiThread() override;
    TWin32GuiThread(const TWin32GuiThread&) = delete;
    TWin32GuiThread& operator=(const TWin32GuiThread&) = delete;

    bool IsCurrent() const override;
    bool Post(std::shared_ptr<TThreadHandle> handle, std::uint64_t call) override;

    // Told of an error that escaped a delivered call, since none may leave a
    // window procedure; without it the error is dropped.
    std::function<void(std::exception_ptr)> OnError;

    // For tests: the slots that hold a call on its way now.
    int SlotsInUse() const;

private:
    static constexpr int kSlots = 8;
    struct Slot {
        std::shared_ptr<TThreadHandle> handle;
        std::uint64_t call = 0;
    };
    struct HeapCall;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Deliver(WPARAM slot, LPARAM heapCall);
    void Release(int slot);

    const DWORD threadId_;
    HWND window_ = nullptr;
    Slot slots_[kSlots];
    std::atomic<std::uint32_t> used_{0};
};
