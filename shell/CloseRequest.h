#pragma once

class QWidget;

// Lets the desktop's request to close `window` (a window manager's close, what
// logging out sends) reach it also while a modal dialog blocks it. Qt drops
// close requests for a blocked window, so the window's close handler, which
// also ends an open dialog, would never run and the program would stay. Such
// a request now closes the window through QWidget::close(). Lasts as long as
// the window; one window at a time.
void PassCloseRequestsWhileBlocked(QWidget* window);
