#include "Application.h"
#include "BrixelFormUnit.h"
#include "BrixelTexts.h"
#include "RegInfo.h"
#include "Win32GuiThread.h"
#include "Win32Platform.h"

#include <commctrl.h>
#include <ole2.h>

namespace {

// Per-monitor DPI (v2) as the manifest asks for it, also where a system
// reads no manifest for it; where the manifest took, this fails harmlessly.
void AskForPerMonitorDpi() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setContext) {
        setContext(reinterpret_cast<HANDLE>(-4)); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    AskForPerMonitorDpi();
    // The browser control of the Help viewer is an OLE control.
    const HRESULT ole = OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);

    TApplication app(instance);
    app.Title = Widen(BrixelText::ApplicationTitle);
    TWin32GuiThread& guiThread = InstallWin32Platform();
    guiThread.OnError = [&app](std::exception_ptr error) { app.HandleException(error); };
    try {
        RegInfo settings;
        TBrixelForm form(settings);
        form.Show(showCommand);
        app.Run();
    } catch (...) {
        app.ShowExceptionNow(Widen(MessageOf(std::current_exception())));
    }
    guiThread.OnError = nullptr;
    if (SUCCEEDED(ole)) {
        OleUninitialize();
    }
    return 0;
}
