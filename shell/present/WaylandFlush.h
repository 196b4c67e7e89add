#pragma once

// Sends the requests the GUI thread has made to the Wayland compositor now,
// for the moments when that thread is about to block while a picture must
// show (the pauses of the row flash): on Wayland requests leave only when the
// event loop turns. Does nothing on other window systems, whose pushes have
// left already; a missing display or a failed flush is ignored.
void FlushWaylandRequests();
