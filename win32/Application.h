#pragma once

#include "WinApi.h"

#include <deque>
#include <exception>
#include <string>
#include <vector>

class BrixelControl;

// A window shown modally by one of our own loops: the close request of the
// main window ends it as Cancel would.
class TModalWindow {
public:
    virtual ~TModalWindow() = default;
    virtual HWND ModalHandle() const = 0;
    virtual void EndModal(int result) = 0;
    // A key message for a control that translates its own keys (the
    // browser), before IsDialogMessage; true when it took it.
    virtual bool PreTranslate(MSG&) { return false; }
};

// The owner of a modal window, disabled while it shows. Enabled again before
// the modal window goes, so that Windows gives the activation back to the
// owner rather than to another program.
class TOwnerDisabled {
public:
    explicit TOwnerDisabled(HWND owner) : owner_(owner) {
        if (owner_) {
            EnableWindow(owner_, FALSE);
        }
    }
    ~TOwnerDisabled() {
        if (owner_) {
            EnableWindow(owner_, TRUE);
        }
    }
    TOwnerDisabled(const TOwnerDisabled&) = delete;
    TOwnerDisabled& operator=(const TOwnerDisabled&) = delete;

private:
    HWND owner_;
};

// The application object of the Win32 front end: its title, the message
// loops, and the application-wide hook. Every loop of ours (the main one and
// those of our modal windows) hands each key message to the control before
// it is dispatched, and tells the control when the queue has run empty; the
// loops Windows runs itself (menus, message boxes) reach the same rules
// through a message filter and WM_ENTERIDLE. An error that escapes a handler
// is shown in the default exception box once that handler has returned.
class TApplication {
public:
    explicit TApplication(HINSTANCE instance);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static TApplication& Instance() { return *instance_; }

    HINSTANCE Handle() const { return handle_; }
    // The caption of the default exception box.
    std::wstring Title;

    // The main window and the control whose rules the loops keep; null
    // before it exists and after it is gone.
    void SetMainForm(HWND window, BrixelControl* control);
    HWND MainWindow() const { return mainWindow_; }

    // Runs the main message loop until WM_QUIT.
    void Run();
    // Runs messages until `ended` is set, with `window` as the modal window
    // whose dialog keys (Tab, Enter, Esc) IsDialogMessage handles. False
    // when WM_QUIT arrived meanwhile; it is posted again for the main loop.
    bool RunModal(TModalWindow& window, const bool& ended);
    // Ends every modal window of ours as Cancel would, and the exception
    // boxes that stand open.
    void EndModalWindows();
    // The modal window on top, or the main window.
    HWND ActiveOwner() const;

    // The queue has run empty (our loops, or WM_ENTERIDLE from the system's).
    void Idle();
    // A window of ours was activated or deactivated.
    void WindowActivated(bool active);

    // An error that escaped a handler: shown from the message loop once the
    // handler has returned (a message posted to the main window, which
    // calls ShowPendingExceptions).
    void HandleException(std::exception_ptr error);
    void ShowPendingExceptions();
    // Shows the box now: for errors outside the message loop.
    void ShowExceptionNow(const std::wstring& message);

    // The message the main window receives to show pending exceptions.
    static constexpr UINT kShowExceptionMessage = WM_APP + 20;

private:
    // The application-wide hook on a key message, from our own loops and
    // from those Windows runs: true when the control handled it and it must
    // not be dispatched.
    bool KeySwallowed(const MSG& msg);
    static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);

    static TApplication* instance_;
    HINSTANCE handle_;
    HHOOK filter_ = nullptr;
    HWND mainWindow_ = nullptr;
    BrixelControl* control_ = nullptr;
    std::vector<TModalWindow*> modal_;
    std::deque<std::wstring> pendingExceptions_;
    bool showingException_ = false;
};

// Runs a window procedure's work so that no C++ exception crosses into
// Windows: an error goes to the default exception box and `failed` is
// returned.
template <class Work> LRESULT Guarded(Work&& work, LRESULT failed = 0) noexcept {
    try {
        return work();
    } catch (...) {
        TApplication::Instance().HandleException(std::current_exception());
        return failed;
    }
}

// UTF-8 to UTF-16 and back.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
