#pragma once

#include "Application.h"

#include <string>

struct IWebBrowser2;

// The Help viewer: a sizeable window that shows the help page in the
// system's browser control (Shell.Explorer, hosted by ATL's AtlAxWin from
// atl.dll, loaded at run time). Where the control cannot show the page
// within about two seconds, or shows an error page of its own, the viewer
// shows the page's text itself and offers to open the file in the default
// browser: help is never a blank window. A page that cannot be read shows an
// error in the window. Created anew for each showing.
class THTMLForm final : public TModalWindow {
public:
    explicit THTMLForm(HWND owner);
    ~THTMLForm() override;
    THTMLForm(const THTMLForm&) = delete;
    THTMLForm& operator=(const THTMLForm&) = delete;

    // Navigates to a plain file path. Loading starts at once, before the
    // window is shown.
    void OpenPage(const std::wstring& path);
    void SetCaption(const std::wstring& caption);
    void ShowModal();

    HWND ModalHandle() const override { return handle_; }
    void EndModal(int) override { ended_ = true; }
    bool PreTranslate(MSG& msg) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    bool StartBrowser();
    void CheckBrowser();
    void CloseBrowser();
    // The page as text, with a notice above it; `offerBrowser` adds the
    // button that opens the file in the default browser.
    void ShowText(const std::wstring& notice, const std::wstring& text, bool offerBrowser);
    void Layout();

    HWND owner_;
    HWND handle_ = nullptr;
    HWND browserHost_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    HWND notice_ = nullptr;
    HWND text_ = nullptr;
    HWND openButton_ = nullptr;
    HFONT font_ = nullptr;
    std::wstring path_;
    std::string page_; // the file's bytes
    int checks_ = 0;
    bool ended_ = false;
};
