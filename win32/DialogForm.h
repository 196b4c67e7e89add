#pragma once

#include "Application.h"

// A dialog from a DIALOGEX template, shown modally by our own loop: the
// owner is disabled while it shows, keys pass the application-wide hook
// before IsDialogMessage, hand-overs and idle go on. Enter is OK, Esc and
// the close box are Cancel. Created anew for each showing; centred on the
// main window.
class TDialogForm : public TModalWindow {
public:
    explicit TDialogForm(int templateId) : templateId_(templateId) {}
    ~TDialogForm() override;
    TDialogForm(const TDialogForm&) = delete;
    TDialogForm& operator=(const TDialogForm&) = delete;

    // Shows the dialog until it ends; its result (IDOK, IDCANCEL).
    int ShowModal(HWND owner);
    HWND Handle() const { return handle_; }

    HWND ModalHandle() const override { return handle_; }
    void EndModal(int result) override;

protected:
    // WM_INITDIALOG, the controls made.
    virtual void InitDialog() {}
    // A button or control notification; by default OK and Cancel end the
    // dialog with their result.
    virtual void Command(int id, int notification, HWND control);
    // Any other message; true when handled, with the dialog procedure's
    // result in `result`.
    virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    HWND Item(int id) const { return GetDlgItem(handle_, id); }
    UINT Dpi() const;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CentreOnMainWindow();

    const int templateId_;
    HWND handle_ = nullptr;
    bool ended_ = false;
    int result_ = IDCANCEL;
};

// The window's DPI: its monitor's where the system has per-monitor DPI,
// else the system's.
UINT DpiOfWindow(HWND window);
