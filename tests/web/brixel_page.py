"""The page in headless Chromium, for the page's checks (test_page.py) and
the browser bench (bench/web_bench.py): a static server on 127.0.0.1, a
browser driven by ChromeDriver, waits for a condition, and the game's
frame read back from the <canvas> and from screenshots.

Run with Debian's /usr/bin/python3, which has Selenium and PIL
(scripts/install-deps.sh web); another python3 may come first on PATH.
"""

import functools
import http.server
import io
import os
import shutil
import tempfile
import threading
import time

from PIL import Image, ImageDraw
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

# Any one wait; only a fault reaches it, also on a machine at load 15.
LIMIT = float(os.environ.get("BRIXEL_WEB_LIMIT", "30"))

# The frame's layout in the design's pixels (BrixelGame): the board's inside
# and the panel.
FRAME = (263, 323)
BOARD = (1, 1, 161, 321)
CELL = 16
TOMATO = (255, 99, 71)  # the banners' box

STORAGE_PREFIX = "Software\\Pellamor\\Brixel\\"


def wait_for(what, condition, limit=None):
    """Polls condition until it gives something true and returns that;
    fails after the limit, saying what it waited for and what it saw last."""
    limit = LIMIT if limit is None else limit
    deadline = time.monotonic() + limit
    last = None
    while True:
        try:
            value = condition()
        except WebDriverException as error:
            value, last = None, error.msg
        else:
            last = value
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"waited {limit:g} s for {what}; last seen: {last!r}")
        time.sleep(0.03)


# ---- The server ----------------------------------------------------------


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    # Every load anew: the checks change the files a folder serves.
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


class Server:
    """Serves a folder on 127.0.0.1 at a free port, from a thread."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def site_variants(site, root):
    """The served root: the site as built (site/), and copies of it that
    miss a file or hold a broken one, with a blank page of the same origin
    from which the storage is set before a load."""
    variants = {
        "site": lambda folder: None,
        "no-wasm": lambda folder: os.remove(os.path.join(folder, "brixel.wasm")),
        "bad-wasm": lambda folder: _write(os.path.join(folder, "brixel.wasm"),
                                          b"\0asm\1\0\0\0 not a module"),
        "no-help": lambda folder: os.remove(os.path.join(folder, "help.htm")),
    }
    for name, change in variants.items():
        folder = os.path.join(root, name)
        shutil.copytree(site, folder)
        change(folder)
    _write(os.path.join(root, "blank.html"), b"<!DOCTYPE html><title>blank</title>")


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---- The browser ---------------------------------------------------------

# Reads the board's inside from the page's <canvas>: where its ink lies
# (what is not black, in the Empty look), all of it and above the bottom
# four rows, which a dropped figure does not reach; whether its floor has
# ink; and the longest run of the banners' tomato along a row. A figure may
# be tomato too, but its faces are narrower than two cells.
_BOARD_JS = """
const canvas = document.getElementById("game");
const q = Math.round(canvas.width / %d * 4);
const dev = (v) => Math.floor(v * q / 4);
const x0 = dev(%d), y0 = dev(%d), w = dev(%d) - x0, h = dev(%d) - y0;
const upperRows = h - dev(4 * %d);
const data = canvas.getContext("2d").getImageData(x0, y0, w, h).data;
const box = () => ({left: w, top: h, right: -1, bottom: -1});
const all = box(), upper = box();
const grow = (b, x, y) => {
    b.left = Math.min(b.left, x); b.right = Math.max(b.right, x);
    b.top = Math.min(b.top, y); b.bottom = Math.max(b.bottom, y);
};
const seen = (b) => b.right < 0 ? null : [b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1];
let run = 0, longest = 0, floor = 0;
for (let y = 0; y < h; ++y) {
    run = 0;
    for (let x = 0; x < w; ++x) {
        const i = (y * w + x) * 4;
        const r = data[i], g = data[i + 1], b = data[i + 2];
        run = r === 255 && g === 99 && b === 71 ? run + 1 : 0;
        longest = Math.max(longest, run);
        if (r || g || b) {
            grow(all, x, y);
            if (y < upperRows) {
                grow(upper, x, y);
            }
            if (y === h - 1) {
                ++floor;
            }
        }
    }
}
return {quarters: q, time: performance.now(), banner: longest >= dev(2 * %d), floor,
        ink: seen(all), upper: seen(upper)};
""" % ((FRAME[0],) + BOARD + (CELL, CELL))


class Board:
    """The board's inside as the canvas holds it, in the design's pixels:
    ink (left, top, width, height) on all of it and on the part above the
    bottom four rows (`falling`, the falling figure while it is up there),
    whether a banner (Pause, End Game) shows and whether the floor has ink;
    `time`, the page's clock in milliseconds when it was read."""

    def __init__(self, seen):
        self.quarters = seen["quarters"]
        self.time = seen["time"]
        self.banner = seen["banner"]
        self.on_floor = seen["floor"] > 0
        scale = self.quarters / 4
        design = lambda box: None if box is None else tuple(round(v / scale) for v in box)
        self.ink = design(seen["ink"])
        self.falling = design(seen["upper"])

    def __repr__(self):
        return "Board(ink=%r, falling=%r, banner=%r, on_floor=%r)" % (
            self.ink, self.falling, self.banner, self.on_floor)


class Browser:
    """One headless Chromium at a device pixel ratio, for many page loads."""

    def __init__(self, server, ratio=1):
        self.server = server
        self.ratio = ratio
        self.profile = tempfile.mkdtemp(prefix="brixel-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless", "--no-sandbox", "--disable-gpu",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--no-first-run", "--force-color-profile=srgb",
                         "--window-size=800,600", "--force-device-scale-factor=%g" % ratio,
                         "--user-data-dir=" + self.profile):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                                       options=options)
        self.driver.set_script_timeout(LIMIT)
        self.init_script = None

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    # ---- Loading

    def load(self, folder="site", storage=None, wait=True, before=None):
        """Loads the page with the storage set beforehand (None: as it is;
        a dict: exactly these settings) and waits until the game shows.
        `before`: a script that runs in the page before any of its own, on
        this load alone (a browser that lacks something)."""
        if self.init_script:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": self.init_script})
            self.init_script = None
        if storage is not None:
            self.driver.get(self.server.origin + "/blank.html")
            self.driver.execute_script(
                "localStorage.clear();"
                "for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);",
                {STORAGE_PREFIX + k: v for k, v in storage.items()})
        if before:
            self.init_script = self.driver.execute_cdp_cmd(
                "Page.addScriptToEvaluateOnNewDocument", {"source": before})["identifier"]
        self.driver.get(self.server.origin + "/%s/index.html" % folder)
        if wait:
            self.wait_started()

    def wait_started(self):
        # The menu bar is built and the frame painted: the panel is not the
        # black of a <canvas> without pixels.
        wait_for("the page to start the game (menu bar built, frame painted)", lambda: self.js(
            "const c = document.getElementById('game');"
            "if (!document.querySelector('#menubar [role=menuitem]')) return false;"
            "const q = Math.round(c.width / 263 * 4);"
            "const p = c.getContext('2d').getImageData(Math.floor(200 * q / 4),"
            "                                          Math.floor(300 * q / 4), 1, 1).data;"
            "return p[0] + p[1] + p[2] > 0;"))

    def storage(self):
        """The settings the page stored, by name."""
        stored = self.js("return Object.assign({}, localStorage);")
        return {k[len(STORAGE_PREFIX):]: v for k, v in stored.items()
                if k.startswith(STORAGE_PREFIX)}

    # ---- Reading the page

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def find(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def attribute(self, css, name):
        return self.find(css).get_attribute(name)

    def active_id(self):
        return self.js("return document.activeElement && document.activeElement.id;")

    def board(self):
        return Board(self.js(_BOARD_JS))

    def frame_picture(self):
        """What the screen shows of the <canvas>, in device pixels."""
        box = self.js("const b = document.getElementById('game').getBoundingClientRect();"
                      "return [b.left, b.top, devicePixelRatio];")
        width, height = self.js("const c = document.getElementById('game');"
                                "return [c.width, c.height];")
        shot = Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert("RGB")
        x, y = round(box[0] * box[2]), round(box[1] * box[2])
        return shot.crop((x, y, x + width, y + height))

    # ---- Input

    def keys(self, *keys):
        """Presses and releases each key in turn, as a keyboard would, at
        whatever has the focus."""
        chain = ActionChains(self.driver)
        for key in keys:
            chain.key_down(key).key_up(key)
        chain.perform()

    def keys_held(self, held, *keys):
        """Presses each key in turn with the key held down."""
        chain = ActionChains(self.driver).key_down(held)
        for key in keys:
            chain.key_down(key).key_up(key)
        chain.key_up(held).perform()

    def click(self, css):
        self.find(css).click()

    def menu(self, menu, item):
        """Chooses a menu item with the mouse: the menu's title, then the
        item."""
        self.click("#menu-" + menu)
        wait_for("the %s menu to open" % menu,
                 lambda: self.attribute("#menu-" + menu, "aria-expanded") == "true")
        self.click("#item-" + item)


# ---- Pictures ------------------------------------------------------------


def mask_text(picture, quarters):
    """The picture with the panel's text filled over, as
    scripts/test-windows.sh leaves it out: each label's band above its box
    and each counter's inside. Every browser's font engine draws letters its
    own way; everything else must be the Linux build's, pixel for pixel."""
    dev = lambda v: v * quarters // 4
    picture = picture.convert("RGB").copy()
    draw = ImageDraw.Draw(picture)
    for top in (40, 137, 177, 217):
        draw.rectangle((dev(164), dev(top - 18), dev(262) - 1, dev(top) - 1), fill=(255, 0, 255))
    for top in (137, 177, 217):
        draw.rectangle((dev(180), dev(top + 1), dev(245) - 1, dev(top + 16) - 1),
                       fill=(255, 0, 255))
    return picture


def differing(a, b):
    """The pixels in which two pictures differ (every one if their sizes
    do)."""
    if a.size != b.size:
        return max(a.size[0] * a.size[1], b.size[0] * b.size[1])
    pa, pb = a.load(), b.load()
    return sum(1 for y in range(a.size[1]) for x in range(a.size[0]) if pa[x, y] != pb[x, y])
