#pragma once

// Sends what the GUI thread has drawn to the display server now, for the
// moments when that thread is about to block while a picture must show (the
// pauses of the row flash). On X11 a synchronous repaint has already reached
// the server; on Wayland requests leave only when the event loop turns, so the
// connection is flushed here. A missing display or a failed flush is ignored.
void FlushDisplay();
