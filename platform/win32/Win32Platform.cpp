#include "Win32Platform.h"

#include "GdiFontEngine.h"
#include "Win32GuiThread.h"

TWin32GuiThread& InstallWin32Platform() {
    // For the program's life: canvases and workers may outlive any window.
    static TGdiFontEngine fontEngine;
    static TWin32GuiThread guiThread;
    TFontEngine::Install(&fontEngine);
    TGuiThread::Install(&guiThread);
    return guiThread;
}
