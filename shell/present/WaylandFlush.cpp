#include "WaylandFlush.h"

#include "QtPrivate.h"

#include <QGuiApplication>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

namespace {

#ifdef Q_OS_LINUX
using WlDisplayFlush = int (*)(void*);

struct WaylandConnection {
    void* display = nullptr;
    WlDisplayFlush flush = nullptr;
};

// Qt's Wayland plugin loads libwayland-client privately, so the symbol is not
// in the global scope: ask the library itself, which is loaded already when
// the plugin is. RTLD_NOLOAD never loads it anew on X11 or elsewhere.
WaylandConnection FindWaylandConnection() {
    WaylandConnection connection;
    void* display = WaylandDisplay();
    if (!display) {
        return connection;
    }
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) {
        return connection;
    }
    // The library stays loaded as long as the plugin uses it; our reference
    // is kept for the program's life so the pointer cannot go stale.
    connection.flush = reinterpret_cast<WlDisplayFlush>(dlsym(library, "wl_display_flush"));
    connection.display = display;
    return connection;
}
#endif

} // namespace

void FlushWaylandRequests() {
#ifdef Q_OS_LINUX
    if (!qGuiApp) {
        return;
    }
    static const WaylandConnection connection = FindWaylandConnection();
    if (connection.display && connection.flush) {
        // -1 (the socket would block or is gone) is left to the event loop,
        // which sends the rest or reports the broken connection itself.
        connection.flush(connection.display);
    }
#endif
}
