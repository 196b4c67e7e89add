#pragma once

// What a real window system does to a window (activation, a close request,
// an expose, a change of scale) and what a window shows (its backing store),
// none of which Qt's offscreen window system does by itself: for the tests
// and the bench. Through Qt's window-system layer, checked against Qt 6.4,
// 6.8 and 6.11; Qt promises nothing here, so a break shows first in the
// tests that use these.

#include <QImage>
#include <Qt>

class QScreen;
class QWidget;
class QWindow;

namespace WindowSystem {

// What the window's backing store holds: what the screen shows of it.
QImage Shown(QWidget* window);

void SetApplicationState(Qt::ApplicationState state);

// The focus went to another program: none of ours is active.
void ActivateNoWindow();

// A window manager's close, or what logging out sends.
void RequestClose(QWindow* window);

// What Qt's Wayland window does when a frame callback is late, and again
// when it comes: the window counts unexposed, then exposed.
void SetExposed(QWindow* window, bool exposed);

// The screen of `view`'s window takes another scale, and the window hears of
// it as from a real window system.
void ChangeScreenScale(QWidget* view, qreal factor);

// The window system puts the window into a state (a window manager's
// maximise or minimise).
void SetWindowState(QWindow* window, Qt::WindowStates state);

// The screen's mode changes to another refresh rate.
void SetRefreshRate(QScreen* screen, qreal hertz);

} // namespace WindowSystem
