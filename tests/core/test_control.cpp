/*
 * Drives a BrixelControl with no real window and checks what becomes of the game's state, its
 * board and the calls its front end receives. ControlFixture puts a game into a wanted state and
 * feeds it events, either by direct calls or through a small script language whose words may nest
 * inside a dialog. NullFrontEnd keeps a list of what it was asked, so tests compare that list as
 * well as the state, and clear it when only later calls matter. Many cases are tables of rows,
 * with a new fixture for each row so that none inherits state. The last cases leave the fixture
 * aside and test the menu table, the Options model over an in-memory store, and the text taken
 * from an exception.
 */
#include "BoardHelpers.h"
#include "BrixelControl.h"
#include "BrixelOptions.h"
#include "Exceptions.h"
#include "FakeFontEngine.h"
#include "NullFrontEnd.h"
#include "Pixels.h"

#include <doctest/doctest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Read both ways: scripts and tables look a state up by name, and StateName searches by value.
// Several tests loop over this map to cover the states, so a state without an entry here is not
// tested by them.
const std::map<std::string, BrixelGameState> kStates = {
    {"idle", gsIdle},     {"running", gsRunning}, {"paused", gsPaused},
    {"over", gsGameOver}, {"locking", gsLocking}, {"inactive", gsInactive}};

// Searches the map by value so that a failed check prints words instead of numbers. A state
// without an entry gives "?".
std::string StateName(BrixelGameState state) {
    for (const auto& [name, value] : kStates) {
        if (value == state) {
            return name;
        }
    }
    return "?";
}

// A driver that only notes that it was stopped.
struct StoppedDriver final : BrixelDriver {
    bool stopped = false;
    void Stop() override { stopped = true; }
};

// Holds a control wired to a recording front end and a stub driver. SetState prepares the game,
// Run plays a script, and the private methods below parse it.
struct ControlFixture {
    NullFrontEnd frontEnd; // its text sizes the pause banner's box
    // A second name for the same object: tests say window when they mean its canvas and frontEnd
    // when they mean its recorded calls.
    NullFrontEnd& window = frontEnd;
    // Takes frontEnd in its constructor, so it has to be declared after it: members are
    // constructed in the order of declaration.
    BrixelControl control{frontEnd};
    StoppedDriver driver;
    // How `dialog(` ... `)` shows its dialog: blocking, through
    // ShowModalPaused, or as the pair a host without blocking dialogs calls.
    bool pair = false;

    ControlFixture() {
        // A fixed seed makes each run draw the same figures.
        game().Random().SetSeed(7);
        game().Sleep = [](int) {}; // the row flash's pauses
        control.SetDriver(&driver);
        // Tests start with the application active. It matters for dialogs: one that closes while
        // the application is inactive leaves a running game in gsInactive instead of resuming it.
        control.ApplicationStateChanged(true);
    }
    BrixelGame& game() { return control.Game(); }
    // A game in that state, its figure an S high on the board.
    void SetState(BrixelGameState state) {
        // An idle game gets no NewGameClick, so its Figure() may be null and the tests allow for
        // that. The other states start a real game first, because there must be a figure to watch.
        if (state != gsIdle) {
            control.NewGameClick();
            // Replaces the drawn figure by a known one, so results do not depend on the seed. The
            // Alt test counts on this figure dropping onto cell (4, 19).
            SetFigure(*game().Figure(), 6, 0, 3, 5);
        }
        // The state is written directly, after NewGameClick, which would otherwise set it to
        // running again.
        game().State = state;
        // Writing the state draws nothing, so the banner is put up by hand. Without it the banner
        // check in Step would fail for a script that starts in one of these two states.
        if (state == gsPaused || state == gsInactive) {
            game().ShowPause(true);
        }
    }
    // Probes one pixel of the frame, not of the window. The pixel must lie inside the banner's
    // box, and figures of kind 0 have the same colour, so a script must not bring one there.
    bool Banner() { return game().Frame().Canvas().Pixel(40, 161) == clWebTomato; }

    // Runs a script of events, words separated by blanks: esc, activate,
    // deactivate (as the window system reports them), focus-ours (a window of
    // ours got the focus), check-none and check-ours (what the focus check
    // found), close (the window closes), throw (showing the dialog fails),
    // `dialog(` ... `)` (a dialog, the words between running while it is
    // open) and =state (the game's state now).
    void Run(const std::string& script) {
        // One stream serves the whole script. It is passed by reference, so when a nested dialog
        // has used up its words the outer level goes on right behind them.
        std::istringstream words(script);
        RunUntilEnd(words);
    }

private:
    // Plays words until a ")" or the end of the script. Each "dialog(" calls it again through
    // Step: in "dialog( dialog( ) =paused ) =running" the first ")" ends the inner call, "=paused"
    // runs in the outer dialog, and "=running" runs after both.
    void RunUntilEnd(std::istringstream& words) {
        std::string word;
        while (words >> word) {
            // The bracket is consumed here and never reaches Step. Brackets must balance: one too
            // many at the top level would end the script there, with the words behind it not run.
            if (word == ")") {
                return;
            }
            Step(word, words);
        }
    }
    // Carries out one word. The stream is handed in for "dialog(" alone, which reads on to its own
    // closing bracket. That word has two branches, and the one that also asks for pair has to come
    // first.
    void Step(const std::string& word, std::istringstream& words) {
        CAPTURE(word);
        if (word == "esc") {
            control.FormKeyDown(vk::Escape);
        } else if (word == "activate" || word == "deactivate") {
            control.ApplicationStateChanged(word == "activate");
        } else if (word == "focus-ours") {
            control.FocusWindowChanged(true);
        } else if (word == "check-none" || word == "check-ours") {
            // With check-none the focus check reports that no window of ours has the focus, so the
            // argument is false.
            control.FocusChecked(word == "check-ours");
        } else if (word == "close") {
            control.FormClose();
        } else if (word == "throw") {
            // Inside a blocking dialog this leaves through ShowModalPaused and Run to the test. In
            // pair mode it would skip EndDialog, so the test that uses it keeps to the blocking
            // way.
            throw std::runtime_error("cannot show");
        } else if (word == "dialog(" && pair) {
            // The nested words run between the two calls, just as they run inside the callback in
            // the blocking way, so one script can serve both.
            control.BeginDialog();
            RunUntilEnd(words);
            control.EndDialog();
        } else if (word == "dialog(") {
            // The callback stands for the open dialog: it returns, and so closes the dialog, when
            // it meets the matching ")".
            control.ShowModalPaused([&] { RunUntilEnd(words); });
        } else if (word.starts_with("=")) {
            const std::string expected = word.substr(1);
            // Stops at a misspelt state name, so that it is not taken for a wrong state of the
            // game.
            REQUIRE(kStates.count(expected) == 1);
            CHECK(StateName(game().State) == expected);
            // The banner shows exactly while the game waits to go on.
            const bool waiting = game().State == gsPaused || game().State == gsInactive;
            // Every =state word checks the drawn banner too, so a script that gets the state right
            // but forgets to draw or remove the banner still fails.
            CHECK(Banner() == waiting);
        } else {
            // An unknown word ends the test case. Skipping it would let a script with a typing
            // error pass without testing its event.
            FAIL("unknown word in the script: " << word);
        }
    }
};

} // namespace

TEST_CASE("the key map in every state") {
    // whileRunning names the effect expected in a running game. In other states a key is expected
    // to do nothing, except that Escape resumes a paused game.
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
    for (const auto& [name, state] : kStates) {
        const std::string& stateName = name; // CAPTURE's lambda takes no binding in clang 14
        for (const auto& key : keys) {
            CAPTURE(stateName);
            INFO(key.name);
            // A new game for each pair of state and key, so one key's move cannot shift the
            // starting point of the next.
            ControlFixture fx;
            fx.SetState(state);
            const BrixelFigure* f = fx.game().Figure();
            // Noted before the key press, because the checks below compare differences, not
            // places. The zeros for a missing figure are never compared.
            const int column = f ? f->Column : 0, row = f ? f->Row : 0;
            const int rotation = f ? f->Rotation() : 0;
            std::string effect = state == gsRunning ? key.whileRunning : "none";
            if (state == gsPaused && key.key == vk::Escape) {
                effect = "resume";
            }
            fx.control.FormKeyDown(key.key);
            // Only the two effects that change the state are named here; after the others the
            // state must be what it was.
            const BrixelGameState expected = effect == "pause"    ? gsPaused
                                             : effect == "resume" ? gsRunning
                                                                  : state;
            CHECK(StateName(fx.game().State) == StateName(expected));
            // Without a figure there is only the state to check.
            if (!f) {
                continue;
            }
            CHECK(f->Column - column == (effect == "column -1"   ? -1
                                         : effect == "column +1" ? 1
                                                                 : 0));
            CHECK(f->Row - row == (effect == "row +1" ? 1 : 0));
            // Adding 4 before the remainder keeps the result from 0 to 3. One step back from
            // rotation 0 gives 3, and (3 - 0 + 4) % 4 = 3, the value expected for -1; one step
            // forward gives (1 - 0 + 4) % 4 = 1.
            CHECK((f->Rotation() - rotation + 4) % 4 == (effect == "rotation +1"   ? 1
                                                         : effect == "rotation -1" ? 3
                                                                                   : 0));
        }
    }
}

TEST_CASE("Alt drops while the game runs and is swallowed in every state") {
    for (const auto& [name, state] : kStates) {
        const std::string& stateName = name; // CAPTURE's lambda takes no binding in clang 14
        CAPTURE(stateName);
        ControlFixture fx;
        fx.SetState(state);
        // Null in the idle state, which the comparison below allows. After the drop this pointer
        // is only compared, never read through.
        const BrixelFigure* before = fx.game().Figure();
        TMessage press{wm::SysKeyDown, vk::Menu};
        bool handled = false;
        fx.control.ApplicationEventsMessage(press, handled);
        CHECK(handled);
        if (state == gsRunning) {
            // Dropped and locked: the next figure falls.
            CHECK(fx.game().Figure() != before);
            // Row 19 is the bottom row, so the figure fell all the way and was placed on the
            // board, not merely moved down.
            CHECK(fx.game().Pool().Cell(4, 19) != nullptr);
        } else {
            CHECK(fx.game().Figure() == before);
            CHECK(StateName(fx.game().State) == stateName);
        }
        // Its release is swallowed too, so it never reaches a menu bar.
        TMessage release{wm::SysKeyUp, vk::Menu};
        // Reset before each message: the flag still holds true from the press, and a control that
        // ignored the release would pass otherwise.
        handled = false;
        fx.control.ApplicationEventsMessage(release, handled);
        CHECK(handled);
        // Alt with another key (F4, which closes the window) passes on.
        TMessage altF4{wm::SysKeyDown, 115};
        // Reset here too, since a flag left true by the release would fail the check although the
        // control passed the key on.
        handled = false;
        fx.control.ApplicationEventsMessage(altF4, handled);
        CHECK(!handled);
    }
}

TEST_CASE("orders of events around activation and dialogs") {
    // The rows fix these rules: losing activation stops only a running game; a dialog pauses a
    // running game; and its end resumes the game only if the dialog was what paused it, no outer
    // dialog is open and the application is active. A pause made with Esc outlasts both activation
    // and dialogs.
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
        {"a focus check during the dialog found none of ours focused", "running",
         "dialog( check-none =paused ) =inactive focus-ours =running"},
        {"dialogs within dialogs: the game goes on when the first closes", "running",
         "dialog( dialog( =paused ) =paused ) =running"},
        {"a dialog within one opened while paused", "running",
         "esc dialog( dialog( ) =paused ) =paused esc =running"},
        {"the window closed with a dialog open: the dialog ends as cancelled", "running",
         "dialog( close =paused ) =running"},
    };
    // Each script runs for both ways of showing a dialog, so the pair and ShowModalPaused are held
    // to the same results.
    for (const bool pair : {false, true}) {
        for (const auto& row : rows) {
            INFO((pair ? "pair: " : "blocking: ") << row.name);
            ControlFixture fx;
            fx.pair = pair;
            fx.SetState(kStates.at(row.start));
            fx.Run(row.script);
        }
    }
}

TEST_CASE("after a dialog the main window gets the focus back while the application is active") {
    for (const bool pair : {false, true}) {
        CAPTURE(pair);
        ControlFixture fx;
        fx.pair = pair;
        fx.SetState(gsRunning);
        fx.Run("dialog( )");
        // The order counts: the main window is given the focus first, and then the check asks
        // where the focus went.
        CHECK(fx.frontEnd.calls == std::vector<std::string>{"focus main window", "focus check"});
        fx.frontEnd.calls.clear();
        fx.Run("dialog( deactivate )");
        // With the application inactive the main window is not given the focus, which would take
        // it from another program, but the check is still asked for.
        CHECK(fx.frontEnd.calls == std::vector<std::string>{"focus check"});
        // An end without a beginning (a host's dialog closed twice) changes
        // nothing.
        fx.frontEnd.calls.clear();
        // Must be ignored: no focus calls are made, and the game stays inactive, as the script
        // after it confirms.
        fx.control.EndDialog();
        CHECK(fx.frontEnd.calls.empty());
        fx.Run("=inactive");
    }
}

TEST_CASE("a dialog that fails to show leaves the game paused and the error goes on") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    // The exception must come out of ShowModalPaused unchanged. CHECK_THROWS_AS lets the test go
    // on, so the next script uses the same game.
    CHECK_THROWS_AS(fx.Run("dialog( throw )"), std::runtime_error);
    // The failed dialog must not count as still open: Esc has to resume the game as it does after
    // an ordinary pause.
    fx.Run("=paused esc =running");
}

TEST_CASE("closing the window stops the driver and ends the dialogs as cancelled") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    fx.Run("dialog( close )");
    CHECK(fx.driver.stopped);
    // Only the first call is compared, because focus calls follow when the dialog closes. The
    // dialogs must be told to end before these.
    CHECK(fx.frontEnd.calls.front() == "end dialogs");
}

TEST_CASE("Options, More... is offered only while no game is under way") {
    for (const auto& [name, state] : kStates) {
        const std::string& stateName = name; // CAPTURE's lambda takes no binding in clang 14
        CAPTURE(stateName);
        ControlFixture fx;
        fx.SetState(state);
        // Menu items are updated when the application is idle, so this call stands for one such
        // moment.
        fx.control.ApplicationEventsIdle();
        // Told of More... alone: nothing else changes with the state.
        REQUIRE(fx.frontEnd.enabledItems.size() == 1);
        CHECK(fx.frontEnd.enabledItems.at(cmMore) == (state == gsIdle || state == gsGameOver));
    }
}

TEST_CASE("the board look") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    // One fall step brings the board to the window, so the picture kept for comparison shows a
    // real board.
    fx.game().FallPixel();
    TBitmap before;
    // A copy is needed because the window's canvas is painted in place and would otherwise be
    // compared with itself.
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
    // x = 17 is the free pixel column between the first two cells: a face starts at 2 and is 15
    // wide, and the next one starts at 18. The lines look draws there.
    CHECK_PIXEL(fx.window.Canvas(), 17, 1, clGray);
    fx.control.EmptyClick(stPool);
    CHECK(fx.game().Pool().Style == stPool);
    // Three pixels inside the first cell of the bottom row, away from the figure high on the
    // board, so the background itself is read. Column 0 is one of the striped ones.
    CHECK_PIXEL(fx.window.Canvas(), CellLeft(0) + 3, CellTop(19) + 3, kStripeColor);

    // An item with a tag of no look: the mark stays where it was.
    for (int tag : {-1, 3, 255}) {
        CAPTURE(tag);
        fx.frontEnd.calls.clear();
        fx.control.EmptyClick(tag);
        // The front end is still asked to set the mark, but for the look in force, which is pool
        // with tag 2. This puts the mark right in a menu that has already moved it on the click.
        CHECK(fx.frontEnd.calls == std::vector<std::string>{"check 2"});
        CHECK(fx.game().Pool().Style == stPool);
    }
}

TEST_CASE("the window's paint shows the frame") {
    ControlFixture fx;
    fx.SetState(gsRunning);
    // The window is painted over in gold first. Otherwise it might already show the frame, and the
    // test would pass even if FormPaint did nothing.
    fx.window.Canvas().Brush.Color = clWebGold;
    fx.window.Canvas().FillRect(BrixelGame::FrameRect());
    fx.control.FormPaint();
    CHECK(SameImage(fx.window.Canvas(), fx.game().Frame().Canvas(), BrixelGame::FrameRect()));
}

TEST_CASE("the menu as every front end builds it") {
    std::vector<std::string> bar, items;
    // Flattens the menu into one line of text per item, such as "Options.Grid=Lines (radio)", so a
    // single comparison covers names, captions, flags and order.
    for (const BrixelMenu& menu : MainMenu()) {
        bar.push_back(menu.Caption);
        for (const BrixelMenuItem& item : menu.Items) {
            items.push_back(std::string(menu.Name) + "." + item.Name + "=" + item.Caption +
                            (item.Radio ? " (radio)" : "") +
                            (item.OutsideGameOnly ? " (outside a game)" : ""));
            // A separator has no command, and every other item has its own.
            CHECK((item.Command == cmNone) == (std::string(item.Caption) == "-"));
            if (item.Command != cmNone) {
                // Compares addresses, not contents. If two items shared a command, FindItem could
                // return only one of them and the check would fail for the other.
                CHECK(FindItem(item.Command) == &item);
            }
        }
    }
    CHECK(bar == std::vector<std::string>{"File", "Options", "About"});
    CHECK(items ==
          std::vector<std::string>{"File.NewGame=New Game", "File.N1=-", "File.Exit=Exit",
                                   "Options.Empty=Empty (radio)", "Options.Grid=Lines (radio)",
                                   "Options.Pool=Pool (radio)", "Options.N2=-",
                                   "Options.More=More... (outside a game)", "About.Help=Help",
                                   "About.N3=-", "About.AboutBrixel=About Brixel"});
    // The looks' commands follow each other in the order of their tags,
    // which a front end may count on (one radio group over a range).
    for (BrixelPoolStyle style : {stEmpty, stLines, stPool}) {
        CHECK(IsLook(LookCommand(style)));
        CHECK(LookTag(LookCommand(style)) == style);
    }
    CHECK(!IsLook(cmMore));
}

TEST_CASE("each menu item does what the menu's design says") {
    // A row without a call expects the front end to hear nothing at all. The rows for More...
    // during a game show that the control itself refuses the command and does not rely on the item
    // being greyed.
    const struct {
        BrixelCommand command;
        const char* state;
        const char* call; // what the front end is asked, if anything
        const char* after;
    } rows[] = {
        {cmNewGame, "over", nullptr, "running"},
        {cmNewGame, "paused", nullptr, "running"},
        {cmExit, "running", "close", "running"},
        {cmGrid, "running", "check 1", "running"},
        {cmPool, "idle", "check 2", "idle"},
        {cmEmpty, "idle", nullptr, "idle"}, // already checked
        {cmMore, "idle", "options", "idle"},
        {cmMore, "over", "options", "over"},
        {cmMore, "running", nullptr, "running"}, // greyed
        {cmMore, "paused", nullptr, "paused"},
        {cmHelp, "running", "help", "running"},
        {cmAboutBrixel, "inactive", "about", "inactive"},
        {cmNone, "running", nullptr, "running"},
    };
    for (const auto& row : rows) {
        CAPTURE(int(row.command));
        CAPTURE(row.state);
        ControlFixture fx;
        fx.SetState(kStates.at(row.state));
        // Drops what SetState may have caused, so that only the click's own calls are compared.
        fx.frontEnd.calls.clear();
        fx.control.MenuClick(row.command);
        // A null call turns into an empty list, so the comparison also catches calls beyond the
        // expected one.
        const std::vector<std::string> expected =
            row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{};
        CHECK(fx.frontEnd.calls == expected);
        CHECK(StateName(fx.game().State) == row.after);
    }
}

TEST_CASE("the Options model") {
    SUBCASE("what the spinners show for what is stored") {
        // The order of the two steps shows in the 65541 row: cut to 16 bits first it is 5, which
        // is in range, while limiting it first would give 19.
        const struct {
            int beginLevel, linesPerLevel; // stored
            int shownBegin, shownLines;
        } rows[] = {
            {0, 10, 0, 10},         // the defaults
            {19, 100, 19, 100},     // the ends of the ranges
            {25, 0, 19, 1},         // outside: the nearer bound
            {-3, 101, 0, 100},      //
            {65541, 65636, 5, 100}, // 16 bits first: 5 and 100 (65636 - 65536)
            {65535, -65535, 0, 1},  // -1 and 1 in 16 bits
        };
        for (const auto& row : rows) {
            CAPTURE(row.beginLevel);
            CAPTURE(row.linesPerLevel);
            MemorySettings store;
            store.beginLevel = row.beginLevel;
            store.linesPerLevel = row.linesPerLevel;
            BrixelOptions options(store);
            CHECK(options.BeginLevel() == row.shownBegin);
            CHECK(options.LinesPerLevel() == row.shownLines);
        }
    }
    SUBCASE("a chosen value out of range is the nearest in range") {
        MemorySettings store;
        BrixelOptions options(store);
        // Chosen values are limited without being cut to 16 bits: 65541 gives 19 and 100 here, not
        // 5 as when it is read from the store. They are long long so that numbers beyond the range
        // of int can be tried.
        const struct {
            long long chosen;
            int begin, lines;
        } rows[] = {{-1, 0, 1},     {0, 0, 1},        {7, 7, 7},
                    {20, 19, 20},   {65541, 19, 100}, {-99999999999LL, 0, 1},
                    {100, 19, 100}, {101, 19, 100}};
        for (const auto& row : rows) {
            CAPTURE(row.chosen);
            // Both setters get the same number because their ranges differ, 0 to 19 and 1 to 100:
            // a choice of 0 stays 0 for the level but becomes 1 for the lines.
            options.SetBeginLevel(row.chosen);
            options.SetLinesPerLevel(row.chosen);
            CHECK(options.BeginLevel() == row.begin);
            CHECK(options.LinesPerLevel() == row.lines);
        }
    }
    SUBCASE("OK stores both, changed or not; Cancel stores nothing") {
        MemorySettings store;
        store.beginLevel = 25; // shown as 19, and stored so by OK
        {
            // The block ends the object's life before the store is checked, so this also shows
            // that destroying the options writes nothing.
            BrixelOptions cancelled(store);
            cancelled.SetLinesPerLevel(50);
        }
        CHECK(store.beginLevel == 25);
        CHECK(store.linesPerLevel == 10);
        BrixelOptions options(store);
        options.SetLinesPerLevel(100);
        options.OK();
        // The level was never set, yet OK wrote it: the stored 25 is replaced by the 19 that was
        // shown.
        CHECK(store.beginLevel == 19);
        CHECK(store.linesPerLevel == 100);
    }
    SUBCASE("a store that cannot write: the error goes on, and the second write is not tried") {
        struct Logged final : TSettingsStore {
            std::vector<std::string> writes;
            int ReadBeginLevel() override { return 3; }
            int ReadLinesPerLevel() override { return 30; }
            void WriteBeginLevel(int) override {
                // Noted before the throw, so the list shows attempts and not only successful
                // writes.
                writes.push_back("BeginLine");
                throw ERegistryException("Failed to set data for 'BeginLine'");
            }
            void WriteLinesPerLevel(int) override { writes.push_back("Lines"); }
        } store;
        BrixelOptions options(store);
        CHECK_THROWS_WITH_AS(options.OK(), "Failed to set data for 'BeginLine'",
                             ERegistryException);
        CHECK(store.writes == std::vector<std::string>{"BeginLine"});
    }
}

TEST_CASE("an error's text for the default exception box") {
    // Throws the value and asks for its text inside the handler, because std::current_exception
    // gives the exception only while it is being handled. The auto parameter lets each error be
    // thrown as its own type.
    const auto thrown = [](auto error) {
        try {
            throw error;
        } catch (...) {
            return MessageOf(std::current_exception());
        }
    };
    CHECK(thrown(ERegistryException("Failed to set data for 'Lines'")) ==
          "Failed to set data for 'Lines'");
    // The two escaped bytes are one UTF-8 letter and must come through unchanged. The literal is
    // split before the e because that is a hexadecimal digit and would be read as part of the
    // escape.
    CHECK(thrown(std::runtime_error("Stra\xc3\x9f"
                                    "e")) == "Stra\xc3\x9f"
                                             "e");
    // A thrown int carries no message, so the text is empty; so it is for a null exception
    // pointer.
    CHECK(thrown(42).empty());
    CHECK(MessageOf(nullptr).empty());
}
