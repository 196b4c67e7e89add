#include "BoardHelpers.h"
#include "BrixelThread.h"
#include "FakeGuiThread.h"
#include "GameFixture.h"
#include "ThreadHelpers.h"

#include <doctest/doctest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Wait = TThreadHandle::Wait;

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

// Records the worker's sleeps after its ticks; each one really sleeps a
// little so that the loop does not spin.
struct SleepLog {
    std::mutex mutex;
    std::vector<int> delays;
    void Add(int ms) {
        std::lock_guard lock(mutex);
        delays.push_back(ms);
    }
    std::vector<int> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(delays, {});
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return delays.size();
    }
};

BrixelThread* StartWorker(BrixelGame& game, SleepLog& log) {
    auto* thread = new BrixelThread(game, false, [&log](int ms) {
        log.Add(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    thread->FreeOnTerminate = true;
    return thread;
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

TEST_CASE("idle, the worker neither ticks nor sleeps until a game runs") {
    FakeGuiThread gui;
    GameFixture fx;
    SleepLog log;
    const auto handle = StartWorker(fx.game, log)->Handle();
    // Idle, it waits for the state.
    REQUIRE(DeliverUntil(gui, [&] { return handle->Waiting() == Wait::Condition; }));
    CHECK(gui.Deliver() == 0);
    CHECK(log.Count() == 0);
    CHECK(fx.form.Recorder().changes.empty());
    // A new game wakes it at once.
    fx.game.NewGame();
    REQUIRE(DeliverUntil(gui, [&] { return fx.game.Figure()->Offset() >= 1; }));
    handle->Terminate();
    handle->WaitFor();
    CHECK(log.Count() >= 1);
}

TEST_CASE("running, the worker ticks on the GUI thread, then sleeps the level's delay") {
    FakeGuiThread gui;
    GameFixture fx;
    fx.settings.beginLevel = 10;
    fx.game.NewGame();
    SleepLog log;
    const auto handle = StartWorker(fx.game, log)->Handle();
    // Every tick is a hand-over: the figure moves only as they are delivered.
    REQUIRE(DeliverUntil(gui, [&] { return fx.game.Figure()->Offset() >= 3; }));
    handle->Terminate();
    handle->WaitFor();
    const std::vector<int> delays = log.Take();
    CHECK(!delays.empty());
    for (int ms : delays)
        CHECK(ms == 50);
    CHECK(fx.form.Recorder().offGuiThread.load() == 0);
}

TEST_CASE("a level step in a tick sets the sleep after that tick") {
    FakeGuiThread gui;
    GameFixture fx;
    fx.settings.beginLevel = 0;
    fx.settings.linesPerLevel = 1;
    fx.game.NewGame();
    // Four rows full but for column 4, and the bar resting above them at
    // offset 0: the first tick locks it and steps the level.
    PrepareRows(fx.game, 4);
    SleepLog log;
    const auto handle = StartWorker(fx.game, log)->Handle();
    REQUIRE(DeliverUntil(gui, [&] { return log.Count() >= 2; }));
    handle->Terminate();
    handle->WaitFor();
    const std::vector<int> delays = log.Take();
    CHECK(fx.game.Lines() == 4);
    REQUIRE(!delays.empty());
    CHECK(delays.front() == 95); // level 1 already
}

TEST_CASE("paused, the worker hands nothing over and does not sleep in turns") {
    FakeGuiThread gui;
    GameFixture fx;
    fx.settings.beginLevel = 19;
    fx.game.NewGame();
    SleepLog log;
    const auto handle = StartWorker(fx.game, log)->Handle();
    REQUIRE(DeliverUntil(gui, [&] { return fx.game.Figure()->Offset() >= 2; }));
    fx.game.State = gsPaused;
    // A hand-over already on its way arrives, and the worker's sleep after
    // it ends; then it waits for the state, and only a change of it wakes it.
    REQUIRE(DeliverUntil(gui, [&] { return handle->Waiting() == Wait::Condition; }));
    const int offset = fx.game.Figure()->Offset();
    const int row = fx.game.Figure()->Row;
    log.Take();
    CHECK(gui.Deliver() == 0);
    CHECK(handle->Waiting() == Wait::Condition);
    CHECK(log.Count() == 0);
    CHECK(fx.game.Figure()->Offset() == offset);
    CHECK(fx.game.Figure()->Row == row);
    // Resuming wakes it.
    fx.game.State = gsRunning;
    REQUIRE(DeliverUntil(
        gui, [&] { return fx.game.Figure()->Offset() != offset || fx.game.Figure()->Row != row; }));
    handle->Terminate();
    handle->WaitFor();
}

TEST_CASE("stopped while it waits for the state, the worker ends") {
    GameFixture fx;
    auto* worker = new BrixelThread(fx.game, false);
    worker->FreeOnTerminate = true;
    const auto handle = worker->Handle();
    REQUIRE(WaitsFor(*handle, Wait::Condition));
    CHECK(!handle->Finished());
    handle->Terminate();
    handle->WaitFor();
    CHECK(handle->Finished());
}

TEST_CASE("stopping releases a hand-over still waiting; the game may go before it arrives") {
    FakeGuiThread gui;
    auto fx = std::make_unique<GameFixture>();
    fx->game.NewGame();
    SleepLog log;
    const auto handle = StartWorker(fx->game, log)->Handle();
    // Nothing is delivered, so the worker's first hand-over waits; stopping
    // must release it without running it.
    REQUIRE(gui.WaitForPost());
    REQUIRE(WaitsFor(*handle, Wait::HandOver));
    const int offset = fx->game.Figure()->Offset();
    handle->Terminate();
    handle->WaitFor();
    CHECK(fx->game.Figure()->Offset() == offset);
    // The game goes; the posted call, delivered late, must not touch it.
    fx.reset();
    CHECK(gui.Deliver() == 1);
}

TEST_CASE("stopped during the row flash, the worker finishes the tick and ends") {
    FakeGuiThread gui;
    GameFixture fx;
    fx.game.NewGame();
    // Row 19 full but for column 4, and an upright bar resting in column 4:
    // the worker's first tick locks it, and the flash runs inside that
    // hand-over while the worker waits for it.
    PrepareRows(fx.game, 1);
    std::shared_ptr<TThreadHandle> handle;
    int flashPauses = 0;
    // The window closes during the flash: it asks the worker to stop, which
    // must neither cut the running tick short nor keep the worker waiting.
    fx.game.Sleep = [&](int) {
        ++flashPauses;
        handle->Terminate();
    };
    SleepLog log;
    // The tick runs only when delivered below, after the handle is set.
    handle = StartWorker(fx.game, log)->Handle();
    REQUIRE(DeliverUntil(gui, [&] { return handle->Finished(); }));
    CHECK(flashPauses == 5);
    CHECK(fx.game.Lines() == 1);
    CHECK(fx.form.Recorder().offGuiThread.load() == 0);
}

TEST_CASE("a worker that does not free itself stops in its destructor") {
    FakeGuiThread gui;
    GameFixture fx;
    fx.game.NewGame();
    SleepLog log;
    auto thread = std::make_unique<BrixelThread>(fx.game, true, [&log](int ms) { log.Add(ms); });
    const auto handle = thread->Handle();
    CHECK(!handle->Finished());
    thread->Start();
    REQUIRE(DeliverUntil(gui, [&] { return log.Count() >= 1; }));
    thread.reset(); // terminates and joins
    CHECK(handle->Finished());
}
