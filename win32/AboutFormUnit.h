#pragma once

#include "DialogForm.h"

#include <string>

// The About box: the game's name and version, a credit line and the project's
// web address, which opens in the default web browser when clicked while the
// box stays open. Created anew for each showing.
class TAboutForm final : public TDialogForm {
public:
    TAboutForm();
    ~TAboutForm() override;

    // Opens "http://" followed by the label's text through the shell. Whether
    // that works is not looked at.
    void WebLabelClick(HWND label);
    // The hand cursor and an underline say that the address can be clicked.
    void WebLabelMouseEnter(HWND label);
    void WebLabelMouseLeave(HWND label);

protected:
    void InitDialog() override;
    void Command(int id, int notification, HWND control) override;

private:
    static LRESULT CALLBACK WebLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);

    HFONT titleFont_ = nullptr;
    HFONT underlined_ = nullptr;
    bool hover_ = false;
};
