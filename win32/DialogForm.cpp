/*
 * Shows a dialog template modally on a modeless dialog. ShowModal creates the window and hands its
 * own object over as the creation parameter; DialogProc stores that pointer in the window and from
 * then on turns messages into calls of the virtual methods. EndModal only records the result and
 * raises ended_, the flag that ShowModal gives to the application's modal loop. The DPI lookup at
 * the top serves other windows too.
 */
#include "DialogForm.h"

#include "Exceptions.h"

#include <algorithm>

UINT DpiOfWindow(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once at run time, because older Windows lacks this function and a direct import
    // would keep the program from starting there.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        // Zero means the window was not valid; the screen's DPI answers instead.
        if (const UINT dpi = getDpiForWindow(window)) {
            return dpi;
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? UINT(dpi) : 96;
}

TDialogForm::~TDialogForm() {
    if (handle_) {
        // handle_ is still set here only when ShowModal was left by an exception. With the pointer
        // cleared first, DialogProc answers the messages of the destruction with FALSE and does
        // not call into an object whose derived part is already gone.
        SetWindowLongPtrW(handle_, DWLP_USER, 0);
        DestroyWindow(handle_);
    }
}

UINT TDialogForm::Dpi() const {
    return DpiOfWindow(handle_);
}

int TDialogForm::ShowModal(HWND owner) {
    TApplication& app = TApplication::Instance();
    // Reset before the window exists, so that an EndModal called from InitDialog still counts.
    ended_ = false;
    result_ = IDCANCEL;
    handle_ = CreateDialogParamW(app.Handle(), MAKEINTRESOURCEW(templateId_), owner, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
    if (!handle_) {
        throw Exception("The dialog cannot be shown");
    }
    {
        // The block ends before the dialog is hidden: an owner still disabled at that moment could
        // not be activated, and Windows would choose another window.
        TOwnerDisabled disabled(owner);
        ShowWindow(handle_, SW_SHOW);
        app.RunModal(*this, ended_);
    }
    ShowWindow(handle_, SW_HIDE);
    SetWindowLongPtrW(handle_, DWLP_USER, 0);
    DestroyWindow(handle_);
    handle_ = nullptr;
    return result_;
}

void TDialogForm::EndModal(int result) {
    result_ = result;
    ended_ = true;
}

void TDialogForm::Command(int id, int, HWND) {
    if (id == IDOK || id == IDCANCEL) {
        EndModal(id);
    }
}

bool TDialogForm::Message(UINT, WPARAM, LPARAM, INT_PTR&) {
    return false;
}

void TDialogForm::CentreOnMainWindow() {
    HWND main = TApplication::Instance().MainWindow();
    RECT outer{}, own{};
    if (!main || !GetWindowRect(main, &outer) || !GetWindowRect(handle_, &own)) {
        return;
    }
    const int width = own.right - own.left, height = own.bottom - own.top;
    int left = outer.left + (outer.right - outer.left - width) / 2;
    int top = outer.top + (outer.bottom - outer.top - height) / 2;
    // Kept on the main window's monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // The far edge is applied first and the near one last: on a work area from 0 to 1920, a
        // 400 wide dialog at 1700 moves to 1520, while one wider than the area starts at its left
        // edge.
        left = std::max<int>(work.left, std::min<int>(left, work.right - width));
        top = std::max<int>(work.top, std::min<int>(top, work.bottom - height));
    }
    SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK TDialogForm::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TDialogForm*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<TDialogForm*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        // Needed already here, as InitDialog uses the handle before CreateDialogParamW has
        // returned it.
        self->handle_ = window;
        Guarded([self]() -> LRESULT {
            self->CentreOnMainWindow();
            self->InitDialog();
            return 0;
        });
        return TRUE; // the focus to the first control of the tab order
    }
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object yet.
    if (!self) {
        return FALSE;
    }
    switch (message) {
    case WM_COMMAND:
        Guarded([&]() -> LRESULT {
            self->Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        });
        return TRUE;
    case WM_ACTIVATE:
        TApplication::Instance().WindowActivated(LOWORD(wParam) != WA_INACTIVE);
        return FALSE;
    case WM_ENTERIDLE:
        // A message box over this dialog has an empty queue.
        TApplication::Instance().Idle();
        return FALSE;
    default:
        break;
    }
    INT_PTR result = FALSE;
    const bool handled = Guarded(
        [&]() -> LRESULT { return self->Message(message, wParam, lParam, result) ? 1 : 0; });
    if (handled) {
        // As a rule a dialog procedure returns only whether it handled the message; the sender
        // gets the result from this slot.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, LONG_PTR(result));
        return TRUE;
    }
    return FALSE;
}
