/*
 * Plays the part of a platform plugin: most calls hand Qt a window-system report, so Qt's own
 * handling then changes the windows, while Shown reads pixels back. No state is kept here, and
 * some reports take effect before the call returns.
 */
#include "WindowSystem.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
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

QImage Shown(QWidget* window) {
    // Neither pointer is checked, so the window must already have its backing store.
    return window->backingStore()->handle()->toImage();
}

void SetApplicationState(Qt::ApplicationState state) {
    QWindowSystemInterface::handleApplicationStateChanged(state);
}

namespace {
// Qt renamed the call after 6.4; whichever this Qt has is taken.
template <typename Interface = QWindowSystemInterface> void FocusNoWindow() {
    // Interface has to be a template parameter: only then does a missing name make the test false
    // instead of stopping the build.
    if constexpr (requires { Interface::handleFocusWindowChanged(nullptr); }) {
        Interface::handleFocusWindowChanged(nullptr);
    } else {
        Interface::handleWindowActivated(nullptr);
    }
}
} // namespace

void ActivateNoWindow() {
    FocusNoWindow();
}

void RequestClose(QWindow* window) {
    QWindowSystemInterface::handleCloseEvent(window);
}

void SetExposed(QWindow* window, bool exposed) {
    QWindowSystemInterfacePrivate::ExposeEvent event(
        window, exposed ? QRegion(QRect(QPoint(0, 0), window->size())) : QRegion());
    // The constructor takes this flag from the platform window, so it is overwritten before Qt
    // processes the event.
    event.isExposed = exposed;
    QGuiApplicationPrivate::processExposeEvent(&event);
}

void ChangeScreenScale(QWidget* view, qreal factor) {
    // The factor is set first, so that whoever handles the report below already reads the new
    // scale.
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

void SetWindowState(QWindow* window, Qt::WindowStates state) {
    QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        window, state);
}

void SetRefreshRate(QScreen* screen, qreal hertz) {
    QWindowSystemInterface::handleScreenRefreshRateChange(screen, hertz);
    // The report may only have been queued; flushing puts the new rate in place before returning.
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace WindowSystem
