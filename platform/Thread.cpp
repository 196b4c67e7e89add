#include "Thread.h"

#include "GuiThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {
std::atomic<TGuiThread*> installedGuiThread{nullptr};
} // namespace

TGuiThread* TGuiThread::Installed() {
    return installedGuiThread.load(std::memory_order_acquire);
}

void TGuiThread::Install(TGuiThread* thread) {
    installedGuiThread.store(thread, std::memory_order_release);
}

void TGuiThread::Run(TThreadHandle& handle, std::uint64_t call) {
    handle.RunCall(call);
}

void TThreadHandle::Terminate() {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    if (call_.state == Call::Waiting) {
        call_.state = Call::Cancelled;
    }
    wake_.notify_all();
}

bool TThreadHandle::Terminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
}

bool TThreadHandle::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void TThreadHandle::WaitFor() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return finished_ || !started_; });
}

void TThreadHandle::MarkStarted() {
    std::lock_guard lock(mutex_);
    started_ = true;
}

void TThreadHandle::MarkFinished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    wake_.notify_all();
}

void TThreadHandle::Wake() {
    // Under the lock, so that a waiter between looking at its condition and
    // starting to wait cannot miss it.
    std::lock_guard lock(mutex_);
    wake_.notify_all();
}

TThreadHandle::Wait TThreadHandle::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool TThreadHandle::WaitUntil(const std::function<bool()>& ready) {
    std::unique_lock lock(mutex_);
    waiting_ = Wait::Condition;
    wake_.wait(lock, [&] { return terminated_ || ready(); });
    waiting_ = Wait::None;
    return !terminated_;
}

bool TThreadHandle::SleepFor(int milliseconds) {
    std::unique_lock lock(mutex_);
    waiting_ = Wait::Sleep;
    const bool woken = wake_.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                                      [this] { return terminated_; });
    waiting_ = Wait::None;
    return !woken;
}

bool TThreadHandle::RunOnGuiThread(const std::function<void()>& method) {
    TGuiThread* gui = TGuiThread::Installed();
    if (!gui) {
        return false;
    }
    std::uint64_t number;
    {
        std::lock_guard lock(mutex_);
        if (terminated_) {
            return false;
        }
        number = call_.number + 1;
        // The method stays on the worker's stack: the worker waits below
        // until the call has run or was cancelled.
        call_ = Call{&method, number, Call::Waiting};
    }
    // Posted, never a blocking call into the GUI thread: that thread may be
    // the one waiting for this one at shutdown, and Terminate must be able
    // to release us.
    if (!gui->Post(shared_from_this(), number)) {
        std::lock_guard lock(mutex_);
        if (call_.number == number && call_.state == Call::Waiting) {
            call_.state = Call::Cancelled;
        }
        return false;
    }
    std::unique_lock lock(mutex_);
    waiting_ = Wait::HandOver;
    wake_.wait(lock,
               [this] { return call_.state == Call::Done || call_.state == Call::Cancelled; });
    waiting_ = Wait::None;
    return call_.state == Call::Done;
}

void TThreadHandle::RunCall(std::uint64_t number) {
    const std::function<void()>* method;
    {
        std::lock_guard lock(mutex_);
        if (call_.number != number || call_.state != Call::Waiting) {
            return; // cancelled by Terminate; the worker has moved on
        }
        call_.state = Call::Running;
        method = call_.method;
    }
    struct Finish {
        TThreadHandle* handle;
        ~Finish() {
            {
                std::lock_guard lock(handle->mutex_);
                handle->call_.state = Call::Done;
            }
            // After the lock is let go, so that the worker, woken, does not
            // have to wait for it: the handle lives on in the posted call.
            handle->wake_.notify_all();
        }
    } finish{this};
    (*method)();
}

TThread::TThread(bool createSuspended) : CreateSuspended(createSuspended) {}

TThread::~TThread() {
    TerminateAndJoin();
}

void TThread::TerminateAndJoin() {
    // A thread deleting itself has detached first, so it never joins itself.
    if (thread_.joinable()) {
        handle_->Terminate();
        thread_.join();
    }
}

void TThread::Start() {
    std::lock_guard lock(startMutex_);
    if (!thread_.joinable() && !handle_->Finished()) {
        handle_->MarkStarted();
        thread_ = std::thread([this] { Run(); });
    }
}

void TThread::Run() {
#ifdef __linux__
    // The kernel may let a sleep run up to the thread's timer slack late, 50
    // microseconds by default: 5 % of a 1 ms pace. One microsecond keeps sleeps to their length
    // without giving up the kernel's coalescing of timers altogether.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
    try {
        Execute();
    } catch (...) {
        // A worker has nobody to report to; it ends like a returning Execute.
    }
    const bool freeSelf = FreeOnTerminate;
    // From here on the owner may destroy what Execute used; this object is
    // touched only to delete itself.
    handle_->MarkFinished();
    if (freeSelf) {
        {
            // An Execute that returns at once may get here before Start has
            // stored the thread it runs on.
            std::lock_guard lock(startMutex_);
            thread_.detach();
        }
        delete this;
    }
}

void TThread::Synchronize(const std::function<void()>& method) {
    if (const TGuiThread* gui = TGuiThread::Installed(); gui && gui->IsCurrent()) {
        method();
        return;
    }
    handle_->RunOnGuiThread(method);
}

void TThread::Sleep(int milliseconds) {
    handle_->SleepFor(milliseconds);
}
