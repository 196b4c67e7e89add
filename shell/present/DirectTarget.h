#pragma once

#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

class QImage;
class QWindow;

// A way to put the view's pixels on its window past Qt's backing store. A
// push through the store costs a handful of heap allocations and, on X11, an
// upload to a server-side copy of the window followed by a copy from it,
// where a fall step changes a few hundred pixels.
class TDirectTarget {
public:
    virtual ~TDirectTarget() = default;

    // Whether pixels can go straight to this window as they are. Asked when
    // the way to a window is chosen (the window shown, made anew, moved to
    // another screen or scale), never per push; it may ask the display
    // server about the window once per native window.
    virtual bool Attach(QWindow* window) = 0;
    // Why the last Attach refused, in a few words for the log.
    virtual const char* WhyNot() const = 0;
    // Puts `area` of `surface` (device pixels) at `at` in the attached
    // window's device pixels, and sends it to the display server. It may
    // leave out pixels it put there before and that have not changed since.
    // False when it could not: the pixels must go another way.
    virtual bool Put(const QImage& surface, const QRect& area, QPoint at) = 0;
    // Qt showed its backing store on the window: what was put before is no
    // longer known to be there.
    virtual void StoreShown() = 0;
    // Called, on the GUI thread, when the display server refused a request
    // of a push that had already left; the target stays refused until the
    // next Attach of a new native window.
    std::function<void()> OnRefused;
};

// The direct way for Qt's X11 window system; none when the program runs on
// another one or Qt was built without it.
std::unique_ptr<TDirectTarget> MakeX11Target();
// For the tests: the X graphics context an X11 target puts with, or 0.
unsigned X11TargetGraphicsContext(const TDirectTarget& target);

// Before Qt connects to its window system: the transport of Qt's own
// pictures. On X11 Qt hands a window's pictures over in shared memory, and
// before it writes into that memory again where the server may still be
// reading, it waits for the server: a round trip for every push that
// overlaps the one before. The few pixels a push changes cost less sent
// over the connection, and then nothing waits. A setting the user made
// stays.
void ChooseX11Transport();
