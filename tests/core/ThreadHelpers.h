#pragma once

#include "Thread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Waits, delivering nothing, until the thread waits for that; false when it
// does not within a time only a fault reaches.
inline bool WaitsFor(const TThreadHandle& handle, TThreadHandle::Wait wait) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (handle.Waiting() != wait) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Waits, delivering nothing, until the thread has ended; false when it does
// not within a time only a fault reaches (a hand-over that stopping did not
// release, say).
inline bool Ends(const TThreadHandle& handle) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!handle.Finished()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Hands `body` over once and notes whether Synchronize came back.
class HandingOver final : public TThread {
public:
    explicit HandingOver(std::function<void()> body) : TThread(false), body_(std::move(body)) {
        Start();
    }
    ~HandingOver() override { TerminateAndJoin(); }
    std::atomic<bool> returned{false};

protected:
    void Execute() override {
        Synchronize(body_);
        returned = true;
    }

private:
    std::function<void()> body_;
};
