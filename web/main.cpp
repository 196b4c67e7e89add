// The page's way into the game: the functions page.js calls. Every input
// passes the clock driver, with the page's time; an error that escapes
// shows in the page's exception box, and the page goes on.

#include "BrixelMenu.h"
#include "BrixelOptions.h"
#include "BrixelTexts.h"
#include "Exceptions.h"
#include "WebFrontEnd.h"

#include <emscripten.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TWebFrontEnd> g_frontEnd;

// clang-format off
EM_JS(void, page_show_error, (const char* message), {
    Module.page.showError(UTF8ToString(message));
});
// clang-format on

long long Milliseconds(double now) {
    return std::isfinite(now) ? static_cast<long long>(std::floor(now)) : 0;
}

// Runs a handler as the desktops' exception box would guard it.
template <typename Work> auto Guarded(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        page_show_error(MessageOf(std::current_exception()).c_str());
        return decltype(work())();
    }
}

// An input of the page: now, or after the flash under way.
void Input(double now, std::function<void()> input) {
    Guarded([&] {
        if (g_frontEnd) {
            g_frontEnd->Driver().Input(Milliseconds(now), std::move(input));
        }
    });
}

BrixelControl& Control() {
    return g_frontEnd->Control();
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + '"';
}

std::string Range(BrixelOptions::Range range) {
    return "[" + std::to_string(range.Min) + "," + std::to_string(range.Max) + "]";
}

// The menu and the texts, as the page builds its menu bar and dialogs.
std::string Description() {
    std::string menus;
    for (const BrixelMenu& menu : MainMenu()) {
        std::string items;
        for (const BrixelMenuItem& item : menu.Items) {
            items += std::string(items.empty() ? "" : ",") + "{\"name\":" + Quoted(item.Name) +
                     ",\"caption\":" + Quoted(item.Caption) +
                     ",\"command\":" + std::to_string(item.Command) +
                     ",\"radio\":" + (item.Radio ? "true" : "false") +
                     ",\"outsideGame\":" + (item.OutsideGameOnly ? "true" : "false") + "}";
        }
        menus += std::string(menus.empty() ? "" : ",") + "{\"name\":" + Quoted(menu.Name) +
                 ",\"caption\":" + Quoted(menu.Caption) + ",\"items\":[" + items + "]}";
    }
    using namespace BrixelText;
    return std::string("{\"menus\":[") + menus + "]" +
           ",\"applicationTitle\":" + Quoted(ApplicationTitle) +
           ",\"mainCaption\":" + Quoted(MainCaption) +
           ",\"optionsCaption\":" + Quoted(OptionsCaption) +
           ",\"beginLevelLabel\":" + Quoted(BeginLevelLabel) +
           ",\"linesLabel\":" + Quoted(LinesLabel) + ",\"ok\":" + Quoted(OK) +
           ",\"cancel\":" + Quoted(Cancel) + ",\"aboutCaption\":" + Quoted(AboutCaption) +
           ",\"aboutTitle\":" + Quoted(AboutTitle) + ",\"author\":" + Quoted(Author) +
           ",\"webAddress\":" + Quoted(WebAddress) + ",\"webLink\":" + Quoted(WebLink) +
           ",\"helpCaption\":" + Quoted(HelpCaption) + ",\"helpPage\":" + Quoted(HelpPage) +
           ",\"helpWidth\":" + std::to_string(HelpWidth) +
           ",\"helpHeight\":" + std::to_string(HelpHeight) +
           ",\"helpFailure\":" + Quoted(HelpFailure) +
           ",\"beginLevelRange\":" + Range(BrixelOptions::kBeginLevel) +
           ",\"linesRange\":" + Range(BrixelOptions::kLinesPerLevel) +
           ",\"commandEmpty\":" + std::to_string(cmEmpty) + "}";
}

// The part of the picture that changed since the last animation frame.
struct Frame {
    int x, y, width, height;
    const std::uint8_t* rgba;
};
Frame g_frame;

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* brixel_description() {
    static const std::string description = Description();
    return description.c_str();
}

// The page as loaded: a new game object at the scale of the device pixel
// ratio, with no game yet. Also what File, Exit comes back to.
EMSCRIPTEN_KEEPALIVE int brixel_start(double devicePixelRatio) {
    return Guarded([&] {
        g_frontEnd.reset();
        g_frontEnd = std::make_unique<TWebFrontEnd>(QuartersFor(devicePixelRatio));
        return 1;
    });
}

EMSCRIPTEN_KEEPALIVE int brixel_storage_kept() {
    return TWebFrontEnd::StorageAvailable() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void brixel_wake(double now) {
#ifdef BRIXEL_WEB_BENCH
    BenchWake();
#endif
    Guarded([&] {
        if (g_frontEnd) {
            g_frontEnd->Driver().Wake(Milliseconds(now));
        }
    });
}

// A key went down or up, as a virtual-key code. Alt is the application-wide
// hook's: it drops while the game runs and goes no further. Every other key
// that goes down reaches the key map, the keyboard's repeats too, which act
// again, as on the desktops.
EMSCRIPTEN_KEEPALIVE void brixel_key(double now, int key, int down) {
    Input(now, [key, down] {
        TMessage message{down ? wm::SysKeyDown : wm::SysKeyUp, key};
        bool handled = false;
        if (key == vk::Menu) {
            Control().ApplicationEventsMessage(message, handled);
        }
        if (!handled && down) {
            Control().FormKeyDown(key);
        }
    });
}

EMSCRIPTEN_KEEPALIVE void brixel_menu(double now, int command) {
    Input(now, [command] { Control().MenuClick(static_cast<BrixelCommand>(command)); });
}

// The page has the focus and shows (or not): the application's activation.
EMSCRIPTEN_KEEPALIVE void brixel_activation(double now, int active) {
    Input(now, [active] {
        Control().ApplicationStateChanged(active != 0);
        Control().FocusWindowChanged(active != 0);
    });
}

EMSCRIPTEN_KEEPALIVE void brixel_focus_checked(double now, int ours) {
    Input(now, [ours] { Control().FocusChecked(ours != 0); });
}

// The page's loop has run empty: the menu's enabling.
EMSCRIPTEN_KEEPALIVE void brixel_idle(double now) {
    Input(now, [] { Control().ApplicationEventsIdle(); });
}

// The Options dialog's values while it is open: begin level, lines per
// level.
EMSCRIPTEN_KEEPALIVE int brixel_options_value(int which) {
    BrixelOptions* options = g_frontEnd ? g_frontEnd->Options() : nullptr;
    if (!options) {
        return 0;
    }
    return which == 0 ? options->BeginLevel() : options->LinesPerLevel();
}

// Options, OK with the values chosen; a value that is not a number keeps
// the one shown. 0 when the settings could not be stored. Storing them
// leaves the game alone, so it need not wait for a flash, and the page
// learns at once whether they were kept.
EMSCRIPTEN_KEEPALIVE int brixel_options_ok(double beginLevel, double linesPerLevel) {
    int stored = 1;
    Guarded([&] {
        BrixelOptions* options = g_frontEnd ? g_frontEnd->Options() : nullptr;
        if (!options) {
            return;
        }
        if (std::isfinite(beginLevel)) {
            options->SetBeginLevel(static_cast<long long>(std::llround(beginLevel)));
        }
        if (std::isfinite(linesPerLevel)) {
            options->SetLinesPerLevel(static_cast<long long>(std::llround(linesPerLevel)));
        }
        try {
            options->OK();
        } catch (const Exception&) {
            stored = 0;
        }
    });
    return stored;
}

// A dialog has closed, however.
EMSCRIPTEN_KEEPALIVE void brixel_dialog_end(double now) {
    Input(now, [] {
        g_frontEnd->CloseOptions();
        Control().EndDialog();
    });
}

// The page's scale changed (another screen, the browser's zoom).
EMSCRIPTEN_KEEPALIVE void brixel_rescale(double now, double devicePixelRatio) {
    Input(now, [devicePixelRatio] { g_frontEnd->Rescale(QuartersFor(devicePixelRatio)); });
}

// The whole picture again, for a <canvas> made anew.
EMSCRIPTEN_KEEPALIVE void brixel_paint() {
    Guarded([] {
        if (g_frontEnd) {
            Control().FormPaint();
            g_frontEnd->Window().MarkAll();
        }
    });
}

// What changed since the last frame: x, y, width and height in device
// pixels and its RGBA bytes; null when nothing did.
EMSCRIPTEN_KEEPALIVE const Frame* brixel_frame() {
    if (!g_frontEnd) {
        return nullptr;
    }
    TPageCanvas& window = g_frontEnd->Window();
    const TRect dirty = window.TakeDirty();
    if (IsRectEmpty(dirty)) {
        return nullptr;
    }
    g_frame = {dirty.Left, dirty.Top, dirty.Width(), dirty.Height(), window.Rgba(dirty)};
    return &g_frame;
}

} // extern "C"

#ifdef BRIXEL_WEB_BENCH
// The bench build's exports (bench/run-web-bench.sh), never in the site
// that ships: the game's fall steps counted with the page's clock, so that
// the pace can be set against the levels' delays. A fall step always
// presents the figure one place further, its row and offset taken as one
// count (an offset of 16 and the row's step after it are two places), or,
// when it locked the figure, presents the next one.
//
// A wake runs every tick due by then, at once: the pace is the steps of the
// wakes after the first over the time from the first wake's steps to the
// last's, which leaves out the ticks that fell due before the first.
namespace {

struct BenchCount {
    double steps = 0;      // since the reset
    double firstSteps = 0; // counted in the first wake
    double first = 0, last = 0;
    long long firstWake = -1;
    const BrixelFigure* figure = nullptr;
    int place = 0;
};
BenchCount g_bench;
long long g_wakes = 0;

int Place(const BrixelFigure& figure) {
    return figure.Row * (kCellPitch + 1) + figure.Offset();
}

EM_JS(void, bench_expose, (), { window.brixelBench = Module; });

} // namespace

void BenchCanvasChanged() {
    // The bench reaches the module here, as the page's first picture goes
    // out.
    static const bool exposed = (bench_expose(), true);
    static_cast<void>(exposed);
    if (!g_frontEnd) {
        return;
    }
    const BrixelFigure* figure = g_frontEnd->Control().Game().Figure();
    if (!figure) {
        return;
    }
    const int place = Place(*figure);
    double stepped = 0;
    if (figure == g_bench.figure) {
        stepped = place - g_bench.place;
    } else if (g_bench.figure) {
        stepped = 1; // the step that locked the last figure
    }
    g_bench.figure = figure;
    g_bench.place = place;
    if (stepped <= 0) {
        return;
    }
    const double now = emscripten_get_now();
    if (g_bench.steps == 0 || g_wakes == g_bench.firstWake) {
        g_bench.first = now;
        g_bench.firstSteps += stepped;
        g_bench.firstWake = g_wakes;
    }
    g_bench.steps += stepped;
    g_bench.last = now;
}

void BenchWake() {
    ++g_wakes;
}

extern "C" {

// The counts start anew from the figure that falls now.
EMSCRIPTEN_KEEPALIVE void brixel_bench_reset() {
    g_bench = BenchCount{};
    if (g_frontEnd) {
        g_bench.figure = g_frontEnd->Control().Game().Figure();
        g_bench.place = g_bench.figure ? Place(*g_bench.figure) : 0;
    }
}

// 0: fall steps since the reset; 1: of them, those of the first wake; 2
// and 3: the times of the first wake's steps and of the last step; 4: the
// game's state; 5: its level.
EMSCRIPTEN_KEEPALIVE double brixel_bench(int which) {
    switch (which) {
    case 0:
        return g_bench.steps;
    case 1:
        return g_bench.firstSteps;
    case 2:
        return g_bench.first;
    case 3:
        return g_bench.last;
    case 4:
        return g_frontEnd ? double(g_frontEnd->Control().Game().State.load()) : -1;
    case 5:
        return g_frontEnd ? double(g_frontEnd->Control().Game().Level) : -1;
    default:
        return 0;
    }
}

} // extern "C"
#endif
