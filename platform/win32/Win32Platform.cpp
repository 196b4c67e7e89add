#include "Win32Platform.h"

#include "GdiFontEngine.h"
#include "Win32GuiThread.h"

TFontEngine& GdiFontEngine() {
    // For the program's life: canvases and workers may outlive any window.
    static TGdiFontEngine fontEngine;
    return fontEngine;
}

TWin32GuiThread& InstallWin32Platform() {
    static TWin32GuiThread guiThread;
    TFontEngine::Install(&GdiFontEngine());
    TGuiThread::Install(&guiThread);
    return guiThread;
}
