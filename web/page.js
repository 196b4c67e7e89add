// Brixel's page: the window of the browser front end. The game itself is
// the core, compiled to WebAssembly (brixel.js and brixel.wasm); this script
// builds the menu bar and the dialogs from what the core says of them,
// hands the browser's events to the core, which passes each through its
// clock driver, runs the driver's timer, and copies the core's pixels to
// the <canvas> once an animation frame.
"use strict";

(function () {
    const $ = (id) => document.getElementById(id);
    const canvas = $("game");
    const context = canvas.getContext("2d", { alpha: false });
    let core = null;         // the WebAssembly module, once it runs
    let text = null;         // the core's menu and texts
    let restarting = false;  // File, Exit: the game as the page was loaded

    // ---- The default exception box ------------------------------------

    function showError(message) {
        $("alert-title").textContent = text ? text.applicationTitle : document.title;
        $("alert-text").textContent = message || "";
        $("alert").hidden = false;
        $("alert-ok").focus();
    }
    $("alert-ok").addEventListener("click", () => {
        $("alert").hidden = true;
        focusGame();
    });
    window.addEventListener("error", (event) => showError(event.message));
    window.addEventListener("unhandledrejection", (event) =>
        showError(String(event.reason && event.reason.message || event.reason)));

    // Says once, and quietly, that the browser keeps no settings for the page.
    let noticeGiven = false;
    function settingsNotKept() {
        if (noticeGiven) {
            return;
        }
        noticeGiven = true;
        $("notice").textContent = "This browser does not keep the settings of this page: " +
            "each visit starts with the usual ones.";
        $("notice").hidden = false;
    }

    // ---- Calls into the core --------------------------------------------

    const now = () => performance.now();
    let framePending = false;
    function call(name, ...args) {
        if (!core) {
            return undefined;
        }
        const result = core["_" + name](...args);
        if (!framePending) {
            framePending = true;
            requestAnimationFrame(present);
        }
        return result;
    }

    // Once an animation frame: what changed goes to the <canvas>.
    function present() {
        framePending = false;
        if (!core) {
            return;
        }
        const frame = core._brixel_frame();
        if (!frame) {
            return;
        }
        const at = frame >> 2;
        const x = core.HEAP32[at], y = core.HEAP32[at + 1];
        const width = core.HEAP32[at + 2], height = core.HEAP32[at + 3];
        const pixels = core.HEAP32[at + 4] >>> 0;
        const rgba = new Uint8ClampedArray(core.HEAPU8.buffer, pixels, width * height * 4);
        context.putImageData(new ImageData(rgba, width, height), x, y);
    }

    // ---- The clock driver's timer ---------------------------------------

    let timer = 0;
    function wakeAt(at) {
        clearTimeout(timer);
        timer = 0;
        if (at >= 0) {
            timer = setTimeout(() => {
                timer = 0;
                call("brixel_wake", now());
                idle();
            }, Math.max(0, at - now()));
        }
    }

    // The page's loop has run empty: the menu's items enabled as the game
    // is.
    function idle() {
        call("brixel_idle", now());
    }

    // ---- The window's scale ---------------------------------------------

    // The <canvas> holds device pixels, and lies on whole device pixels, so
    // that every pixel of the core's is one of the screen's.
    function resize(width, height, deviceWidth, deviceHeight) {
        const ratio = window.devicePixelRatio || 1;
        canvas.width = deviceWidth;
        canvas.height = deviceHeight;
        canvas.style.width = deviceWidth / ratio + "px";
        canvas.style.height = deviceHeight / ratio + "px";
        snap();
    }

    function snap() {
        const ratio = window.devicePixelRatio || 1;
        const frame = $("window");
        frame.style.marginLeft = frame.style.marginTop = "";
        const box = canvas.getBoundingClientRect();
        const off = (v) => (Math.round(v * ratio) - v * ratio) / ratio;
        frame.style.marginLeft = 16 + off(box.left + window.scrollX) + "px";
        frame.style.marginTop = 16 + off(box.top + window.scrollY) + "px";
    }

    function watchRatio() {
        const ratio = window.devicePixelRatio || 1;
        matchMedia("(resolution: " + ratio + "dppx)").addEventListener("change", () => {
            call("brixel_rescale", now(), window.devicePixelRatio || 1);
            watchRatio();
        }, { once: true });
    }
    window.addEventListener("resize", snap);

    // ---- Activation and focus -------------------------------------------

    // The application counts as active while the page has the focus and
    // shows.
    let active = null;
    function activation() {
        const nowActive = document.hasFocus() && document.visibilityState === "visible";
        if (nowActive !== active) {
            active = nowActive;
            call("brixel_activation", now(), nowActive ? 1 : 0);
            idle();
        }
    }
    window.addEventListener("focus", activation);
    window.addEventListener("blur", activation);
    document.addEventListener("visibilitychange", activation);

    function focusGame() {
        canvas.focus({ preventScroll: true });
    }

    let focusCheck = 0;
    function startFocusCheck(delay) {
        clearTimeout(focusCheck);
        focusCheck = setTimeout(() => {
            call("brixel_focus_checked", now(),
                 document.hasFocus() && document.visibilityState === "visible" ? 1 : 0);
            idle();
        }, delay);
    }

    // ---- The menu bar (the ARIA menu pattern) ---------------------------

    const menus = [];       // {bar, list, items}
    const byCommand = {};   // command -> item element
    let openMenu = null;

    function buildMenu() {
        const bar = $("menubar");
        bar.textContent = "";
        for (const menu of text.menus) {
            const box = document.createElement("div");
            box.className = "menu";
            const title = document.createElement("div");
            title.setAttribute("role", "menuitem");
            title.setAttribute("aria-haspopup", "menu");
            title.setAttribute("aria-expanded", "false");
            title.tabIndex = -1;
            title.textContent = menu.caption;
            title.id = "menu-" + menu.name;
            const list = document.createElement("div");
            list.setAttribute("role", "menu");
            list.setAttribute("aria-labelledby", title.id);
            list.hidden = true;
            const items = [];
            for (const item of menu.items) {
                const entry = document.createElement("div");
                if (item.command === 0) {
                    entry.setAttribute("role", "separator");
                } else {
                    entry.setAttribute("role", item.radio ? "menuitemradio" : "menuitem");
                    if (item.radio) {
                        entry.setAttribute("aria-checked", "false");
                    }
                    entry.tabIndex = -1;
                    entry.textContent = item.caption;
                    entry.id = "item-" + item.name;
                    entry.dataset.command = item.command;
                    byCommand[item.command] = entry;
                    items.push(entry);
                    entry.addEventListener("click", () => choose(entry));
                    entry.addEventListener("mousemove", () => entry.focus());
                }
                list.appendChild(entry);
            }
            box.append(title, list);
            bar.appendChild(box);
            const record = { title, list, items };
            menus.push(record);
            title.addEventListener("mousedown", (event) => {
                event.preventDefault();
                if (openMenu === record) {
                    closeMenus(true);
                } else {
                    open(record, false);
                }
            });
            title.addEventListener("mouseenter", () => {
                if (openMenu && openMenu !== record) {
                    open(record, false);
                }
            });
        }
        bar.addEventListener("keydown", menuKey);
        document.addEventListener("mousedown", (event) => {
            if (openMenu && !bar.contains(event.target)) {
                closeMenus(false);
            }
        });
    }

    function enableItem(command, enabled) {
        const item = byCommand[command];
        if (item && (item.getAttribute("aria-disabled") === "true") === enabled) {
            item.setAttribute("aria-disabled", enabled ? "false" : "true");
        }
    }

    function checkStyle(style) {
        for (const menu of menus) {
            for (const item of menu.items) {
                if (item.getAttribute("role") === "menuitemradio") {
                    const look = Number(item.dataset.command) - text.commandEmpty;
                    item.setAttribute("aria-checked", look === style ? "true" : "false");
                }
            }
        }
    }

    // F10, or the mouse: the bar takes the keys, its first menu selected.
    function enterBar() {
        closeMenus(false);
        menus[0].title.tabIndex = 0;
        menus[0].title.focus();
    }

    function open(menu, focusLast) {
        for (const other of menus) {
            other.list.hidden = other !== menu;
            other.title.setAttribute("aria-expanded", other === menu ? "true" : "false");
        }
        openMenu = menu;
        const items = menu.items;
        if (items.length) {
            (focusLast ? items[items.length - 1] : items[0]).focus();
        }
    }

    // Closes the open menu; the keys go back to the game unless the bar
    // keeps them (Esc in a menu: the bar, its menu selected).
    function closeMenus(keepBar) {
        const was = openMenu;
        for (const menu of menus) {
            menu.list.hidden = true;
            menu.title.setAttribute("aria-expanded", "false");
            menu.title.tabIndex = -1;
        }
        openMenu = null;
        if (keepBar && was) {
            was.title.tabIndex = 0;
            was.title.focus();
        } else if ($("menubar").contains(document.activeElement)) {
            focusGame();
        }
    }

    function choose(entry) {
        if (entry.getAttribute("aria-disabled") === "true") {
            return;
        }
        closeMenus(false);
        call("brixel_menu", now(), Number(entry.dataset.command));
        idle();
    }

    function menuKey(event) {
        const titleIndex = menus.findIndex((m) => m.title === event.target);
        const menuIndex = menus.findIndex((m) => m.items.includes(event.target));
        const inMenu = menuIndex >= 0;
        const index = inMenu ? menuIndex : titleIndex;
        if (index < 0) {
            return;
        }
        const step = (by) => menus[(index + by + menus.length) % menus.length];
        let handled = true;
        switch (event.key) {
        case "ArrowLeft":
        case "ArrowRight": {
            const next = step(event.key === "ArrowLeft" ? -1 : 1);
            if (inMenu) {
                open(next, false);
            } else {
                menus[index].title.tabIndex = -1;
                next.title.tabIndex = 0;
                next.title.focus();
            }
            break;
        }
        case "ArrowDown":
        case "ArrowUp":
            if (inMenu) {
                const items = menus[index].items;
                const at = items.indexOf(event.target);
                const by = event.key === "ArrowDown" ? 1 : -1;
                items[(at + by + items.length) % items.length].focus();
            } else {
                open(menus[index], event.key === "ArrowUp");
            }
            break;
        case "Home":
        case "End":
            if (inMenu) {
                const items = menus[index].items;
                items[event.key === "Home" ? 0 : items.length - 1].focus();
            }
            break;
        case "Enter":
        case " ":
            if (inMenu) {
                choose(event.target);
            } else {
                open(menus[index], false);
            }
            break;
        case "Escape":
            // From a menu to the bar; from the bar to the game.
            closeMenus(inMenu);
            break;
        case "F10":
        case "Tab":
            closeMenus(false);
            break;
        default:
            handled = false;
        }
        if (handled) {
            event.preventDefault();
            event.stopPropagation();
        }
    }

    // ---- Keys -----------------------------------------------------------

    // The keys of the game, as the virtual-key codes the core reads.
    const gameKeys = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, " ": 32,
                       Escape: 27 };
    const kAlt = 18;

    function modalOpen() {
        return !$("alert").hidden || document.querySelector("dialog[open]") !== null;
    }

    // Alt never reaches the browser's menu or focus, in any state; it drops
    // while the game runs, and does nothing in a dialog, as on the desktops.
    function altKey(event, down) {
        event.preventDefault();
        call("brixel_key", now(), kAlt, down);
        if (down) {
            idle();
        }
    }

    // Before anything else sees them.
    window.addEventListener("keydown", (event) => {
        if (event.key === "Alt") {
            altKey(event, 1);
            return;
        }
        if (event.key === "F10" && !modalOpen()) {
            event.preventDefault();
            if (document.activeElement && $("menubar").contains(document.activeElement)) {
                closeMenus(false);
            } else {
                enterBar();
            }
            return;
        }
        if (modalOpen() || $("menubar").contains(document.activeElement)) {
            return;
        }
        // Shift, Ctrl and Alt are not looked at, as on the desktops; the
        // Command key's arrows are the browser's (back, forward, scrolling).
        const code = gameKeys[event.key];
        if (code !== undefined && !event.metaKey) {
            event.preventDefault();
            call("brixel_key", now(), code, 1);
            idle();
        }
    }, true);
    window.addEventListener("keyup", (event) => {
        if (event.key === "Alt") {
            altKey(event, 0);
        }
    }, true);

    // ---- Dialogs --------------------------------------------------------

    const dialogs = [$("options"), $("help"), $("about")];

    function fillDialogs() {
        $("options-title").textContent = text.optionsCaption;
        $("begin-level-label").textContent = text.beginLevelLabel;
        $("lines-label").textContent = text.linesLabel;
        $("options-ok").textContent = text.ok;
        $("options-cancel").textContent = text.cancel;
        for (const [id, range] of [["begin-level", text.beginLevelRange],
                                   ["lines", text.linesRange]]) {
            $(id).min = range[0];
            $(id).max = range[1];
        }
        $("about-title").textContent = text.aboutCaption;
        $("about-name").textContent = text.aboutTitle;
        $("about-author").textContent = text.author;
        $("about-link").textContent = text.webAddress;
        $("about-link").href = text.webLink;
        $("about-ok").textContent = text.ok;
        $("help-title").textContent = text.helpCaption;
        $("help-ok").textContent = text.ok;
        for (const dialog of dialogs) {
            // However it closes: OK, Cancel, Esc, or File, Exit.
            dialog.addEventListener("close", () => {
                if (!restarting) {
                    call("brixel_dialog_end", now());
                    idle();
                }
                focusGame();
            });
        }
        $("options").querySelector("form").addEventListener("submit", () => {
            const stored = call("brixel_options_ok", $("begin-level").valueAsNumber,
                                $("lines").valueAsNumber);
            if (!stored) {
                settingsNotKept();
            }
        });
        $("options-cancel").addEventListener("click", () => $("options").close("cancel"));
        $("about-ok").addEventListener("click", () => $("about").close());
        $("help-ok").addEventListener("click", () => $("help").close());
    }

    function showDialog(which) {
        const dialog = dialogs[which];
        if (dialog === $("options")) {
            $("begin-level").value = core._brixel_options_value(0);
            $("lines").value = core._brixel_options_value(1);
        } else if (dialog === $("help")) {
            showHelp();
        }
        dialog.showModal();
        if (dialog === $("options")) {
            $("begin-level").focus();
            $("begin-level").select();
        }
    }

    // The help page in the dialog, or what says that it cannot be.
    function showHelp() {
        const body = $("help-body");
        body.textContent = "";
        const failed = (why) => {
            body.textContent = "";
            const heading = document.createElement("p");
            heading.textContent = text.helpFailure;
            const detail = document.createElement("p");
            detail.textContent = text.helpPage + (why ? ": " + why : "");
            body.append(heading, detail);
        };
        fetch(text.helpPage, { cache: "no-cache" }).then((response) => {
            if (!response.ok) {
                failed(response.status + " " + response.statusText);
                return;
            }
            const frame = document.createElement("iframe");
            frame.title = text.helpCaption;
            frame.src = text.helpPage;
            frame.addEventListener("load", () => helpKeys(frame));
            body.appendChild(frame);
        }, (error) => failed(error.message));
    }

    // Once the player has clicked into the help page, its keys go to its
    // own document, which neither the dialog nor our window sees: Esc
    // closes Help from there too, and Alt is kept from the browser as
    // everywhere else.
    function helpKeys(frame) {
        let view;
        try {
            view = frame.contentWindow;
            view.document.documentElement;
        } catch (e) {
            return; // a page of another site, followed from a link
        }
        view.addEventListener("keydown", (event) => {
            if (event.key === "Escape") {
                event.preventDefault();
                $("help").close();
            } else if (event.key === "Alt") {
                altKey(event, 1);
            }
        }, true);
        view.addEventListener("keyup", (event) => {
            if (event.key === "Alt") {
                altKey(event, 0);
            }
        }, true);
    }

    function endDialogs() {
        for (const dialog of dialogs) {
            if (dialog.open) {
                dialog.close("cancel");
            }
        }
    }

    // ---- Start, and File, Exit ------------------------------------------

    function start() {
        restarting = true;
        endDialogs();
        closeMenus(false);
        restarting = false;
        wakeAt(-1);
        active = null;
        if (!call("brixel_start", window.devicePixelRatio || 1)) {
            return;
        }
        activation();
        idle();
        focusGame();
    }

    // A page cannot close its tab: Exit ends the game and leaves the page
    // as it was when loaded, once the core's handler has returned.
    function close() {
        queueMicrotask(start);
    }

    const page = { wakeAt, enableItem, checkStyle, showDialog, endDialogs, close,
                   focusGame, startFocusCheck, resize, showError };

    function run(module) {
        core = module;
        text = JSON.parse(core.UTF8ToString(core._brixel_description()));
        document.title = text.applicationTitle;
        $("caption").textContent = text.mainCaption;
        buildMenu();
        fillDialogs();
        if (!core._brixel_storage_kept()) {
            settingsNotKept();
        }
        watchRatio();
        start();
    }

    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
        showError("This browser cannot run WebAssembly, which the game needs.");
        return;
    }
    const loader = document.createElement("script");
    loader.src = "brixel.js";
    loader.onerror = () => showError("The game's brixel.js could not be loaded.");
    loader.onload = () => {
        let failed = false;
        const fail = (what) => {
            if (!failed) {
                failed = true;
                // The loader's own words name the file and the failure,
                // after ours, which say what a player can do about it.
                showError("The game could not be started: its brixel.wasm could not be " +
                          "loaded, or is damaged. Reload the page; if that does not help, " +
                          "the site is incomplete. (" + what + ")");
            }
        };
        Brixel({ page, onAbort: fail, printErr: () => {} }).then(run, (error) =>
            fail(error && error.message || String(error)));
    };
    document.body.appendChild(loader);
})();
