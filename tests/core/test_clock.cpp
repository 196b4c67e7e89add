#include "BoardHelpers.h"
#include "BrixelClockDriver.h"
#include "BrixelControl.h"
#include "NullFrontEnd.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// A failed comparison of times shows them.
namespace doctest {
template <> struct StringMaker<std::vector<long long>> {
    static String convert(const std::vector<long long>& times) {
        std::string text;
        for (long long t : times) {
            text += (text.empty() ? "" : ", ") + std::to_string(t);
        }
        return ("{" + text + "}").c_str();
    }
};
} // namespace doctest

namespace {

// A host without threads: the null front end, the control, and the clock
// driver, whose timer the test runs by hand on a clock of its own.
struct Host {
    NullFrontEnd frontEnd;
    BrixelControl control{frontEnd};
    BrixelClockDriver driver{control};
    long long now = 0;
    // For every call of the driver: when, and how many copies to the
    // window it made (a fall step makes one, be it a move or a lock, a
    // picture of the flash one of the whole frame), and whether it came
    // during a flash.
    struct Call {
        long long at;
        int copies;
        int wholeFrames;
        bool flashing;
    };
    std::vector<Call> calls;

    explicit Host(int beginLevel, int linesPerLevel = 0) {
        frontEnd.settings.beginLevel = beginLevel;
        frontEnd.settings.linesPerLevel = linesPerLevel;
        game().Random().SetSeed(11);
        control.ApplicationStateChanged(true);
    }
    BrixelGame& game() { return control.Game(); }
    // What the host's timer does before `at` happens first: time goes one
    // way.
    void Input(long long at, std::function<void()> input) {
        RunUntil(at);
        now = at;
        driver.Input(now, std::move(input));
    }
    void NewGame(long long at) {
        Input(at, [this] { control.MenuClick(cmNewGame); });
    }
    void Key(long long at, int key) {
        Input(at, [this, key] { control.FormKeyDown(key); });
    }
    void Alt(long long at) {
        Input(at, [this] {
            TMessage press{wm::SysKeyDown, vk::Menu};
            bool handled = false;
            control.ApplicationEventsMessage(press, handled);
        });
    }
    // Calls the driver whenever it asked to be called, up to `until`; a
    // timer that fires only every `grain` ms at the soonest, as a page's
    // does.
    void RunUntil(long long until, long long grain = 0) {
        long long last = -1000000;
        while (frontEnd.wakeAt != BrixelClockDriver::kNever) {
            const long long at = std::max({frontEnd.wakeAt, last + grain, now});
            if (at > until) {
                break;
            }
            Wake(at);
            last = at;
        }
    }
    void Wake(long long at) {
        now = at;
        const std::size_t before = frontEnd.canvas.changes.size();
        const int wholeBefore = frontEnd.FullCopies(BrixelGame::FrameRect());
        const bool flashing = driver.Flashing();
        driver.Wake(now);
        calls.push_back({now, int(frontEnd.canvas.changes.size() - before),
                         frontEnd.FullCopies(BrixelGame::FrameRect()) - wholeBefore, flashing});
    }
    // The time of every fall step the driver ran: the copies of its calls
    // but the pictures of a flash under way.
    std::vector<long long> FallSteps() const {
        std::vector<long long> times;
        for (const Call& call : calls) {
            for (int i = call.flashing ? 1 : 0; i < call.copies; ++i) {
                times.push_back(call.at);
            }
        }
        return times;
    }
};

std::vector<long long> Every(long long step, long long from, int count) {
    std::vector<long long> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(from + i * step);
    }
    return times;
}

} // namespace

TEST_CASE("the clock driver runs a tick every level's delay") {
    const struct {
        int level;
        long long delay;
    } rows[] = {{0, 100}, {19, 5}, {23, 1}};
    for (const auto& row : rows) {
        CAPTURE(row.level);
        Host host(row.level);
        CHECK(host.frontEnd.wakeAt == BrixelClockDriver::kNever); // no game yet
        host.NewGame(1000);
        // The first tick is due the moment the game runs.
        CHECK(host.frontEnd.wakeAt == 1000);
        host.RunUntil(1000 + 20 * row.delay);
        CHECK(host.FallSteps() == Every(row.delay, 1000, 21));
    }
}

TEST_CASE("a coarse timer runs every due tick, and a host held up catches up no further") {
    SUBCASE("level 23, a timer every 4 ms: four ticks a call") {
        Host host(23);
        host.NewGame(0);
        host.RunUntil(400, 4);
        CHECK(host.FallSteps().size() == 401);
        for (std::size_t i = 1; i < host.calls.size(); ++i) {
            CHECK(host.calls[i].copies == 4);
        }
    }
    SUBCASE("level 25: three fall steps a tick") {
        Host host(25);
        host.NewGame(0);
        host.RunUntil(100, 4);
        CHECK(host.FallSteps().size() == 3 * 101);
    }
    SUBCASE("a host held up for a second at level 0") {
        Host host(0);
        host.NewGame(0);
        host.Wake(0);
        host.Wake(1000);
        CHECK(host.FallSteps() == std::vector<long long>{0, 1000});
        CHECK(host.frontEnd.wakeAt == 1100);
    }
}

TEST_CASE("pause and resume: the tick waits for the game, and is due the moment it runs") {
    Host host(0);
    host.NewGame(0);
    host.RunUntil(0);
    host.Key(30, vk::Escape); // paused before the next tick is due
    CHECK(host.frontEnd.wakeAt == 100);
    host.RunUntil(1000);
    CHECK(host.frontEnd.wakeAt == BrixelClockDriver::kNever); // the tick waits
    host.Key(250, vk::Escape);
    CHECK(host.frontEnd.wakeAt == 250);
    host.RunUntil(400);
    // Paused and resumed before the next was due: it comes when due.
    host.Key(420, vk::Escape);
    host.Key(440, vk::Escape);
    host.RunUntil(600);
    CHECK(host.FallSteps() == std::vector<long long>{0, 250, 350, 450, 550});
    // Losing the activation waits the same way.
    host.Input(560, [&] { host.control.ApplicationStateChanged(false); });
    host.RunUntil(2000);
    host.Input(2000, [&] { host.control.ApplicationStateChanged(true); });
    host.RunUntil(2000);
    CHECK(host.FallSteps().back() == 2000);
}

TEST_CASE("the flash: five pictures 50 ms apart, one a call, with keys held in order") {
    // Level 0 with a level step per row: after the four rows the level is 1,
    // whose delay sets the next tick.
    Host host(0, 1);
    host.NewGame(0);
    PrepareRows(host.game(), 4);
    host.RunUntil(0); // the tick locks the bar onto the rows
    REQUIRE(host.driver.Flashing());
    CHECK(host.game().State == gsLocking);
    CHECK(host.frontEnd.wakeAt == 50);
    std::vector<std::string> handled;
    const auto log = [&](std::string key, int code) {
        return [&, key, code] {
            // Handled once the lock has ended, against the new figure.
            CHECK(!host.driver.Flashing());
            CHECK(host.game().Lines() == 4);
            handled.push_back(key);
            host.control.FormKeyDown(code);
        };
    };
    host.Input(10, log("left", vk::Left));
    host.Input(120, log("up", vk::Up));
    host.Input(121, log("esc", vk::Escape));
    CHECK(handled.empty());
    CHECK(host.frontEnd.wakeAt == 150); // inputs do not move the flash
    host.RunUntil(250);
    // Each call showed one picture: the five of the flash, then the board
    // without the rows, after which the held keys ran: Esc's banner is the
    // one more whole frame.
    REQUIRE(host.calls.size() == 6);
    for (int i = 0; i < 6; ++i) {
        CAPTURE(i);
        CHECK(host.calls[i].at == 50 * i);
        CHECK(host.calls[i].wholeFrames == (i < 5 ? 1 : 2));
    }
    CHECK(handled == std::vector<std::string>{"left", "up", "esc"});
    CHECK(host.game().State == gsPaused);
    CHECK(host.game().Level == 1);
    CHECK(host.game().Figure()->Column == 2);
    // Resumed before it was due, the next tick comes when due: 250 + 95.
    host.Key(300, vk::Escape);
    host.RunUntil(400);
    CHECK(host.FallSteps().back() == 345);
}

TEST_CASE("a drop onto full rows flashes from the key, and the tick due meanwhile waits") {
    Host host(0);
    host.NewGame(0);
    host.RunUntil(0);
    PrepareRows(host.game(), 2);
    host.Alt(60);
    REQUIRE(host.driver.Flashing());
    CHECK(host.frontEnd.wakeAt == 110);
    host.Key(70, vk::Escape); // held: the flash goes on
    host.Key(80, vk::Escape);
    host.RunUntil(400);
    CHECK(host.game().Lines() == 2);
    // The flash's pictures at 110 to 260, its end at 310; the tick due at
    // 100 waited for the game and ran then, and the next 100 ms later.
    std::vector<long long> at;
    for (const Host::Call& call : host.calls) {
        at.push_back(call.at);
    }
    CHECK(at == std::vector<long long>{0, 110, 160, 210, 260, 310, 310});
    // The last call is the tick: one fall step.
    CHECK(host.calls.back().copies == 1);
    CHECK(!host.calls.back().flashing);
    CHECK(host.frontEnd.wakeAt == 410);
}

TEST_CASE("stopped, the driver runs nothing more") {
    Host host(0);
    host.NewGame(0);
    host.RunUntil(100);
    host.control.FormClose();
    CHECK(host.frontEnd.wakeAt == BrixelClockDriver::kNever);
    const std::size_t ticks = host.FallSteps().size();
    host.Wake(200);
    host.Wake(300);
    CHECK(host.FallSteps().size() == ticks);
}

TEST_CASE("a whole game through the null front end") {
    Host host(5, 2);
    host.game().Random().SetSeed(3);
    host.Input(0, [&] { host.control.ApplicationStateChanged(true); });
    host.Input(0, [&] { host.control.ApplicationEventsIdle(); });
    CHECK(host.frontEnd.enabledItems.at(cmMore));
    host.Input(0, [&] { host.control.MenuClick(cmPool); });
    host.NewGame(0);
    int figures = 0;
    long long t = 0;
    // Each figure moved a little to one side or the other, turned, then
    // dropped a while later, until the board is full.
    while (host.game().State != gsGameOver && t < 10'000'000) {
        const int side = figures % 7 - 3;
        for (int i = 0; i < std::abs(side); ++i) {
            host.Key(t += 3, side < 0 ? vk::Left : vk::Right);
        }
        host.Key(t += 3, figures % 3 == 0 ? vk::Up : vk::Down);
        host.RunUntil(t += 200);
        host.Alt(t += 1);
        host.RunUntil(t += 400);
        ++figures;
    }
    CHECK(host.game().State == gsGameOver);
    CHECK(host.frontEnd.wakeAt == BrixelClockDriver::kNever);
    CHECK(figures > 10);
    CHECK(host.game().Score() >= 100 * (host.game().Lines() > 0));
    // The window shows the end: the banner on the board, in the look chosen.
    const TCanvas& window = host.frontEnd.canvas;
    CHECK(window.Pixel(16, 161) == clWebTomato);
    host.Input(t, [&] { host.control.ApplicationEventsIdle(); });
    CHECK(host.frontEnd.enabledItems.at(cmMore));
    CHECK(host.frontEnd.checked == stPool);
}
