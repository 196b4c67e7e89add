#include "BoardHelpers.h"
#include "BrixelClockDriver.h"
#include "BrixelThread.h"
#include "FakeGuiThread.h"
#include "GameFixture.h"
#include "ThreadHelpers.h"

#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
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
    CHECK(fx.form.canvas.changes.empty());
    // A new game wakes it at once.
    fx.game.NewGame();
    REQUIRE(DeliverUntil(gui, [&] { return fx.game.Figure()->Offset() >= 1; }));
    handle->Terminate();
    CHECK_MESSAGE(EndsOnItsOwn(*handle, [&] { gui.Deliver(); }), kNotEnded);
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
    CHECK_MESSAGE(EndsOnItsOwn(*handle, [&] { gui.Deliver(); }), kNotEnded);
    const std::vector<int> delays = log.Take();
    CHECK(!delays.empty());
    for (int ms : delays)
        CHECK(ms == 50);
    CHECK(fx.form.canvas.offGuiThread.load() == 0);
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
    CHECK_MESSAGE(EndsOnItsOwn(*handle, [&] { gui.Deliver(); }), kNotEnded);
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
    CHECK_MESSAGE(EndsOnItsOwn(*handle, [&] { gui.Deliver(); }), kNotEnded);
}

TEST_CASE("stopped while it waits for the state, the worker ends") {
    GameFixture fx;
    auto* worker = new BrixelThread(fx.game, false);
    worker->FreeOnTerminate = true;
    const auto handle = worker->Handle();
    REQUIRE(WaitsFor(*handle, Wait::Condition));
    CHECK(!handle->Finished());
    handle->Terminate();
    CHECK_MESSAGE(Ends(*handle), "waited 30 s for the worker to end once stopped");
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
    CHECK_MESSAGE(EndsOnItsOwn(*handle, [&] { gui.Deliver(); }), kNotEnded);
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
    CHECK(fx.form.canvas.offGuiThread.load() == 0);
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
    thread->Terminate();
    CHECK_MESSAGE(EndsOnItsOwn(*handle, [&] { gui.Deliver(); }), kNotEnded);
    thread.reset(); // joins
    CHECK(handle->Finished());
}

namespace {

// The scripted game that the worker and the clock driver both play: what
// the player does before chosen ticks, and while a tick's flash shows.
using Input = std::function<void(BrixelControl&)>;
struct Script {
    std::map<int, std::vector<Input>> before;
    std::map<int, std::vector<Input>> during;
    int ticks = 40;
};

Input Key(int key) {
    return [key](BrixelControl& control) { control.FormKeyDown(key); };
}

Input Alt() {
    return [](BrixelControl& control) {
        TMessage press{wm::SysKeyDown, vk::Menu};
        bool handled = false;
        control.ApplicationEventsMessage(press, handled);
    };
}

Input Rows(int rows) {
    return [rows](BrixelControl& control) { PrepareRows(control.Game(), rows); };
}

// Level 18 (10 ms), two rows a level: the first lock removes four rows and
// makes it 19 (5 ms). It flashes in its tick, with keys pressed meanwhile;
// a later drop flashes from its key, with another key behind it.
Script TheScript() {
    Script script;
    script.before[0] = {Rows(4)};
    script.during[0] = {Key(vk::Left), Key(vk::Up)};
    script.before[3] = {Key(vk::Right)};
    script.before[5] = {Key(vk::Space)};
    script.before[9] = {Key(vk::Down), Key(vk::Right)};
    script.before[15] = {Rows(2), Alt(), Key(vk::Left)};
    script.before[25] = {Key(vk::Up)};
    return script;
}

// Every picture the window got, in order: when, where, and what it showed.
struct PictureLog {
    std::vector<std::string> entries;
    void Watch(NullFrontEnd& frontEnd, const std::function<long long()>& clock) {
        frontEnd.canvas.onChange = [this, &frontEnd, clock](const TRect& r) {
            std::uint32_t hash = 2166136261u;
            for (int y = r.Top; y < r.Bottom; ++y) {
                for (int x = r.Left; x < r.Right; ++x) {
                    hash = (hash ^ std::uint32_t(frontEnd.canvas.Pixel(x, y))) * 16777619u;
                }
            }
            entries.push_back(std::to_string(clock()) + " ms: " + std::to_string(r.Left) + "," +
                              std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                              std::to_string(r.Bottom) + " #" + std::to_string(hash));
        };
    }
};

void Setup(NullFrontEnd& frontEnd, BrixelControl& control) {
    frontEnd.settings.beginLevel = 18;
    frontEnd.settings.linesPerLevel = 2;
    control.Game().Random().SetSeed(20261218);
    control.ApplicationStateChanged(true);
}

// The desktops' way: the worker thread on a clock of the test's, which its
// sleeps and the flash's held pauses move on. The test is the GUI thread:
// it runs the inputs before a tick's hand-over, delivers it, runs the
// inputs that waited behind it, and only then lets the worker sleep.
std::vector<std::string> PlayWithWorker(const Script& script) {
    FakeGuiThread gui;
    NullFrontEnd frontEnd;
    BrixelControl control(frontEnd);
    Setup(frontEnd, control);
    std::atomic<long long> clock{0};
    PictureLog log;
    log.Watch(frontEnd, [&] { return clock.load(); });
    control.Game().Sleep = [&](int ms) { clock += ms; };
    std::mutex mutex;
    std::condition_variable turn;
    int sleepsAllowed = 0;
    auto* worker = new BrixelThread(control.Game(), false, [&](int ms) {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return sleepsAllowed > 0; });
        --sleepsAllowed;
        clock += ms;
    });
    worker->FreeOnTerminate = true;
    const auto handle = worker->Handle();
    const auto allowSleeps = [&](int n) {
        std::lock_guard lock(mutex);
        sleepsAllowed += n;
        turn.notify_all();
    };
    control.NewGameClick();
    for (int tick = 0; tick < script.ticks; ++tick) {
        CAPTURE(tick);
        if (!gui.WaitForPost()) {
            FAIL_CHECK("waited 30 s for the worker's hand-over of a tick");
            break;
        }
        if (script.before.count(tick)) {
            for (const Input& input : script.before.at(tick)) {
                input(control);
            }
        }
        CHECK(gui.Deliver() == 1);
        if (script.during.count(tick)) {
            for (const Input& input : script.during.at(tick)) {
                input(control);
            }
        }
        allowSleeps(1);
    }
    handle->Terminate();
    allowSleeps(1000);
    CHECK_MESSAGE(Ends(*handle), "waited 30 s for the worker to end once stopped");
    return log.entries;
}

// A host without threads: the clock driver, called whenever it asked, and
// the same inputs at the same moments, those during a flash 10 ms into it.
std::vector<std::string> PlayWithClockDriver(const Script& script) {
    NullFrontEnd frontEnd;
    BrixelControl control(frontEnd);
    BrixelClockDriver driver(control);
    Setup(frontEnd, control);
    long long now = 0;
    PictureLog log;
    log.Watch(frontEnd, [&] { return now; });
    driver.Input(now, [&] { control.MenuClick(cmNewGame); });
    bool beforeDone = false;
    for (int tick = 0; tick < script.ticks;) {
        CAPTURE(tick);
        REQUIRE(frontEnd.wakeAt != BrixelClockDriver::kNever);
        now = frontEnd.wakeAt;
        if (!driver.Flashing() && !beforeDone) {
            if (script.before.count(tick)) {
                for (const Input& input : script.before.at(tick)) {
                    driver.Input(now, [&] { input(control); });
                }
            }
            beforeDone = true;
            continue;
        }
        const bool tickDue = !driver.Flashing();
        driver.Wake(now);
        if (!tickDue) {
            continue;
        }
        if (driver.Flashing() && script.during.count(tick)) {
            for (const Input& input : script.during.at(tick)) {
                driver.Input(now + 10, [&] { input(control); });
            }
        }
        ++tick;
        beforeDone = false;
    }
    return log.entries;
}

} // namespace

TEST_CASE("the worker and the clock driver play a game alike: same ticks, times and pictures") {
    const Script script = TheScript();
    const std::vector<std::string> worker = PlayWithWorker(script);
    const std::vector<std::string> clock = PlayWithClockDriver(script);
    // Both flashes showed: five pictures each, and the rows went.
    int flashPictures = 0;
    for (const std::string& entry : clock) {
        flashPictures += entry.find(": 0,0,263,323 ") != std::string::npos;
    }
    CHECK(flashPictures >= 10);
    REQUIRE(worker.size() == clock.size());
    for (std::size_t i = 0; i < worker.size(); ++i) {
        CAPTURE(i);
        CHECK(worker[i] == clock[i]);
    }
}
