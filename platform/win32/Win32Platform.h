#pragma once

class TFontEngine;
class TWin32GuiThread;

// Installs the Windows halves of our platform layer: GDI text for the
// canvases and the GUI thread that takes the workers' hand-overs. Call on
// the GUI thread before the first canvas draws text or a worker hands over;
// calling it again changes nothing. Returns the GUI thread, whose OnError
// the application sets.
TWin32GuiThread& InstallWin32Platform();
// The font engine that InstallWin32Platform installs.
TFontEngine& GdiFontEngine();
