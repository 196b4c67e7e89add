#include "BrixelThread.h"
#include "FakeGuiThread.h"
#include "GameFixture.h"

#include <doctest/doctest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the worker asked of the system timer, in order: "+" for a fine
// timer, "-" for giving it back.
struct TimerLog {
    std::mutex mutex;
    std::string requests;
    void Add(bool fine) {
        std::lock_guard lock(mutex);
        requests += fine ? '+' : '-';
    }
    std::string Take() {
        std::lock_guard lock(mutex);
        return std::exchange(requests, {});
    }
};

// Delivers the worker's hand-overs until `done` holds; false when it does
// not within a time only a fault reaches.
template <typename Done> bool DeliverUntil(FakeGuiThread& gui, Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        gui.Deliver();
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST_CASE("the worker holds a fine system timer exactly while the game runs") {
    FakeGuiThread gui;
    GameFixture fx;
    TimerLog log;
    auto* worker = new BrixelThread(
        fx.game, false, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
        [&log](bool fine) { log.Add(fine); });
    worker->FreeOnTerminate = true;
    const auto handle = worker->Handle();
    const auto waitsForState = [&] { return handle->Waiting() == TThreadHandle::Wait::Condition; };

    // Idle: no timer asked for.
    REQUIRE(DeliverUntil(gui, waitsForState));
    CHECK(log.Take() == "");
    // A game runs: asked for once, however many ticks follow.
    fx.game.NewGame();
    REQUIRE(DeliverUntil(gui, [&] { return fx.game.Figure()->Offset() >= 3; }));
    CHECK(log.Take() == "+");
    // Paused: given back once the worker waits for the state.
    fx.game.State = gsPaused;
    REQUIRE(DeliverUntil(gui, waitsForState));
    CHECK(log.Take() == "-");
    // Resumed, then over: asked for, given back.
    fx.game.State = gsRunning;
    REQUIRE(DeliverUntil(gui, [&] { return log.Take() == "+"; }));
    fx.game.State = gsGameOver;
    REQUIRE(DeliverUntil(gui, waitsForState));
    CHECK(log.Take() == "-");
    // Stopped while the game runs: given back as the worker ends.
    fx.game.State = gsRunning;
    REQUIRE(DeliverUntil(gui, [&] { return log.Take() == "+"; }));
    handle->Terminate();
    REQUIRE(DeliverUntil(gui, [&] { return handle->Finished(); }));
    CHECK(log.Take() == "-");
}
