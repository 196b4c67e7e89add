#pragma once

#include <QPoint>
#include <QRect>

#include <memory>

class QImage;
class QWindow;

// Puts the view's pixels on its window without going through Qt's backing
// store. A push through the backing store costs a handful of heap
// allocations and, on X11, an upload to a server-side copy of the window
// followed by a copy from it; a fall step changes a few hundred pixels.
class TDirectPresent {
public:
    virtual ~TDirectPresent() = default;
    // Whether pixels can go straight to this window now. May ask the
    // display server about the window once per native window.
    virtual bool Attach(QWindow* window) = 0;
    // Puts `area` of `image` (device pixels) at `at` in the attached
    // window's device pixels, and sends it to the display server. It may
    // leave out pixels it put there before and that have not changed since.
    // False when it could not: the pixels must then go another way.
    virtual bool Put(const QImage& image, const QRect& area, QPoint at) = 0;
    // Someone else (Qt) drew on the window: what was put before is no
    // longer known to be there.
    virtual void Forget() {}
};

// The direct way for Qt's X11 window system; none when the program runs on
// another one or Qt was built without it.
std::unique_ptr<TDirectPresent> MakeX11Present();
