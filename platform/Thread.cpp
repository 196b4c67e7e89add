#include "Thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>

struct TThreadHandle::Call {
    enum State { Waiting, Running, Done, Cancelled };
    std::function<void()> method;
    State state = Waiting;
};

void TThreadHandle::Terminate() {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    if (pending_ && pending_->state == Call::Waiting) {
        pending_->state = Call::Cancelled;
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

bool TThreadHandle::SleepFor(int milliseconds) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                           [this] { return terminated_; });
}

bool TThreadHandle::RunOnGuiThread(const std::function<void()>& method) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return false;
    }
    auto call = std::make_shared<Call>();
    call->method = method;
    {
        std::lock_guard lock(mutex_);
        if (terminated_) {
            return false;
        }
        pending_ = call;
    }
    // A posted call, not a blocking queued connection: the GUI thread may be
    // the one waiting for this thread at shutdown, and Terminate must be able
    // to release us.
    QMetaObject::invokeMethod(
        app,
        [self = shared_from_this(), call] {
            {
                std::lock_guard lock(self->mutex_);
                if (call->state != Call::Waiting) {
                    return; // cancelled by Terminate; the worker has moved on
                }
                call->state = Call::Running;
            }
            struct Finish {
                TThreadHandle* handle;
                Call* call;
                ~Finish() {
                    std::lock_guard lock(handle->mutex_);
                    call->state = Call::Done;
                    handle->wake_.notify_all();
                }
            } finish{self.get(), call.get()};
            call->method();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return call->state == Call::Done || call->state == Call::Cancelled; });
    pending_.reset();
    return call->state == Call::Done;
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
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        method();
        return;
    }
    handle_->RunOnGuiThread(method);
}

void TThread::Sleep(int milliseconds) {
    handle_->SleepFor(milliseconds);
}
