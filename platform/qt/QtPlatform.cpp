#include "QtPlatform.h"

#include "QtFontEngine.h"
#include "QtGuiThread.h"

TFontEngine& QtFontEngine() {
    // For the program's life: canvases and workers may outlive any window.
    static TQtFontEngine fontEngine;
    return fontEngine;
}

void InstallQtPlatform() {
    static TQtGuiThread guiThread;
    TFontEngine::Install(&QtFontEngine());
    TGuiThread::Install(&guiThread);
}
