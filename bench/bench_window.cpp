// The game through its real main window on a real display server (X11 under
// Xvfb; bench/run-window-bench.sh starts one): what a fall step costs with
// Qt's painting included, how many display-server round trips and heap
// allocations it makes, how closely the worker keeps the designed pace, and
// what an idle window costs. Modes:
//   bench_window steps [ticks [levels...]]
//                                fall steps at level 0 and 30 (one flush per
//                                tick); run under callgrind with
//                                --toggle-collect=*RunTicks* for instructions
//   bench_window pace [ticks]    time per tick against the level's delay and
//                                against the design's floor: the same
//                                hand-over and sleep doing no work
//   bench_window presents [seconds [levels...]]
//                                pushes to the display server per second
//                                with the real worker, and the server's CPU
//                                (its process id in BENCH_SERVER_PID)
//   bench_window keys [presses]  key press to pixels handed to the display
//                                server, at level 0 with the real worker
//   bench_window idle [seconds]  CPU and wakeups of an idle and a paused game
//   bench_window sites [steps]   where the allocations of a level-0 fall
//                                step come from, with the real worker: each
//                                call chain with its count per fall step
//   bench_window startup | bare  shows the game's window (or a bare window
//                                with a menu bar) and quits at its first
//                                frame, to be timed as a whole process

#include "Application.h"
#include "BrixelFormUnit.h"
#include "FixedSettings.h"
#include "FloorThread.h"
#include "QtGuiThread.h"
#include "RegInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <functional>
#include <map>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

// Call chains of allocations, recorded while sites mode measures.
constexpr int kTraceDepth = 14;
constexpr int kMaxTraces = 20000;
struct Trace {
    void* frames[kTraceDepth];
    int depth;
    bool guiThread;
};
Trace g_traces[kMaxTraces];
std::atomic<int> g_traceCount{0};
std::atomic<bool> g_tracing{false};
pthread_t g_guiThread;
thread_local bool t_inTrace = false;

void RecordTrace() {
    if (!g_tracing || t_inTrace) {
        return;
    }
    t_inTrace = true;
    const int slot = g_traceCount++;
    if (slot < kMaxTraces) {
        Trace& trace = g_traces[slot];
        trace.depth = backtrace(trace.frames, kTraceDepth);
        trace.guiThread = pthread_equal(pthread_self(), g_guiThread);
    }
    t_inTrace = false;
}
std::atomic<long> g_roundTrips{0};
// X requests that put pixels on a window: one per rectangle of a push.
std::atomic<long> g_xPuts{0};
std::atomic<long> g_xPutBytes{0}; // pixels' bytes of the direct puts

// Settings that hold the level where the bench puts it.
using FixedLevel = FixedSettings;

using Clock = std::chrono::steady_clock;

// Timestamps the worker's hand-overs.
struct HandOverClock : QObject {
    HandOverClock() { times.reserve(100000); } // no allocation of its own while measured
    std::vector<Clock::time_point> times;
    // The process's allocations at the first and the last hand-over: what
    // the ticks between cost, without the bench's own setting up.
    long firstAllocations = 0, lastAllocations = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == TQtGuiThread::EventType()) {
            if (times.empty()) {
                firstAllocations = g_allocations;
            }
            lastAllocations = g_allocations;
            times.push_back(Clock::now());
        }
        return false;
    }
};

// Runs the event loop as the game's own runs, asleep while nothing
// happens, until done() holds (looked at every 50 ms) or the limit passes.
// QCoreApplication::processEvents with a time would keep the GUI thread
// spinning instead: it never waits for events.
void RunUntil(const std::function<bool()>& done, int limitMilliseconds) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(50);
    QTimer::singleShot(limitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void TurnEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Keeps the falling figure between rows 0 and 1, so that every step is a
// pixel of fall: no row steps, locks or game overs in the measured loop.
void KeepFalling(BrixelGame& game) {
    if (game.Figure()->Offset() == 16) {
        game.Figure()->ResetOffset();
    }
}

// The measured part: ticks as the worker hands them over, each followed by
// the event loop's turn that brings them to the screen. Not inlined, so
// that callgrind can count exactly this.
[[gnu::noinline]] void RunTicks(BrixelGame& game, long ticks, long& roundTripsInTicks) {
    for (long i = 0; i < ticks; ++i) {
        KeepFalling(game);
        const long before = g_roundTrips;
        game.Tick();
        roundTripsInTicks += g_roundTrips - before;
        QCoreApplication::processEvents();
    }
}

int Steps(long ticks, const std::vector<int>& levels) {
    FixedLevel settings;
    TBrixelForm form(settings, false);
    form.show();
    TurnEventLoop(300);
    std::printf("%-8s %10s %12s %16s %18s %16s\n", "level", "steps", "us/step", "allocs/step",
                "round trips/tick", "trips in ticks");
    for (int level : levels) {
        settings.level = level;
        form.NewGameClick();
        TurnEventLoop(50);
        const int stepsPerTick = std::max(1, level - 22);
        for (int i = 0; i < 50; ++i) { // warm up
            KeepFalling(form.Game());
            form.Game().Tick();
            QCoreApplication::processEvents();
        }
        long inTicks = 0;
        const long allocations = g_allocations;
        const long trips = g_roundTrips;
        const auto start = Clock::now();
        RunTicks(form.Game(), ticks, inTicks);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        const double steps = double(ticks) * stepsPerTick;
        std::printf("%-8d %10.0f %12.2f %16.2f %18.2f %16ld\n", level, steps, us / steps,
                    double(g_allocations - allocations) / steps,
                    double(g_roundTrips - trips) / double(ticks), inTicks);
    }
    return 0;
}

double MedianInterval(const std::vector<Clock::time_point>& times) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < times.size(); ++i) {
        intervals.push_back(
            std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    }
    std::sort(intervals.begin(), intervals.end());
    return intervals.empty() ? 0 : intervals[intervals.size() / 2];
}

double FloorPace(HandOverClock& clock, int delay, long ticks) {
    clock.times.clear();
    {
        FloorThread floor(delay);
        RunUntil([&] { return long(clock.times.size()) >= ticks + 1; }, 20000);
    }
    return MedianInterval(clock.times);
}

int Pace(long ticks) {
    FixedLevel settings;
    TBrixelForm form(settings);
    form.show();
    TurnEventLoop(300);
    HandOverClock clock;
    qApp->installEventFilter(&clock);
    std::printf("%-6s %9s %14s %9s %11s %15s %17s %17s\n", "level", "delay ms", "median ms/tick",
                "ratio", "floor ratio", "over floor pts", "allocs/fall step", "round trips/tick");
    for (int level : {0, 5, 10, 15, 19, 20, 21, 22, 23, 24, 25, 26, 30}) {
        settings.level = level;
        form.NewGameClick();
        clock.times.clear();
        const long trips = g_roundTrips;
        RunUntil(
            [&] {
                if (form.Game().State == gsGameOver) {
                    form.NewGameClick(); // the figures only stack up; keep going
                }
                return long(clock.times.size()) >= ticks + 1;
            },
            20000);
        const long allocated = clock.lastAllocations - clock.firstAllocations;
        const long tripsMade = g_roundTrips - trips;
        const long handOvers = long(clock.times.size());
        const double median = MedianInterval(clock.times);
        const int delay = form.Game().LevelDelay();
        // The allocations are those of the ticks between the first hand-over
        // and the last.
        const double steps = double(handOvers - 1) * std::max(1, level - 22);
        // The game stands still meanwhile: paused, its worker only polls.
        form.Control().FormKeyDown(vk::Escape);
        const double floor = FloorPace(clock, delay, ticks);
        std::printf("%-6d %9d %14.3f %9.3f %11.3f %15.1f %17.2f %17.2f\n", level, delay, median,
                    median / delay, floor / delay, 100.0 * (median - floor) / delay,
                    steps > 0 ? double(allocated) / steps : 0.0,
                    handOvers > 0 ? double(tripsMade) / double(handOvers) : 0.0);
    }
    qApp->removeEventFilter(&clock);
    return 0;
}

struct Usage {
    double cpuSeconds;
    long wakeups; // voluntary context switches: each is a sleep ended
};

Usage ProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            usage.ru_nvcsw};
}

int Idle(int seconds) {
    FixedLevel settings;
    TBrixelForm form(settings);
    form.show();
    TurnEventLoop(500);
    std::printf("%-8s %12s %16s\n", "state", "CPU %", "wakeups/s");
    for (const char* state : {"idle", "paused"}) {
        if (std::strcmp(state, "paused") == 0) {
            form.NewGameClick();
            form.Control().FormKeyDown(vk::Escape);
        }
        TurnEventLoop(200);
        const Usage before = ProcessUsage();
        TurnEventLoop(seconds * 1000);
        const Usage after = ProcessUsage();
        std::printf("%-8s %12.3f %16.2f\n", state,
                    100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds,
                    double(after.wakeups - before.wakeups) / seconds);
    }
    return 0;
}

// CPU seconds the display server has used, when the script names it: the
// scheduler's nanoseconds over all its threads, where the clock ticks of
// /proc/PID/stat would make a second's fraction of a percent a matter of
// rounding.
double ServerCpuSeconds() {
    const char* pid = std::getenv("BENCH_SERVER_PID");
    if (!pid) {
        return 0;
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(QString::fromLatin1(pid)));
    double seconds = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (file.open(QIODevice::ReadOnly)) {
            seconds += file.readAll().split(' ').value(0).toDouble() / 1e9;
        }
    }
    return seconds;
}

void RunFor(TBrixelForm& form, int milliseconds) {
    const auto restart = [&] {
        if (form.Game().State == gsGameOver) {
            form.NewGameClick();
        }
        return false;
    };
    RunUntil(restart, milliseconds);
}

int Presents(int seconds, const std::vector<int>& levels) {
    FixedLevel settings;
    TBrixelForm form(settings);
    form.show();
    TurnEventLoop(500);
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    std::printf("%-6s %14s %18s %16s %14s\n", "level", "pushes/s", "X11 puts/s", "put KiB/s",
                "server CPU %");
    for (int level : levels) {
        settings.level = level;
        form.NewGameClick();
        RunFor(form, 300);
        const long pushes = form.View().Presenter().Pushes();
        const long puts = g_xPuts;
        const long bytes = g_xPutBytes;
        const double cpu = ServerCpuSeconds();
        const auto start = Clock::now();
        // Marks for the script, which counts the Wayland commits between them.
        std::fprintf(stderr, "bench-mark begin %d\n", level);
        RunFor(form, seconds * 1000);
        std::fprintf(stderr, "bench-mark end %d\n", level);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto x11Rate = [&](double n) {
            return x11 ? QByteArray::number(n / elapsed, 'f', 1) : QByteArray("-");
        };
        std::printf("%-6d %14.1f %18s %16s %14.2f\n", level,
                    double(form.View().Presenter().Pushes() - pushes) / elapsed,
                    x11Rate(double(g_xPuts - puts)).constData(),
                    x11Rate(double(g_xPutBytes - bytes) / 1024).constData(),
                    100.0 * (ServerCpuSeconds() - cpu) / elapsed);
        std::printf("level %d ran %.3f s\n", level, elapsed);
    }
    // What the server spends anyway, with the window up and nothing moving.
    form.NewGameClick();
    form.Control().FormKeyDown(vk::Escape);
    RunFor(form, 300);
    const double cpu = ServerCpuSeconds();
    const auto start = Clock::now();
    RunFor(form, seconds * 1000);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-6s %14s %18s %16s %14.2f\n", "paused", "-", "-", "-",
                100.0 * (ServerCpuSeconds() - cpu) / elapsed);
    return 0;
}

int Keys(int presses) {
    FixedLevel settings;
    TBrixelForm form(settings);
    form.show();
    TurnEventLoop(500);
    form.NewGameClick();
    std::vector<double> times;
    int key = Qt::Key_Left;
    while (int(times.size()) < presses) {
        // At any moment between two fall steps.
        TurnEventLoop(20 + std::rand() % 60);
        if (form.Game().State != gsRunning) {
            form.NewGameClick();
            continue;
        }
        key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
        const int column = form.Game().Figure()->Column;
        const long pushes = form.View().Presenter().Pushes();
        const auto start = Clock::now();
        QCoreApplication::postEvent(&form.View(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QElapsedTimer guard;
        guard.start();
        while (form.View().Presenter().Pushes() == pushes && guard.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (form.Game().Figure()->Column != column) { // the move was made
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("key to pixels at level 0 over %d presses: median %.3f ms, 90th percentile %.3f "
                "ms, slowest %.3f ms\n",
                presses, times[times.size() / 2], times[times.size() * 9 / 10], times.back());
    return 0;
}

// Quits once the watched widget has painted its first frame.
struct FirstFrame : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

int Startup(bool game) {
    FirstFrame first;
    if (game) {
        Application()->SetTitle(QStringLiteral("Qen Brixel"));
        RegInfo settings;
        TBrixelForm form(settings);
        form.View().installEventFilter(&first);
        form.show();
        return QApplication::exec();
    }
    struct Client : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
    };
    QMainWindow window;
    for (const char* menu : {"File", "Options", "About"}) {
        window.menuBar()->addMenu(QString::fromLatin1(menu))->addAction(QStringLiteral("Item"));
    }
    auto* client = new Client;
    client->setFixedSize(263, 323);
    window.setCentralWidget(client);
    client->installEventFilter(&first);
    window.show();
    return QApplication::exec();
}

std::string FrameName(void* frame) {
    Dl_info info{};
    if (dladdr(frame, &info) == 0 || !info.dli_sname) {
        char text[64];
        std::snprintf(text, sizeof text, "%p", frame);
        return text;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.dli_sname;
    std::free(demangled);
    if (name.size() > 110) {
        name.resize(110);
    }
    return name;
}

int Sites(long steps) {
    FixedLevel settings;
    TBrixelForm form(settings);
    form.show();
    TurnEventLoop(500);
    form.NewGameClick();
    RunFor(form, 1500); // warm up: caches, first pushes
    void* warm[4];
    backtrace(warm, 4); // loads what backtrace needs before it is used in malloc
    HandOverClock clock;
    qApp->installEventFilter(&clock);
    g_traceCount = 0;
    g_tracing = true;
    RunUntil([&] { return long(clock.times.size()) >= steps || form.Game().State == gsGameOver; },
             60000);
    g_tracing = false;
    qApp->removeEventFilter(&clock);
    const int recorded = std::min<int>(g_traceCount, kMaxTraces);
    std::map<std::vector<std::string>, int> sites;
    for (int i = 0; i < recorded; ++i) {
        std::vector<std::string> chain{g_traces[i].guiThread ? "[GUI thread]" : "[other thread]"};
        for (int f = 2; f < g_traces[i].depth; ++f) { // past RecordTrace and malloc
            chain.push_back(FrameName(g_traces[i].frames[f]));
        }
        ++sites[chain];
    }
    const double handOvers = double(clock.times.size());
    std::printf("%d allocations over %.0f fall steps: %.2f per step\n", int(g_traceCount),
                handOvers, g_traceCount / handOvers);
    std::vector<std::pair<int, std::vector<std::string>>> sorted;
    for (auto& [chain, n] : sites) {
        sorted.emplace_back(n, chain);
    }
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [n, chain] : sorted) {
        std::printf("%.2f per step:\n", n / handOvers);
        for (auto& frame : chain) {
            std::printf("    %s\n", frame.c_str());
        }
    }
    return 0;
}

} // namespace

// Counted allocations: every malloc, Qt's and the standard library's
// included (operator new allocates through malloc).
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
    ++g_allocations;
    RecordTrace();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++g_allocations;
    RecordTrace();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    ++g_allocations;
    RecordTrace();
    return __libc_realloc(p, size);
}

// Every X round trip ends in one of these: Qt's and libxcb's reply
// functions call them through the dynamic linker, so this program's
// definitions see each one before passing it on.
using WaitForReply = void* (*)(void*, unsigned int, void**);
using WaitForReply64 = void* (*)(void*, unsigned long long, void**);
// The requests that put a window's pixels on it: over shared memory, or
// through the server-side copy Qt keeps without it, or straight from the
// view.
using ShmPutImage = unsigned (*)(void*, unsigned, unsigned, unsigned short, unsigned short,
                                 unsigned short, unsigned short, unsigned short, unsigned short,
                                 short, short, unsigned char, unsigned char, unsigned char,
                                 unsigned, unsigned);
using PutImage = unsigned (*)(void*, unsigned char, unsigned, unsigned, unsigned short,
                              unsigned short, short, short, unsigned char, unsigned char, unsigned,
                              const unsigned char*);
using CopyArea = unsigned (*)(void*, unsigned, unsigned, unsigned, short, short, short, short,
                              unsigned short, unsigned short);
void* NextSymbol(const char* name, const char* library) {
    if (void* next = dlsym(RTLD_NEXT, name)) {
        return next;
    }
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : nullptr;
}
unsigned xcb_shm_put_image(void* c, unsigned drawable, unsigned gc, unsigned short totalWidth,
                           unsigned short totalHeight, unsigned short srcX, unsigned short srcY,
                           unsigned short srcWidth, unsigned short srcHeight, short dstX,
                           short dstY, unsigned char depth, unsigned char format,
                           unsigned char sendEvent, unsigned shmseg, unsigned offset) {
    static const auto next =
        reinterpret_cast<ShmPutImage>(NextSymbol("xcb_shm_put_image", "libxcb-shm.so.0"));
    ++g_xPuts;
    return next(c, drawable, gc, totalWidth, totalHeight, srcX, srcY, srcWidth, srcHeight, dstX,
                dstY, depth, format, sendEvent, shmseg, offset);
}
unsigned xcb_copy_area(void* c, unsigned src, unsigned dst, unsigned gc, short srcX, short srcY,
                       short dstX, short dstY, unsigned short width, unsigned short height) {
    static const auto next = reinterpret_cast<CopyArea>(NextSymbol("xcb_copy_area", "libxcb.so.1"));
    ++g_xPuts;
    return next(c, src, dst, gc, srcX, srcY, dstX, dstY, width, height);
}

unsigned xcb_put_image(void* c, unsigned char format, unsigned drawable, unsigned gc,
                       unsigned short width, unsigned short height, short dstX, short dstY,
                       unsigned char leftPad, unsigned char depth, unsigned length,
                       const unsigned char* data) {
    static const auto next = reinterpret_cast<PutImage>(NextSymbol("xcb_put_image", "libxcb.so.1"));
    ++g_xPuts;
    g_xPutBytes += length;
    return next(c, format, drawable, gc, width, height, dstX, dstY, leftPad, depth, length, data);
}

void* xcb_wait_for_reply(void* c, unsigned int request, void** e) {
    static const auto next = reinterpret_cast<WaitForReply>(dlsym(RTLD_NEXT, "xcb_wait_for_reply"));
    ++g_roundTrips;
    return next(c, request, e);
}
void* xcb_wait_for_reply64(void* c, unsigned long long request, void** e) {
    static const auto next =
        reinterpret_cast<WaitForReply64>(dlsym(RTLD_NEXT, "xcb_wait_for_reply64"));
    ++g_roundTrips;
    return next(c, request, e);
}
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "steps";
    const long count = argc > 2 ? std::atol(argv[2]) : 0;
    g_guiThread = pthread_self();
    TApplication app(argc, argv);
    if (std::strcmp(mode, "steps") == 0) {
        std::vector<int> levels;
        for (int i = 3; i < argc; ++i) {
            levels.push_back(std::atoi(argv[i]));
        }
        return Steps(count > 0 ? count : 2000, levels.empty() ? std::vector<int>{0, 30} : levels);
    }
    if (std::strcmp(mode, "pace") == 0) {
        return Pace(count > 0 ? count : 30);
    }
    if (std::strcmp(mode, "presents") == 0) {
        std::vector<int> levels;
        for (int i = 3; i < argc; ++i) {
            levels.push_back(std::atoi(argv[i]));
        }
        return Presents(count > 0 ? int(count) : 5,
                        levels.empty() ? std::vector<int>{23, 30} : levels);
    }
    if (std::strcmp(mode, "keys") == 0) {
        return Keys(count > 0 ? int(count) : 40);
    }
    if (std::strcmp(mode, "idle") == 0) {
        return Idle(count > 0 ? int(count) : 5);
    }
    if (std::strcmp(mode, "sites") == 0) {
        return Sites(count > 0 ? count : 50);
    }
    if (std::strcmp(mode, "startup") == 0 || std::strcmp(mode, "bare") == 0) {
        return Startup(std::strcmp(mode, "startup") == 0);
    }
    std::fprintf(stderr,
                 "usage: bench_window steps|pace|presents|keys|idle|sites|startup|bare [count]\n");
    return 2;
}
