#pragma once

class QWidget;

// Lets the desktop's request to close `window` (a window manager's close, what
// logging out sends) reach it also while a modal dialog blocks it. Qt drops
// close requests for a blocked window, so the window's close handler would
// never run and the program would stay. Such a request now first ends the
// open dialogs, as Cancel would, and then reaches the window as usual. Lasts
// as long as the window; one window at a time. Returns false, after a warning
// on stderr, when Qt's window system already has such a handler (it takes
// only one), and close requests are then dropped as Qt does.
bool PassCloseRequestsWhileBlocked(QWidget* window);

// Ends every modal dialog of the program as Cancel would: the exception box
// may stand above another dialog, and each keeps its own event loop running.
void RejectModalDialogs();
