/*
 * Pumps the thread's messages for the main window and for modal windows, and queues errors for
 * display. Run and RunModal offer each message to KeySwallowed before dispatching it, call Idle
 * when the queue is empty and then sleep; MessageFilter applies the same key rule inside the
 * system's own loops. RunModal keeps the open windows in modal_, innermost last, which
 * EndModalWindows and ActiveOwner read. The static callback finds the object through instance_, so
 * one must exist while the hook is installed.
 */
#include "Application.h"

#include "BrixelControl.h"
#include "BrixelTexts.h"

#include <algorithm>

TApplication* TApplication::instance_ = nullptr;

// Asks for the length first, then converts into a string of that size. The length is passed
// explicitly, so no terminator is counted: the two bytes of "é" give one wide character. A failed
// conversion reports 0 and yields an empty string.
std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(std::size_t(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

TApplication::TApplication(HINSTANCE instance) : handle_(instance) {
    instance_ = this;
    // The loops that Windows runs itself (an open menu, a message box) call
    // this filter with each message before they act on it.
    filter_ = SetWindowsHookExW(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId());
}

TApplication::~TApplication() {
    if (filter_) {
        UnhookWindowsHookEx(filter_);
    }
    instance_ = nullptr;
}

// The control is borrowed, not owned. After both are set to null, keys pass unexamined, Idle does
// nothing and errors show at once.
void TApplication::SetMainForm(HWND window, BrixelControl* control) {
    mainWindow_ = window;
    control_ = control;
}

bool TApplication::KeySwallowed(const MSG& msg) {
    if (!control_ || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) {
        return false;
    }
    TMessage message{msg.message, int(msg.wParam)};
    bool handled = false;
    control_->ApplicationEventsMessage(message, handled);
    return handled;
}

LRESULT CALLBACK TApplication::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
    TApplication* app = instance_;
    // A negative code must go straight to the next hook. An error in the control counts as not
    // handled, so the message goes on; TRUE makes the system's loop drop it.
    if (app && code >= 0 && lParam &&
        Guarded([&]() -> LRESULT { return app->KeySwallowed(*reinterpret_cast<MSG*>(lParam)); })) {
        return TRUE;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TApplication::Idle() {
    if (control_) {
        Guarded([this]() -> LRESULT {
            control_->ApplicationEventsIdle();
            return 0;
        });
    }
}

void TApplication::WindowActivated(bool active) {
    if (control_) {
        control_->FocusWindowChanged(active);
    }
}

void TApplication::Run() {
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Unlike GetMessage, PeekMessage returns nonzero for WM_QUIT too, so it has to be
            // looked for.
            if (msg.message == WM_QUIT) {
                return;
            }
            if (!KeySwallowed(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // The queue has run empty: cheap, and posts nothing, or the loop
        // would never sleep.
        Idle();
        WaitMessage();
    }
}

bool TApplication::RunModal(TModalWindow& window, const bool& ended) {
    modal_.push_back(&window);
    // Takes the window off the list on every way out, an exception included.
    struct Unregister {
        TApplication* app;
        TModalWindow* window;
        ~Unregister() { std::erase(app->modal_, window); }
    } unregister{this, &window};
    MSG msg;
    while (!ended) {
        // Tests ended before taking a message, so that those still queued are left to the outer
        // loop.
        while (!ended && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));
                return false;
            }
            // The first of the three that takes the message ends the chain. IsDialogMessage
            // dispatches what it handles, so a second dispatch would deliver it twice.
            if (!KeySwallowed(msg) && !window.PreTranslate(msg) &&
                !IsDialogMessageW(window.ModalHandle(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // Without this, a window that has just ended would sleep in WaitMessage until some further
        // message came.
        if (ended) {
            break;
        }
        Idle();
        WaitMessage();
    }
    return true;
}

void TApplication::EndModalWindows() {
    // A copy: ending one may change the list.
    const std::vector<TModalWindow*> open = modal_;
    std::vector<HWND> ours;
    for (TModalWindow* window : open) {
        ours.push_back(window->ModalHandle());
        window->EndModal(IDCANCEL);
    }
    // The exception box: a message box of this thread, ended as Esc would.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM ours) -> BOOL {
            const auto& handles = *reinterpret_cast<const std::vector<HWND>*>(ours);
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            // #32770 is the system's class for dialogs as well as message boxes, so windows
            // already ended above are left out by their handles.
            if (IsWindowVisible(window) && std::wstring_view(className) == L"#32770" &&
                std::find(handles.begin(), handles.end(), window) == handles.end()) {
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ours));
}

HWND TApplication::ActiveOwner() const {
    // Searches from the newest, passing over windows that are hidden or have no handle yet.
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
        if (HWND window = (*it)->ModalHandle(); window && IsWindowVisible(window)) {
            return window;
        }
    }
    return mainWindow_;
}

void TApplication::HandleException(std::exception_ptr error) {
    pendingExceptions_.push_back(Widen(MessageOf(error)));
    // Not from inside the failing handler: the box runs a loop of its own.
    if (!mainWindow_ || !PostMessageW(mainWindow_, kShowExceptionMessage, 0, 0)) {
        ShowPendingExceptions();
    }
}

void TApplication::ShowPendingExceptions() {
    // A box at a time: the next waits until the one that shows is closed.
    if (showingException_) {
        return;
    }
    showingException_ = true;
    // The box's own loop can bring new errors and call this method again. That inner call returns
    // at once, and its text waits here: with one box open and one error added, the loop finds one
    // entry after the close and shows it.
    while (!pendingExceptions_.empty()) {
        const std::wstring message = std::move(pendingExceptions_.front());
        pendingExceptions_.pop_front();
        ShowExceptionNow(message);
    }
    showingException_ = false;
}

void TApplication::ShowExceptionNow(const std::wstring& message) {
    MessageBoxW(ActiveOwner(), message.c_str(), Title.c_str(), MB_OK | MB_ICONERROR);
}
