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

// After Terminate: whether the thread ended without the GUI thread's help,
// as it must (stopping releases a hand-over still waiting). When it did not,
// `deliver` runs the GUI thread's queue until it has, so that the test
// fails saying so rather than hanging in a destructor that waits for it.
inline bool EndsOnItsOwn(const TThreadHandle& handle, const std::function<void()>& deliver) {
    if (Ends(handle)) {
        return true;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!handle.Finished() && std::chrono::steady_clock::now() < limit) {
        deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The message of a failed EndsOnItsOwn.
constexpr const char* kNotEnded =
    "waited 30 s for the thread to end once stopped, with its hand-over not delivered";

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
