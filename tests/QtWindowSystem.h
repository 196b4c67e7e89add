#pragma once

// The tests' one door into Qt's window-system layer and private API: what a
// real window system does to a window (activation, a close request, an
// expose, a change of scale) and what the window shows (its backing store),
// none of which the offscreen window system does by itself. Checked against
// Qt 6.4, 6.8 and 6.11; Qt promises nothing here, so a break shows first in
// the tests that use these.

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <private/qguiapplication_p.h>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformbackingstore.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace WindowSystem {

// What the window's backing store holds: what the screen shows of it.
inline QImage Shown(QWidget* window) {
    return window->backingStore()->handle()->toImage();
}

inline void SetApplicationState(Qt::ApplicationState state) {
    QWindowSystemInterface::handleApplicationStateChanged(state);
}

// The focus went to another program: none of ours is active. Qt renamed the
// call after 6.4; whichever this Qt has is taken.
template <typename Interface = QWindowSystemInterface> void ActivateNoWindow() {
    if constexpr (requires { Interface::handleFocusWindowChanged(nullptr); }) {
        Interface::handleFocusWindowChanged(nullptr);
    } else {
        Interface::handleWindowActivated(nullptr);
    }
}

// A window manager's close, or what logging out sends.
inline void RequestClose(QWindow* window) {
    QWindowSystemInterface::handleCloseEvent(window);
}

// What Qt's Wayland window does when a frame callback is late, and again
// when it comes: the window counts unexposed, then exposed.
inline void SetExposed(QWindow* window, bool exposed) {
    QWindowSystemInterfacePrivate::ExposeEvent event(
        window, exposed ? QRegion(QRect(QPoint(0, 0), window->size())) : QRegion());
    event.isExposed = exposed;
    QGuiApplicationPrivate::processExposeEvent(&event);
}

// The screen of `view`'s window takes another scale, and the window hears of
// it as from a real window system.
inline void ChangeScreenScale(QWidget* view, qreal factor) {
    QHighDpiScaling::setScreenFactor(view->screen(), factor);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Qt keeps each window's scale until its window system reports a change.
    QWindowSystemInterface::handleWindowDevicePixelRatioChanged<
        QWindowSystemInterface::SynchronousDelivery>(view->window()->windowHandle());
#else
    QEvent moved(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(view, &moved);
#endif
}

} // namespace WindowSystem
