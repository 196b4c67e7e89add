#include "QtPlatform.h"

#include "QtFontEngine.h"
#include "QtGuiThread.h"

void InstallQtPlatform() {
    // For the program's life: canvases and workers may outlive any window.
    static TQtFontEngine fontEngine;
    static TQtGuiThread guiThread;
    TFontEngine::Install(&fontEngine);
    TGuiThread::Install(&guiThread);
}
