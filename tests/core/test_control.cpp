#include "BoardHelpers.h"
#include "BrixelControl.h"
#include "FakeFontEngine.h"
#include "GameFixture.h"
#include "Pixels.h"

#include <doctest/doctest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The front end as the control sees it: what it was asked to show.
struct FakeFrontEnd : BrixelFrontEnd {
    std::vector<std::string> calls;
    int moreEnabled = -1; // -1 until told
    BrixelPoolStyle checked = stEmpty;

    void EnableMore(bool enabled) override { moreEnabled = enabled; }
    void CheckStyle(BrixelPoolStyle style) override {
        checked = style;
        calls.push_back("check " + std::to_string(style));
    }
    void FocusMainWindow() override { calls.push_back("focus main window"); }
    void StartFocusCheck() override { calls.push_back("focus check"); }
    void EndModalDialogs() override { calls.push_back("end dialogs"); }
};

const std::map<std::string, BrixelGameState> kStates = {
    {"idle", gsIdle},     {"running", gsRunning}, {"paused", gsPaused},
    {"over", gsGameOver}, {"locking", gsLocking}, {"inactive", gsInactive}};

std::string StateName(BrixelGameState state) {
    for (const auto& [name, value] : kStates) {
        if (value == state) {
            return name;
        }
    }
    return "?";
}

struct ControlFixture {
    FakeFontEngine text; // the pause banner's box is sized by its text
    FakeSettings settings;
    FakeWindow window;
    FakeFrontEnd frontEnd;
    BrixelControl control{window, settings, frontEnd, false};

    ControlFixture() {
        game().Random().SetSeed(7);
        game().Sleep = [](int) {}; // the row flash's pauses
        control.ApplicationStateChanged(true);
    }
    BrixelGame& game() { return control.Game(); }
    // A game in that state, its figure an S high on the board.
    void SetState(BrixelGameState state) {
        if (state != gsIdle) {
            control.NewGameClick();
            SetFigure(*game().Figure(), 6, 0, 3, 5);
        }
        game().State = state;
        if (state == gsPaused || state == gsInactive) {
            game().ShowPause(true);
        }
    }
    bool Banner() { return game().Frame().Canvas().Pixel(40, 161) == clWebTomato; }

    // Runs a script of events, words separated by blanks: esc, activate,
    // deactivate (as the window system reports them), focus-ours (a window of
    // ours got the focus), check-none and check-ours (what the focus check
    // found), close (the window closes), throw (showing the dialog fails),
    // `dialog(` ... `)` (a dialog shown through ShowModalPaused, the words
    // between running while it is open) and =state (the game's state now).
    void Run(const std::string& script) {
        std::istringstream words(script);
        RunUntilEnd(words);
    }

private:
    void RunUntilEnd(std::istringstream& words) {
        std::string word;
        while (words >> word) {
            if (word == ")") {
                return;
            }
            Step(word, words);
        }
    }
    void Step(const std::string& word, std::istringstream& words) {
        CAPTURE(word);
        if (word == "esc") {
            control.FormKeyDown(vk::Escape);
        } else if (word == "activate" || word == "deactivate") {
            control.ApplicationStateChanged(word == "activate");
        } else if (word == "focus-ours") {
            control.FocusWindowChanged(true);
        } else if (word == "check-none" || word == "check-ours") {
            control.FocusChecked(word == "check-ours");
        } else if (word == "close") {
            control.FormClose();
        } else if (word == "throw") {
            throw std::runtime_error("cannot show");
        } else if (word == "dialog(") {
            control.ShowModalPaused([&] { RunUntilEnd(words); });
        } else if (word.starts_with("=")) {
            const std::string expected = word.substr(1);
            REQUIRE(kStates.count(expected) == 1);
            CHECK(StateName(game().State) == expected);
            // The banner shows exactly while the game waits to go on.
            const bool waiting = game().State == gsPaused || game().State == gsInactive;
            CHECK(Banner() == waiting);
        } else {
            FAIL("unknown word in the script: " << word);
        }
    }
};

} // namespace

TEST_CASE("the key map in every state") {
    const struct {
        int key;
        std::string name;
        const char* whileRunning;
    } keys[] = {{vk::Left, "left", "column -1"},
                {vk::Right, "right", "column +1"},
                {vk::Up, "up", "rotation +1"},
                {vk::Down, "down", "rotation -1"},
                {vk::Space, "space", "row +1"},
                {vk::Escape, "esc", "pause"},
                {'A', "A", "none"},
                {13, "enter", "none"},
                {vk::Menu, "alt as a plain key", "none"}};
    for (const auto& [stateName, state] : kStates) {
        for (const auto& key : keys) {
            CAPTURE(stateName);
            INFO(key.name);
            ControlFixture fx;
            fx.SetState(state);
            const BrixelFigure* f = fx.game().Figure();
            const int column = f ? f->Column : 0, row = f ? f->Row : 0;
            const int rotation = f ? f->Rotation() : 0;
            std::string effect = state == gsRunning ? key.whileRunning : "none";
            if (state == gsPaused && key.key == vk::Escape) {
                effect = "resume";
            }
            fx.control.FormKeyDown(key.key);
            const BrixelGameState expected = effect == "pause"    ? gsPaused
                                             : effect == "resume" ? gsRunning
                                                                  : state;
            CHECK(StateName(fx.game().State) == StateName(expected));
            if (!f) {
                continue;
            }
            CHECK(f->Column - column == (effect == "column -1"   ? -1
                                         : effect == "column +1" ? 1
                                                                 : 0));
            CHECK(f->Row - row == (effect == "row +1" ? 1 : 0));
            CHECK((f->Rotation() - rotation + 4) % 4 == (effect == "rotation +1"   ? 1
                                                         : effect == "rotation -1" ? 3
                                                                                   : 0));
        }
    }
}

TEST_CASE("Alt drops while the game runs and is swallowed in every state") {
    for (const auto& [stateName, state] : kStates) {
        CAPTURE(stateName);
        ControlFixture fx;
        fx.SetState(state);
        const BrixelFigure* before = fx.game().Figure();
        TMessage press{wm::SysKeyDown, vk::Menu};
        bool handled = false;
        fx.control.ApplicationEventsMessage(press, handled);
        CHECK(handled);
        if (state == gsRunning) {
            // Dropped and locked: the next figure falls.
            CHECK(fx.game().Figure() != before);
            CHECK(fx.game().Pool().Cell(4, 19) != nullptr);
        } else {
            CHECK(fx.game().Figure() == before);
            CHECK(StateName(fx.game().State) == stateName);
        }
        // Its release is swallowed too, so it never reaches a menu bar.
        TMessage release{wm::SysKeyUp, vk::Menu};
        handled = false;
        fx.control.ApplicationEventsMessage(release, handled);
        CHECK(handled);
        // Alt with another key (F4, which closes the window) passes on.
        TMessage altF4{wm::SysKeyDown, 115};
        handled = false;
        fx.control.ApplicationEventsMessage(altF4, handled);
        CHECK(!handled);
    }
}

TEST_CASE("orders of events around activation and dialogs") {
    const struct {
        std::string name;
        const char* start;
        const char* script;
    } rows[] = {
        {"losing activation pauses, regaining it resumes", "running",
         "deactivate =inactive activate =running"},
        {"paused by Esc stays paused while another program has the focus", "running",
         "esc =paused deactivate =paused activate =paused esc =running"},
        {"Esc does nothing while inactive", "running", "deactivate esc =inactive"},
        {"activation leaves an idle game alone", "idle", "deactivate =idle activate =idle"},
        {"activation leaves a finished game alone", "over", "deactivate =over activate =over"},
        {"a dialog pauses a running game and its closing resumes it", "running",
         "dialog( =paused ) =running"},
        {"a dialog opened while paused leaves the game paused", "running",
         "esc dialog( =paused ) =paused"},
        {"a dialog leaves an idle game alone", "idle", "dialog( =idle ) =idle"},
        {"deactivation during a dialog leaves the pause", "running",
         "dialog( deactivate =paused activate =paused ) =running"},
        {"a dialog closed while another program has the focus", "running",
         "dialog( deactivate ) =inactive activate =running"},
        {"a dialog closed while paused and another program has the focus", "running",
         "esc dialog( deactivate ) =paused activate =paused"},
        {"the focus nowhere after a dialog closed", "running",
         "dialog( ) =running check-none =inactive focus-ours =running"},
        {"the focus check finds a window of ours", "running", "dialog( ) check-ours =running"},
        {"the focus check stops a game that went on unwatched", "running",
         "dialog( deactivate ) =inactive check-none =inactive activate =running"},
        {"a window of ours focused while the system says inactive", "running",
         "deactivate focus-ours =inactive"},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        ControlFixture fx;
        fx.SetState(kStates.at(row.start));
        fx.Run(row.script);
    }
}

TEST_CASE("after a dialog the main window gets the focus back while the application is active") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    fx.Run("dialog( )");
    CHECK(fx.frontEnd.calls == std::vector<std::string>{"focus main window", "focus check"});
    fx.frontEnd.calls.clear();
    fx.Run("dialog( deactivate )");
    CHECK(fx.frontEnd.calls == std::vector<std::string>{"focus check"});
}

TEST_CASE("a dialog that fails to show leaves the game paused and the error goes on") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    CHECK_THROWS_AS(fx.Run("dialog( throw )"), std::runtime_error);
    fx.Run("=paused esc =running");
}

TEST_CASE("closing the window with a dialog open") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    fx.Run("dialog( close )");
    CHECK(fx.control.Worker()->Terminated());
    CHECK(fx.frontEnd.calls.front() == "end dialogs");
}

TEST_CASE("Options, More... is offered only while no game is under way") {
    for (const auto& [stateName, state] : kStates) {
        CAPTURE(stateName);
        ControlFixture fx;
        fx.SetState(state);
        fx.control.ApplicationEventsIdle();
        CHECK(fx.frontEnd.moreEnabled == (state == gsIdle || state == gsGameOver));
    }
}

TEST_CASE("the board look") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    fx.game().FallPixel();
    TBitmap before;
    before.SetSize(263, 323);
    before.Canvas().CopyRect(BrixelGame::FrameRect(), fx.window.Canvas(), BrixelGame::FrameRect());

    // The look already checked: nothing happens.
    fx.control.EmptyClick(stEmpty);
    CHECK(fx.frontEnd.calls.empty());
    CHECK(SameImage(before.Canvas(), fx.window.Canvas(), BrixelGame::FrameRect()));

    // Another one, during a running game: checked, and the board shows it
    // at once.
    fx.control.EmptyClick(stLines);
    CHECK(fx.frontEnd.checked == stLines);
    CHECK(fx.control.CheckedStyle() == stLines);
    CHECK(fx.game().Pool().Style == stLines);
    CHECK_PIXEL(fx.window.Canvas(), 17, 1, clGray);
    fx.control.EmptyClick(stPool);
    CHECK(fx.game().Pool().Style == stPool);
    CHECK_PIXEL(fx.window.Canvas(), CellLeft(0) + 3, CellTop(19) + 3, kStripeColor);

    // An item with a tag of no look: the mark stays where it was.
    for (int tag : {-1, 3, 255}) {
        CAPTURE(tag);
        fx.frontEnd.calls.clear();
        fx.control.EmptyClick(tag);
        CHECK(fx.frontEnd.calls == std::vector<std::string>{"check 2"});
        CHECK(fx.game().Pool().Style == stPool);
    }
}

TEST_CASE("the window's paint shows the frame") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    fx.window.Canvas().Brush.Color = clWebGold;
    fx.window.Canvas().FillRect(BrixelGame::FrameRect());
    fx.control.FormPaint();
    CHECK(SameImage(fx.window.Canvas(), fx.game().Frame().Canvas(), BrixelGame::FrameRect()));
}
