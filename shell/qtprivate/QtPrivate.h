#pragma once

// The uses of Qt's private or internal API outside the close request, each
// behind a plain function; no private header shows here. Each names the Qt
// versions it was checked against (6.4, 6.8, 6.11) and has a test that
// fails when Qt changes it (the README's list).

#include <QEvent>

class QPaintDevice;

// What a widget receives when its window's scale changes (moved to another
// screen, or the screen's own scale changed): public from Qt 6.6, before it
// only Qt's internal screen-change event says so. test_scale's
// scaleChangeRedrawsFromState fails if it stops arriving.
QEvent::Type ScaleChangeEventType();

// Whether a paint device is a QImage, whose pixels can then be written
// directly: Qt's internal device kind. test_form's
// directPushesAndTheBackingStore and the bench see a change.
bool IsImageDevice(const QPaintDevice* device);

// The Wayland display of the running application, or null: through Qt's
// native interface, private before Qt 6.5. The end-to-end check's flash
// shades under weston fail without it.
void* WaylandDisplay();
