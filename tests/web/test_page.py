"""The browser page in headless Chromium, as a player meets it: the frame
and the looks as the Linux build draws them, the menus (ARIA roles, mouse
and keyboard), the keys of the game, the pause rules, the dialogs, the
settings in the browser's storage, File, Exit, and the exception box when
the game cannot start.

    BRIXEL_WEB_SITE=dist/web BRIXEL_WEB_REFERENCE=DIR /usr/bin/python3 tests/web/test_page.py

BRIXEL_WEB_REFERENCE holds the Linux build's pictures of the frame
(tests/tools/frame_picture) at each ratio the checks take (1, 1.25, 1.5
and 2) in DIR/1, DIR/1.25, DIR/1.5 and DIR/2;
BRIXEL_WEB_SHOTS, if set, a folder where a failing picture check leaves
what it compared. scripts/test-web.sh (phase `page`) builds both and runs
this. Every wait is for what it checks, bounded by BRIXEL_WEB_LIMIT seconds
(30).
"""

import os
import sys
import tempfile
import shutil
import unittest

from PIL import Image
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from brixel_page import (BOARD, CELL, Browser, Server, differing, mask_text,  # noqa: E402
                         site_variants, wait_for)

SITE = os.environ.get("BRIXEL_WEB_SITE", "dist/web")
REFERENCE = os.environ.get("BRIXEL_WEB_REFERENCE")
SHOTS = os.environ.get("BRIXEL_WEB_SHOTS")

BOARD_WIDTH = BOARD[2] - BOARD[0]  # the board's inside, in the design's pixels

server = None
served = None
browsers = {}  # one browser for each device pixel ratio, for every check


def setUpModule():
    global server, served
    served = tempfile.mkdtemp(prefix="brixel-site-")
    site_variants(SITE, served)
    server = Server(served)


def tearDownModule():
    for browser in browsers.values():
        browser.quit()
    server.close()
    shutil.rmtree(served, ignore_errors=True)


class PageTest(unittest.TestCase):
    ratio = 1
    # Whether the exception box may show: anything else that fails in the
    # page (page.js, or the core through its guard) fails the check.
    errors_expected = False

    @classmethod
    def setUpClass(cls):
        if cls.ratio not in browsers:
            browsers[cls.ratio] = Browser(server, cls.ratio)
        cls.page = browsers[cls.ratio]

    def tearDown(self):
        if not self.errors_expected:
            alert = self.page.js("const box = document.getElementById('alert');"
                                 "return box && !box.hidden && box.textContent;")
            self.assertFalse(alert, "the page's exception box showed")

    # ---- The game as the canvas shows it

    def figure(self, what="a falling figure", when=lambda board: True):
        """Waits for a board with a falling figure, no banner, and what
        `when` asks of it; the figure's ink is the board's `falling`."""
        last = []

        def seen():
            last[:] = [self.page.board()]
            board = last[0]
            return board if board.falling and not board.banner and when(board) else None
        try:
            return wait_for(what, seen)
        except AssertionError as failure:
            raise AssertionError("%s; the board: %r" % (failure, last[0] if last else None))

    def falls(self, what="the figure to fall"):
        """The game runs: the figure's ink goes lower than where it was."""
        first = self.figure()
        return self.figure(what + " (below %r)" % (first.falling,),
                           lambda board: board.falling[1] > first.falling[1])

    def paused(self, what="the Pause banner on the board"):
        return wait_for(what, lambda: self.page.board().banner)

    def after_frames(self):
        """The board once two animation frames have passed: whatever the
        last input changed has reached the canvas."""
        self.page.driver.execute_async_script(
            "const done = arguments[0];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        return self.page.board()

    def new_game(self):
        self.page.menu("File", "NewGame")
        return self.falls("a new game's figure to fall")

    def assert_keys_go_to_game(self):
        self.assertEqual(self.page.active_id(), "game", "the keys go to the game's canvas")
        self.assertFalse(self.page.js(
            "return document.getElementById('menubar').contains(document.activeElement) ||"
            "       !!document.querySelector('#menubar [aria-expanded=true]');"),
            "the menu bar is not entered")

    def moves_aside(self):
        """Left or Right reaches the game: the figure one cell towards the
        side with more room, so that checks in a row never meet a wall."""
        before = self.figure()
        left, width = before.falling[0], before.falling[2]
        key, name, by = ((Keys.ARROW_LEFT, "Left", -CELL) if left > BOARD_WIDTH - left - width
                         else (Keys.ARROW_RIGHT, "Right", CELL))
        self.page.keys(key)
        self.figure("%s to move the figure a cell from %r" % (name, before.falling),
                    lambda board: board.falling[0] == left + by)

    # ---- Pictures

    def shows_as_linux(self, look, ratio=None):
        """The canvas on the screen is the Linux build's picture of the
        look at the ratio (the browser's), less the panel's text."""
        ratio = ratio or self.ratio
        reference = self.reference(look, ratio)
        quarters = round(ratio * 4)
        expected = mask_text(reference, quarters)
        shown = []

        def same():
            shown[:] = [self.page.frame_picture()]
            return differing(mask_text(shown[0], quarters), expected) == 0
        try:
            wait_for("the %s look at %gx to be the Linux build's, less the text" %
                     (look, ratio), same)
        except AssertionError:
            if SHOTS and shown:
                os.makedirs(SHOTS, exist_ok=True)
                stem = os.path.join(SHOTS, "%s-%gx" % (look, ratio))
                shown[0].save(stem + "-page.png")
                reference.save(stem + "-linux.png")
            raise

    @staticmethod
    def reference(look, ratio):
        return Image.open(os.path.join(REFERENCE, "%g" % ratio, look + ".png")).convert("RGB")

    def checked_look(self):
        return [item for item in ("Empty", "Grid", "Pool")
                if self.page.attribute("#item-" + item, "aria-checked") == "true"]

    def choose_look(self, item, look):
        self.page.menu("Options", item)
        wait_for("the %s item to be checked alone" % item,
                 lambda: self.checked_look() == [item])
        self.shows_as_linux(look)


class Frame(PageTest):
    ratio = 1

    def test_frame_and_looks_as_linux(self):
        self.page.load(storage={})
        self.assertEqual(self.checked_look(), ["Empty"])
        self.shows_as_linux("empty")
        for item, look in (("Grid", "lines"), ("Pool", "pool"), ("Empty", "empty")):
            with self.subTest(look=look):
                self.choose_look(item, look)


class FrameAt125(Frame):
    ratio = 1.25


class FrameAt15(Frame):
    ratio = 1.5


class FrameAt2x(Frame):
    ratio = 2

    def test_canvas_size(self):
        self.page.load(storage={})
        size = self.page.js(
            "const c = document.getElementById('game'), b = c.getBoundingClientRect();"
            "return [devicePixelRatio, c.width, c.height, b.width, b.height];")
        self.assertEqual(size, [2, 526, 646, 263, 323],
                         "ratio, device pixels and CSS pixels of the canvas")


class Rescale(PageTest):
    # The ratio changes under the page (the browser's zoom, another
    # screen): the frame is drawn anew at the new one. DevTools' emulated
    # ratio lays the page out in 1/64 CSS pixels, which put the canvas a
    # fraction of a device pixel off at 1.25 and 1.5, as no real screen or
    # zoom does (FrameAt125 and FrameAt15 check those): whole ratios here.
    def test_the_frame_follows_the_ratio(self):
        page = self.page
        page.load(storage={})
        self.choose_look("Pool", "pool")
        driver = page.driver
        self.addCleanup(driver.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        # Back to 1x, an override of 1 tells the page nothing: the override
        # ends instead.
        for ratio, command, parameters in (
                (2, "Emulation.setDeviceMetricsOverride",
                 {"width": 800, "height": 600, "deviceScaleFactor": 2, "mobile": False}),
                (1, "Emulation.clearDeviceMetricsOverride", {})):
            with self.subTest(ratio=ratio):
                driver.execute_cdp_cmd(command, parameters)
                # Headless Chromium tells the page of the new ratio when it
                # makes a frame, which a screenshot asks for.
                size = self.reference("pool", ratio).size
                wait_for("the canvas to take %d by %d device pixels at %gx" % (size + (ratio,)),
                         lambda: page.frame_picture().size == size)
                self.shows_as_linux("pool", ratio)


class Menus(PageTest):
    def test_roles_captions_and_order(self):
        self.page.load(storage={})
        self.assertEqual(self.page.attribute("#menubar", "role"), "menubar")
        menus = self.page.js("""
            return [...document.querySelectorAll('#menubar > .menu')].map((box) => {
                const title = box.children[0], list = box.children[1];
                return [title.getAttribute('role'), title.getAttribute('aria-haspopup'),
                        title.textContent, list.getAttribute('role'),
                        [...list.children].map((item) => [item.getAttribute('role'),
                                                          item.textContent])];
            });""")
        item, radio, line = "menuitem", "menuitemradio", ["separator", ""]
        self.assertEqual(menus, [
            [item, "menu", "File", "menu", [[item, "New Game"], line, [item, "Exit"]]],
            [item, "menu", "Options", "menu",
             [[radio, "Empty"], [radio, "Lines"], [radio, "Pool"], line, [item, "More..."]]],
            [item, "menu", "About", "menu", [[item, "Help"], line, [item, "About Brixel"]]],
        ])

    def test_keyboard_through_the_bar(self):
        self.page.load(storage={})
        page = self.page
        page.keys(Keys.F10)
        wait_for("F10 to select File on the bar", lambda: page.active_id() == "menu-File")
        page.keys(Keys.ARROW_RIGHT, Keys.ARROW_DOWN)
        wait_for("Right, Down to open Options at Empty", lambda: page.active_id() == "item-Empty"
                 and page.attribute("#menu-Options", "aria-expanded") == "true")
        page.keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        wait_for("Down past the separator to More...", lambda: page.active_id() == "item-More")
        page.keys(Keys.ESCAPE)
        wait_for("Esc to close the menu and keep Options selected on the bar",
                 lambda: page.active_id() == "menu-Options"
                 and page.attribute("#menu-Options", "aria-expanded") == "false")
        page.keys(Keys.ESCAPE)
        wait_for("a second Esc to give the keys back to the game",
                 lambda: page.active_id() == "game")
        # Enter on a look's item checks it; the keys are the game's again.
        page.keys(Keys.F10, Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        wait_for("Enter on Lines to check it alone", lambda: self.checked_look() == ["Grid"])
        self.shows_as_linux("lines")
        self.assert_keys_go_to_game()


class Game(PageTest):
    def test_new_game_from_the_keyboard_and_the_keys(self):
        page = self.page
        page.load(storage={})
        page.keys(Keys.F10, Keys.ARROW_DOWN, Keys.ENTER)
        self.falls("F10, Down, Enter (File, New Game) to start a game")
        self.assert_keys_go_to_game()
        # The page itself does nothing with the game's keys: no scrolling.
        page.js("window.keysSeen = [];"
                "window.addEventListener('keydown', (e) => keysSeen.push([e.key, e.defaultPrevented]));")

        # A figure that a turn changes: new games from the menu until one
        # is not the square.
        for attempt in range(30):
            board = self.figure()
            if board.falling[2] != board.falling[3]:
                break
            self.new_game()
        width, height = board.falling[2:]
        self.assertNotEqual(width, height, "30 new games, and every figure a square")

        with self.subTest(key="Up"):
            page.keys(Keys.ARROW_UP)
            self.figure("Up to turn the figure (%d by %d)" % (width, height),
                        lambda b: b.falling[2:] == (height, width))
        with self.subTest(key="Down"):
            page.keys(Keys.ARROW_DOWN)
            self.figure("Down to turn it back", lambda b: b.falling[2:] == (width, height))
        with self.subTest(key="Left"):
            before = self.figure()
            page.keys(Keys.ARROW_LEFT)
            self.figure("Left to move the figure a cell to the left",
                        lambda b: b.falling[0] == before.falling[0] - CELL)
        with self.subTest(key="Right"):
            before = self.figure()
            page.keys(Keys.ARROW_RIGHT)
            self.figure("Right to move the figure a cell to the right",
                        lambda b: b.falling[0] == before.falling[0] + CELL)
        with self.subTest(key="Left, Shift and Ctrl held"):
            # The desktops do not look at Shift or Ctrl for the game's keys.
            for held in (Keys.SHIFT, Keys.CONTROL):
                before = self.figure()
                page.keys_held(held, Keys.ARROW_LEFT)
                self.figure("Left with a key held to move the figure a cell to the left",
                            lambda b: b.falling[0] == before.falling[0] - CELL)
        with self.subTest(key="Space"):
            # Three steps: at least two whole rows and a pixel more than the
            # fall itself could have made by the page's clock, at the
            # slowest level's 100 ms a pixel.
            before = self.figure()
            page.keys(Keys.SPACE, Keys.SPACE, Keys.SPACE)
            self.figure("Space, Space, Space to step the figure three rows down",
                        lambda b: b.falling[1] - before.falling[1] >= 2 * CELL + 1 and
                        b.falling[1] - before.falling[1] > (b.time - before.time) / 100 + 1)
        self.assertEqual(page.js("return keysSeen;"),
                         [[key, key not in ("Shift", "Control")]
                          for key in ("ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
                                      "Shift", "ArrowLeft", "Control", "ArrowLeft",
                                      " ", " ", " ")],
                         "every key of the game's handled by the page alone (preventDefault)")

    def test_esc_pauses_and_resumes(self):
        page = self.page
        page.load(storage={})
        self.new_game()
        page.keys(Keys.ESCAPE)
        self.paused("Esc to pause the game (the Pause banner)")
        # Paused, the keys that move do nothing.
        before = self.page.board()
        page.keys(Keys.ARROW_LEFT, Keys.SPACE)
        after = self.after_frames()
        self.assertTrue(after.banner, "still paused")
        self.assertEqual(after.ink, before.ink, "nothing moved while paused")
        page.keys(Keys.ESCAPE)
        self.falls("Esc again to resume the game")

    def test_alt_drops_and_keeps_the_focus(self):
        page = self.page
        page.load(storage={})
        self.new_game()
        page.keys(Keys.ALT)
        self.figure("Alt to drop the figure to the floor and the next to fall",
                    lambda b: b.on_floor and b.falling[1] < 3 * CELL)
        self.assert_keys_go_to_game()
        self.moves_aside()

    def test_keys_reach_the_game_after_a_menu_and_a_dialog(self):
        page = self.page
        page.load(storage={})
        self.new_game()
        # A menu opened and left with the keyboard.
        page.keys(Keys.F10)
        wait_for("F10 to select the bar", lambda: page.active_id() == "menu-File")
        page.keys(Keys.ESCAPE)
        wait_for("Esc to leave the bar", lambda: page.active_id() == "game")
        self.moves_aside()
        # A menu opened with the mouse, a look chosen.
        page.menu("Options", "Empty")
        wait_for("the menu to close", lambda: page.attribute("#menu-Options",
                                                             "aria-expanded") == "false")
        self.moves_aside()
        # Dialogs, which pause the game while open, closed by their keys.
        for item, dialog, key in (("AboutBrixel", "about", Keys.ENTER),
                                  ("Help", "help", Keys.ESCAPE)):
            with self.subTest(dialog=dialog):
                page.menu("About", item)
                wait_for("the %s dialog to open, modal" % dialog,
                         lambda: page.js("return document.getElementById(arguments[0])"
                                         ".matches(':modal');", dialog))
                self.paused("the game to pause while %s is open" % dialog)
                page.keys(key)
                wait_for("the %s dialog to close" % dialog,
                         lambda: not page.js("return document.getElementById(arguments[0])"
                                             ".open;", dialog))
                self.falls("the game to go on after %s closed" % dialog)
                self.moves_aside()

    def test_more_is_disabled_in_a_game(self):
        page = self.page
        page.load(storage={})
        more = "#item-More"
        self.assertNotEqual(page.attribute(more, "aria-disabled"), "true",
                            "More... before any game")
        self.new_game()
        wait_for("More... to be aria-disabled in the game",
                 lambda: page.attribute(more, "aria-disabled") == "true")
        page.menu("Options", "More")
        self.assertFalse(page.js("return document.getElementById('options').open;"),
                         "More... opens nothing in a game")
        # A greyed item leaves its menu open, as on the desktops.
        page.keys(Keys.ESCAPE, Keys.ESCAPE)
        wait_for("Esc, Esc to close the menu and leave the bar", lambda: page.active_id() == "game")
        page.keys(Keys.ESCAPE)
        self.paused()
        self.assertEqual(page.attribute(more, "aria-disabled"), "true", "and while paused")
        page.menu("File", "Exit")
        wait_for("More... to be enabled after File, Exit",
                 lambda: page.attribute(more, "aria-disabled") != "true")
        page.menu("Options", "More")
        wait_for("More... to open Options", lambda: page.js(
            "return document.getElementById('options').open;"))

    def test_exit_leaves_the_page_as_loaded(self):
        page = self.page
        page.load(storage={})
        self.new_game()
        page.keys(Keys.ALT)
        self.figure("a figure on the floor", lambda b: b.on_floor)
        page.menu("Options", "Pool")
        wait_for("Pool to be checked", lambda: self.checked_look() == ["Pool"])
        page.keys(Keys.F10, Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        wait_for("File, Exit to check Empty again", lambda: self.checked_look() == ["Empty"])
        self.shows_as_linux("empty")
        self.assertIsNone(self.page.board().ink, "an empty board")
        self.assert_keys_go_to_game()
        # No game: Esc pauses nothing and the keys move nothing.
        page.keys(Keys.ESCAPE, Keys.SPACE, Keys.ALT)
        board = self.after_frames()
        self.assertFalse(board.banner or board.ink, "no game after File, Exit: %r" % board)
        self.assertNotEqual(page.attribute("#item-More", "aria-disabled"), "true")


class PauseRules(PageTest):
    """The game runs while the page has the focus and shows. Headless
    Chromium takes both away for real when its window is minimised or
    another tab comes to the front; a page that keeps the focus but is
    hidden, or shows without the focus, exists in no headless window, so
    those are told to the page as a browser tells it: the event, with
    document.hasFocus() and document.visibilityState saying so."""

    def window_state(self, state):
        window = self.page.driver.execute_cdp_cmd("Browser.getWindowForTarget", {})
        self.page.driver.execute_cdp_cmd("Browser.setWindowBounds", {
            "windowId": window["windowId"], "bounds": {"windowState": state}})

    def test_focus_and_visibility_told(self):
        page = self.page
        page.load(storage={})
        self.new_game()
        for lost, target, event, fake in (
                ("the focus", "window", "blur", "document.hasFocus = () => false;"),
                ("the page showing", "document", "visibilitychange",
                 "Object.defineProperty(document, 'visibilityState',"
                 "                      {get: () => 'hidden', configurable: true});")):
            with self.subTest(lost=lost):
                page.js(fake + "%s.dispatchEvent(new Event('%s'));" % (target, event))
                self.paused("the game to pause without %s" % lost)
                page.js("delete document.hasFocus; delete document.visibilityState;"
                        "%s.dispatchEvent(new Event('%s'));" %
                        (target, "focus" if event == "blur" else event))
                self.falls("the game to go on with %s back" % lost)

    def test_minimised_and_another_tab(self):
        page = self.page
        page.load(storage={})
        self.new_game()
        # Minimised: hidden and without the focus. It comes back without the
        # focus (which only the page is told), so the pause shows.
        self.window_state("minimized")
        wait_for("the minimised page to be hidden and without the focus", lambda: page.js(
            "return document.visibilityState === 'hidden' && !document.hasFocus();"))
        page.js("document.hasFocus = () => false;")
        self.window_state("normal")
        wait_for("the page to show again", lambda: page.js(
            "return document.visibilityState === 'visible';"))
        self.paused("the game to be paused after the page was hidden, while it lacks the focus")
        page.js("delete document.hasFocus; window.dispatchEvent(new Event('focus'));")
        self.falls("the game to go on with the focus back")
        # Another tab in front, then this one again: a game that paused
        # unseen while hidden goes on with the focus and the page back.
        first = page.driver.current_window_handle
        page.driver.switch_to.new_window("tab")
        self.addCleanup(self.close_tabs_but, first)
        page.driver.switch_to.window(first)
        wait_for("the page to show with the focus", lambda: page.js(
            "return document.visibilityState === 'visible' && document.hasFocus();"))
        self.falls("the game to go on with this tab in front again")

    def close_tabs_but(self, first):
        driver = self.page.driver
        for handle in driver.window_handles:
            if handle != first:
                driver.switch_to.window(handle)
                driver.close()
        driver.switch_to.window(first)


class Options(PageTest):
    def open_options(self):
        self.page.menu("Options", "More")
        wait_for("the Options dialog to open",
                 lambda: self.page.js("return document.getElementById('options').open;"))
        return self.fields()

    def fields(self):
        return [self.page.find("#begin-level").get_attribute("value"),
                self.page.find("#lines").get_attribute("value")]

    def type_values(self, begin, lines):
        for field, value in (("#begin-level", begin), ("#lines", lines)):
            element = self.page.find(field)
            element.clear()
            element.send_keys(value)

    def closed(self):
        wait_for("the Options dialog to close",
                 lambda: not self.page.js("return document.getElementById('options').open;"))

    def test_labels_and_ranges(self):
        self.page.load(storage={})
        self.open_options()
        texts = self.page.js("""
            const $ = (id) => document.getElementById(id);
            return [$('options-title').textContent, $('begin-level-label').textContent,
                    $('begin-level').type, $('begin-level').min, $('begin-level').max,
                    $('lines-label').textContent, $('lines').type, $('lines').min,
                    $('lines').max, $('options-ok').textContent,
                    $('options-cancel').textContent];""")
        self.assertEqual(texts, ["Options", "Begin level", "number", "0", "19",
                                 "Lines for level", "number", "1", "100", "OK", "Cancel"])
        self.assertEqual(self.page.active_id(), "begin-level")

    def test_ok_stores_and_a_reload_reads_back(self):
        page = self.page
        page.load(storage={})
        self.assertEqual(self.open_options(), ["0", "10"], "the defaults")
        self.type_values("7", "25")
        page.click("#options-ok")
        self.closed()
        self.assertEqual(page.storage(), {"BeginLine": "7", "Lines": "25"})
        self.assert_keys_go_to_game()
        page.load()
        self.assertEqual(self.open_options(), ["7", "25"], "read back after a reload")

    def test_cancel_and_esc_store_nothing(self):
        page = self.page
        stored = {"BeginLine": "3", "Lines": "12"}
        for how in ("Cancel", "Esc"):
            with self.subTest(closed_by=how):
                page.load(storage=stored)
                self.assertEqual(self.open_options(), ["3", "12"])
                self.type_values("9", "40")
                if how == "Cancel":
                    page.click("#options-cancel")
                else:
                    page.keys(Keys.ESCAPE)
                self.closed()
                self.assertEqual(page.storage(), stored)
                self.assert_keys_go_to_game()
                self.assertEqual(self.open_options(), ["3", "12"])

    def test_typed_values_out_of_range_store_the_nearest(self):
        page = self.page
        for typed, nearest in ((("25", "0"), ("19", "1")),
                               (("-3", "500"), ("0", "100")),
                               (("4.4", "99.6"), ("4", "100"))):
            with self.subTest(typed=typed):
                page.load(storage={})
                self.open_options()
                self.type_values(*typed)
                page.keys(Keys.ENTER)
                self.closed()
                self.assertEqual(page.storage(), {"BeginLine": nearest[0], "Lines": nearest[1]})

    def test_stored_text_not_a_number_reads_as_default(self):
        self.page.load(storage={"BeginLine": "five", "Lines": "12x"})
        self.assertEqual(self.open_options(), ["0", "10"])


class StorageNotKept(PageTest):
    def test_playable_with_defaults_and_said_once(self):
        page = self.page
        for why, before in (
                ("storage full", "Storage.prototype.setItem = function () {"
                                 "    throw new DOMException('full', 'QuotaExceededError'); };"),
                ("storage turned off", "Object.defineProperty(window, 'localStorage', {get() {"
                                       "    throw new DOMException('off', 'SecurityError'); }});")):
            with self.subTest(why=why):
                page.load(storage={}, before=before)
                notice = wait_for("the notice that settings are not kept", lambda: page.js(
                    "const n = document.getElementById('notice');"
                    "return !n.hidden && n.offsetHeight > 0 && n.textContent;"))
                page.menu("Options", "More")
                wait_for("Options to open", lambda: page.js(
                    "return document.getElementById('options').open;"))
                self.assertEqual([page.find("#begin-level").get_attribute("value"),
                                  page.find("#lines").get_attribute("value")], ["0", "10"])
                page.keys(Keys.ENTER)
                wait_for("Options to close", lambda: not page.js(
                    "return document.getElementById('options').open;"))
                self.assertEqual(page.js("return document.getElementById('notice').textContent;"),
                                 notice, "said once")
                page.menu("File", "NewGame")
                self.falls("a game to run with %s" % why)


class Dialogs(PageTest):
    def test_about(self):
        page = self.page
        page.load(storage={})
        page.menu("About", "AboutBrixel")
        wait_for("the About dialog to open",
                 lambda: page.js("return document.getElementById('about').open;"))
        about = page.js("""
            const $ = (id) => document.getElementById(id);
            const link = $('about-link');
            return [$('about-title').textContent, $('about-name').textContent,
                    $('about-author').textContent, link.textContent, link.getAttribute('href'),
                    link.target, link.rel];""")
        self.assertEqual(about[0], "About Brixel")
        self.assertRegex(about[1], r"^Brixel Game  \d+\.\d+")
        self.assertEqual(about[2:], ["Written by the Pellamor developers",
                                     "pellamor.github.io/brixel",
                                     "http://pellamor.github.io/brixel", "_blank",
                                     "noopener noreferrer"])

    def open_help(self, folder):
        self.page.load(folder, storage={})
        self.page.menu("About", "Help")
        wait_for("the Help dialog to open",
                 lambda: self.page.js("return document.getElementById('help').open;"))

    def test_help_shows_the_page(self):
        page = self.page
        self.open_help("site")
        wait_for("the help page in the Help dialog", lambda: page.js(
            "const frame = document.querySelector('#help-body iframe');"
            "const doc = frame && frame.contentDocument;"
            "return doc && doc.readyState === 'complete' && doc.title === 'Brixel Help'"
            "       && doc.querySelector('h1').textContent === 'Brixel Help';"))
        self.assertEqual(page.find("#help-title").text, "Help")
        # A player reading it clicks into the page, whose keys are its own
        # document's: Alt must still reach nothing of the browser's, and
        # Esc still close Help and give the keys back to the game.
        frame = page.find("#help-body iframe")
        page.driver.switch_to.frame(frame)
        page.driver.find_element(By.CSS_SELECTOR, "h1").click()
        page.js("window.keysSeen = [];"
                "window.addEventListener('keydown', (e) => keysSeen.push([e.key, e.defaultPrevented]));")
        page.driver.switch_to.default_content()
        self.assertEqual(page.js("return document.activeElement.tagName;"), "IFRAME")
        page.keys(Keys.ALT, Keys.ESCAPE)
        wait_for("Esc in the help page to close Help",
                 lambda: not page.js("return document.getElementById('help').open;"))
        self.assertEqual(page.js("return document.querySelector('#help-body iframe')"
                                 "    .contentWindow.keysSeen;"),
                         [["Alt", True], ["Escape", True]], "the help page's keys handled")
        self.assert_keys_go_to_game()

    def test_help_missing(self):
        self.open_help("no-help")
        wait_for("the Help dialog to say that the page cannot be opened", lambda: self.page.js(
            "const body = document.getElementById('help-body');"
            "return !body.querySelector('iframe') &&"
            "       body.textContent.startsWith('The help page cannot be opened.');"))


class Errors(PageTest):
    errors_expected = True

    def throw_from_a_key_handler(self):
        # A handler of the page's own origin: the browser would hide the
        # message of one that the driver's script added as "Script error.".
        self.page.wait_started()
        self.page.js("const script = document.createElement('script');"
                     "script.textContent = \"document.getElementById('game').addEventListener("
                     "    'keydown', () => { throw new Error('planted'); });\";"
                     "document.head.appendChild(script);")
        self.page.keys(Keys.ARROW_LEFT)

    def test_errors_show_in_the_exception_box(self):
        for why, folder, before, act, said in (
                ("brixel.wasm missing", "no-wasm", None, None, "could not be started"),
                ("brixel.wasm corrupt", "bad-wasm", None, None, "could not be started"),
                ("a browser without WebAssembly", "site", "delete window.WebAssembly;", None,
                 "WebAssembly"),
                ("an exception escaping a handler", "site", None,
                 self.throw_from_a_key_handler, "planted")):
            with self.subTest(why=why):
                self.page.load(folder, storage={}, wait=False, before=before)
                if act:
                    act()
                alert = wait_for("the exception box with %s" % why, lambda: self.page.js("""
                    const box = document.getElementById('alert');
                    return !box.hidden && box.offsetHeight > 0 &&
                           [box.getAttribute('role'),
                            document.getElementById('alert-title').textContent,
                            document.getElementById('alert-text').textContent];"""))
                self.assertEqual(alert[:2], ["alert", "Qen Brixel"])
                self.assertIn(said, alert[2])


if __name__ == "__main__":
    if not REFERENCE:
        sys.exit("test_page: set BRIXEL_WEB_REFERENCE to the Linux build's pictures")
    unittest.main(verbosity=2)
