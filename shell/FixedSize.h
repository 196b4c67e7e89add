#pragma once

class QWidget;

// Keeps a window of fixed size at its size, and a dialog on the screen, where
// a window system offers more than the window's design has: Qt's own title
// bar on Wayland shows a maximise button on every window and a minimise
// button on dialogs, and some window managers (openbox) let a dialog's
// minimise take its owner along. A maximised state is undone at once; on
// Wayland it must first be obeyed with the size the compositor gives, or the
// compositor ends the program's connection, so the window takes that size
// for the moment it needs. A dialog that is not `minimisable` comes back
// from a minimise at once, and so does its owner while it is open.
void KeepFixedSize(QWidget* window, bool minimisable);
