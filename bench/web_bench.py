"""The browser front end's pace and key-to-picture latency in headless
Chromium; bench/run-web-bench.sh builds the site with the bench's counts
and runs this.

    /usr/bin/python3 bench/web_bench.py SITE [SECONDS]
"""

import os
import statistics
import sys
import tempfile
import shutil
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from brixel_page import Browser, Server, site_variants, wait_for  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

GAME_OVER = 3  # BrixelGameState's gsGameOver

# Levels with their delay per tick (ms) and fall steps per tick.
LEVELS = ((0, 100, 1), (19, 5, 1), (25, 1, 3))

# Installed before the page's own scripts: counts animation frames, and
# notes for each Left or Right the frame it came in and the frame in which
# the canvas first shows the falling figure elsewhere (the page's
# putImageData, once an animation frame).
KEY_PROBE = """
window.keyProbe = {frame: 0, pending: null, results: []};
const probe = window.keyProbe;
const tick = () => { ++probe.frame; requestAnimationFrame(tick); };
requestAnimationFrame(tick);
// The falling figure's left edge: the first column with ink in the board's
// top rows (the Empty look's board is black).
const figureLeft = (canvas) => {
    const data = canvas.getContext("2d").getImageData(1, 1, 160, 120).data;
    for (let x = 0; x < 160; ++x) {
        for (let y = 0; y < 120; ++y) {
            const i = (y * 160 + x) * 4;
            if (data[i] || data[i + 1] || data[i + 2]) {
                return x;
            }
        }
    }
    return -1;
};
window.addEventListener("keydown", (event) => {
    if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        probe.pending = {frame: probe.frame, stamp: event.timeStamp,
                         left: figureLeft(document.getElementById("game"))};
    }
}, true);
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    const pending = probe.pending;
    if (pending && this.canvas.id === "game" && figureLeft(this.canvas) !== pending.left) {
        probe.results.push([probe.frame - pending.frame, performance.now() - pending.stamp]);
        probe.pending = null;
    }
};
"""


def bench(page, *names):
    """The bench's counts (brixel_bench in web/main.cpp), read together."""
    values = page.js("const b = window.brixelBench;"
                     "return b ? arguments[0].map((n) => b._brixel_bench(n)) : null;", names)
    return None if values is None else values[0] if len(values) == 1 else values


def new_game(page):
    page.menu("File", "NewGame")
    wait_for("a new game", lambda: bench(page, 4) == 1)
    page.js("window.brixelBench._brixel_bench_reset();")


def pace(page, level, delay, steps_per_tick, seconds):
    """Fall steps against the page's clock over `seconds` of play, game
    after game: the time from each game's first counted step to its last."""
    page.load(storage={"BeginLine": str(level), "Lines": "10"})
    wait_for("the bench's module", lambda: page.js("return !!window.brixelBench;"))
    steps = elapsed = 0.0
    games = 0

    def take():
        nonlocal steps, elapsed
        counted, first_steps, first, last = bench(page, 0, 1, 2, 3)
        if counted > first_steps and last > first:
            steps += counted - first_steps
            elapsed += last - first

    while elapsed < seconds * 1000:
        new_game(page)
        until = time.monotonic() + (seconds * 1000 - elapsed) / 1000
        while bench(page, 4) != GAME_OVER and time.monotonic() < until:
            time.sleep(0.2)
        take()
        games += 1
    ms_per_tick = elapsed / (steps / steps_per_tick)
    print("%-6d %9d %11.0f %10.0f %6d %14.3f %9.3f %+10.2f" % (
        level, delay, steps, elapsed, games, ms_per_tick, ms_per_tick / delay,
        100.0 * (delay / ms_per_tick - 1)))


def key_to_picture(page, presses):
    page.load(storage={"BeginLine": "0"}, before=KEY_PROBE)
    page.menu("File", "NewGame")
    wait_for("a falling figure", lambda: page.board().falling)
    for n in range(presses):
        page.keys(Keys.ARROW_LEFT if n % 2 == 0 else Keys.ARROW_RIGHT)
        wait_for("the picture of key %d" % (n + 1),
                 lambda: page.js("return keyProbe.results.length;") > n)
    results = page.js("return keyProbe.results;")
    frames = [r[0] for r in results]
    ms = [r[1] for r in results]
    print("key to picture, %d presses of Left and Right at level 0:" % len(results))
    print("  animation frames: median %g, max %d; in the next frame: %d of %d" % (
        statistics.median(frames), max(frames), frames.count(1), len(frames)))
    print("  ms from the keydown: median %.1f, max %.1f" % (statistics.median(ms), max(ms)))
    rate = page.driver.execute_async_script(
        "const done = arguments[0], start = performance.now(); let n = 0;"
        "const count = () => ++n < 60 ? requestAnimationFrame(count)"
        "                             : done(60000 / (performance.now() - start));"
        "requestAnimationFrame(count);")
    print("  animation frames at %.1f per second" % rate)


def main():
    site = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    served = tempfile.mkdtemp(prefix="brixel-bench-")
    site_variants(site, served)
    server = Server(served)
    page = Browser(server, 1)
    try:
        print("pace, %g s of play per level:" % seconds)
        print("%-6s %9s %11s %10s %6s %14s %9s %10s" % (
            "level", "delay ms", "fall steps", "ms", "games", "ms per tick", "ratio",
            "pace %"))
        for level, delay, steps_per_tick in LEVELS:
            pace(page, level, delay, steps_per_tick, seconds)
        key_to_picture(page, 40)
    finally:
        page.quit()
        server.close()
        shutil.rmtree(served, ignore_errors=True)


if __name__ == "__main__":
    main()
