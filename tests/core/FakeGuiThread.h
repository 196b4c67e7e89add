#pragma once

#include "GuiThread.h"
#include "Thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// A GUI thread without a toolkit: the thread that makes it is the GUI
// thread, and the calls posted to it wait in a queue until the test runs
// them (Deliver), as an event loop would between two of its events.
class FakeGuiThread final : public TGuiThread {
public:
    FakeGuiThread() : before_(Installed()) { Install(this); }
    ~FakeGuiThread() override { Install(before_); }
    FakeGuiThread(const FakeGuiThread&) = delete;
    FakeGuiThread& operator=(const FakeGuiThread&) = delete;

    bool IsCurrent() const override { return std::this_thread::get_id() == thread_; }
    bool Post(std::shared_ptr<TThreadHandle> handle, std::uint64_t call) override {
        std::lock_guard lock(mutex_);
        if (refuse) {
            return false;
        }
        queue_.emplace_back(std::move(handle), call);
        posted_.notify_all();
        return true;
    }

    // Waits until a call is queued, for at most a time only a fault reaches.
    bool WaitForPost() {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(30), [this] { return !queue_.empty(); });
    }
    // Runs the calls queued so far; returns how many there were.
    int Deliver() {
        std::deque<std::pair<std::shared_ptr<TThreadHandle>, std::uint64_t>> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(queue_);
        }
        for (auto& [handle, call] : calls) {
            Run(*handle, call);
        }
        return int(calls.size());
    }

    bool refuse = false; // set before the worker posts

private:
    TGuiThread* before_;
    const std::thread::id thread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::pair<std::shared_ptr<TThreadHandle>, std::uint64_t>> queue_;
};
