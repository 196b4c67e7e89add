/*
 * Shows a local HTML page in a modal window, in the system's browser control where that works and
 * as plain text where it does not. OpenPage reads the file and starts the browser; a timer then
 * has CheckBrowser look whether the page appeared, and if not, the browser is closed and ShowText
 * fills an edit control from the bytes kept in page_. Those bytes must therefore stay until the
 * checks are over. OpenPage belongs before ShowModal, which gives the focus to whichever child
 * window exists by then. Layout places the children after each change of size or content.
 */
#include "HTMLUnit.h"

#include "BrixelTexts.h"
#include "DialogForm.h"
#include "Exceptions.h"
#include "HtmlText.h"

#include <ole2.h>
// After ole2.h, which they need.
#include <exdisp.h>
#include <shellapi.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr wchar_t kClassName[] = L"THTMLForm";
constexpr UINT_PTR kBrowserCheckTimer = 1;
// The control has about two seconds to show a document: eight looks.
constexpr UINT kBrowserCheckInterval = 250;
constexpr int kBrowserChecks = 8;
constexpr int kOpenButton = 101;
// 8 MiB, or 8,388,608 bytes. The limit also keeps the size within the DWORD and int that the calls
// below take.
constexpr DWORD kMaxPageBytes = 8 << 20;

// The file's bytes; an empty text and the system's message when it cannot
// be read.
bool ReadPage(const std::wstring& path, std::string& bytes, std::wstring& error) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Stays 0 as long as nothing has failed; the end of the function tells success from failure by
    // it alone.
    DWORD code = 0;
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        if (GetFileSizeEx(file, &size) && size.QuadPart <= kMaxPageBytes) {
            bytes.resize(std::size_t(size.QuadPart));
            DWORD read = 0;
            // An empty file counts as read: ReadFile is skipped and the text stays empty.
            if (bytes.empty() ||
                ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr)) {
                // Cut to what really arrived, in case the file became shorter after its size was
                // taken.
                bytes.resize(read);
            } else {
                code = GetLastError();
            }
        } else {
            code = size.QuadPart > kMaxPageBytes ? ERROR_FILE_TOO_LARGE : GetLastError();
        }
        CloseHandle(file);
    } else {
        code = GetLastError();
    }
    if (code == 0) {
        return true;
    }
    // The system allocates this buffer, so it is released with LocalFree once copied. Inserts are
    // ignored because some messages hold placeholders for which there are no arguments here.
    // Without a message for code 5 the text would be "Error 5".
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    error = text ? text : L"Error " + std::to_wstring(code);
    if (text) {
        LocalFree(text);
    }
    bytes.clear();
    return false;
}

// UTF-8 as it is; anything else read as the Western code page the page's
// era used.
std::string AsUtf8(const std::string& bytes) {
    // With no output buffer the call only counts, and the flag makes it return 0 on the first
    // malformed sequence. A lone byte E9 followed by a space is such a case and is then read as é
    // below. Empty input is tested first, since the call also returns 0 for a length of 0.
    if (bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                             int(bytes.size()), nullptr, 0) > 0) {
        return bytes;
    }
    const int length = MultiByteToWideChar(1252, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring wide(std::size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(1252, 0, bytes.data(), int(bytes.size()), wide.data(), length);
    return Narrow(wide);
}

// Line ends as the edit control wants them.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    // Room for one added character in every sixteen, so that ordinary text does not make the
    // string grow again: 1600 characters reserve 1700.
    out.reserve(text.size() + text.size() / 16);
    for (wchar_t c : text) {
        // Expects bare \n line ends; a \r already standing before one is not looked for.
        if (c == L'\n') {
            out += L'\r';
        }
        out += c;
    }
    return out;
}

} // namespace

THTMLForm::THTMLForm(HWND owner) : owner_(owner) {
    TApplication& app = TApplication::Instance();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = app.Handle();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour plus one is accepted in place of a brush, so there is none to release.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    // For a second window the class exists already and this call changes nothing. If the class
    // were really missing, CreateWindowExW below would fail and throw.
    RegisterClassExW(&windowClass);

    // Its size with its frame, centred on the screen.
    const UINT dpi = DpiOfWindow(owner);
    // The sizes are meant for 96 DPI: at 144 DPI, 100 pixels become 150.
    const int width = MulDiv(BrixelText::HelpWidth, int(dpi), 96);
    const int height = MulDiv(BrixelText::HelpHeight, int(dpi), 96);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    handle_ = CreateWindowExW(0, kClassName, L"HTMLForm", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              work.left + (work.right - work.left - width) / 2,
                              work.top + (work.bottom - work.top - height) / 2, width, height,
                              owner, nullptr, app.Handle(), this);
    if (!handle_) {
        throw Exception("The Help window cannot be created");
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    }
}

THTMLForm::~THTMLForm() {
    // The order matters: the browser goes while its parent window still exists, and the font only
    // after the controls that use it. Clearing the pointer sends the messages of the destruction
    // to DefWindowProcW and not to this object. If Windows has destroyed the window already,
    // WM_NCDESTROY has set handle_ to null and nothing is destroyed twice.
    CloseBrowser();
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
    if (font_) {
        DeleteObject(font_);
    }
}

void THTMLForm::SetCaption(const std::wstring& caption) {
    SetWindowTextW(handle_, caption.c_str());
}

void THTMLForm::OpenPage(const std::wstring& path) {
    path_ = path;
    std::wstring error;
    // Read even though the browser loads the file itself: the fallback text is made from page_. A
    // file that cannot be read is not offered to the web browser either.
    if (!ReadPage(path, page_, error)) {
        ShowText(Widen(BrixelText::HelpFailure), path + L"\r\n\r\n" + error, false);
        return;
    }
    // Success means only that loading has begun; CheckBrowser may still switch to the text later.
    if (!StartBrowser()) {
        ShowText(L"This system cannot show the help page here; its text follows.",
                 WithCrLf(Widen(HtmlToText(AsUtf8(page_)))), true);
    }
}

bool THTMLForm::StartBrowser() {
    // ATL's host window, from the system's atl.dll: only its two functions
    // are needed, so no ATL headers or libraries.
    using AtlAxWinInitFn = BOOL(WINAPI*)();
    using AtlAxGetControlFn = HRESULT(WINAPI*)(HWND, IUnknown**);
    // From the system's folder alone: atl.dll is not one the system always
    // takes from there, so a file of that name beside the program (an
    // unpacked zip among the downloads) would be loaded instead.
    static const HMODULE atl = LoadLibraryExW(L"atl.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Loaded once and kept, since the window class registered below has its code in this library.
    // Every failure in this method returns false, on which OpenPage shows the text.
    if (!atl || !handle_) {
        return false;
    }
    const auto init = reinterpret_cast<AtlAxWinInitFn>(
        reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
    const auto getControl = reinterpret_cast<AtlAxGetControlFn>(
        reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl")));
    // AtlAxWinInit registers the AtlAxWin window class, so it has to run before the host window is
    // created.
    if (!init || !getControl || !init()) {
        return false;
    }
    RECT client{};
    GetClientRect(handle_, &client);
    // The host window takes its title as the name of the control to create, here the system's web
    // browser.
    browserHost_ = CreateWindowExW(0, L"AtlAxWin", L"Shell.Explorer", WS_CHILD | WS_VISIBLE, 0, 0,
                                   client.right, client.bottom, handle_, nullptr,
                                   TApplication::Instance().Handle(), nullptr);
    IUnknown* control = nullptr;
    if (!browserHost_ || FAILED(getControl(browserHost_, &control)) || !control) {
        CloseBrowser();
        return false;
    }
    const HRESULT found =
        control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
    // QueryInterface gave browser_ a reference of its own, so the one from getControl is returned
    // here whether or not the query succeeded.
    control->Release();
    if (FAILED(found) || !browser_) {
        browser_ = nullptr;
        CloseBrowser();
        return false;
    }
    // The four optional arguments left out, as the control wants them.
    VARIANT omitted;
    VariantInit(&omitted);
    omitted.vt = VT_ERROR;
    omitted.scode = DISP_E_PARAMNOTFOUND;
    // Navigate takes a BSTR, which SysAllocString allocates and the caller still owns after the
    // call.
    BSTR address = SysAllocString(path_.c_str());
    const HRESULT navigated = browser_->Navigate(address, &omitted, &omitted, &omitted, &omitted);
    SysFreeString(address);
    if (FAILED(navigated)) {
        CloseBrowser();
        return false;
    }
    checks_ = 0;
    SetTimer(handle_, kBrowserCheckTimer, kBrowserCheckInterval, nullptr);
    return true;
}

// Runs on each tick of the timer, with three outcomes: the page is there and the timer stops, an
// error page ends the attempt at once, or neither is known yet and the next tick looks again.
void THTMLForm::CheckBrowser() {
    if (!browser_) {
        KillTimer(handle_, kBrowserCheckTimer);
        return;
    }
    // The results of the three getters are not tested: a getter that fails leaves its preset
    // value, which counts as not shown.
    READYSTATE state = READYSTATE_UNINITIALIZED;
    IDispatch* document = nullptr;
    BSTR location = nullptr;
    browser_->get_ReadyState(&state);
    browser_->get_Document(&document);
    browser_->get_LocationURL(&location);
    // The control's own error pages come from its resources (res://) or
    // are about: pages; about:blank is only where it starts, not a failure.
    const std::wstring_view at = location ? std::wstring_view(location) : std::wstring_view();
    const bool aboutPage = at.starts_with(L"about:") && at != L"about:blank";
    const bool errorPage = at.starts_with(L"res:") || aboutPage;
    const bool shown = state == READYSTATE_COMPLETE && document && !errorPage;
    if (document) {
        // Only the document's existence matters, but get_Document hands out a reference that must
        // be returned.
        document->Release();
    }
    // The view `at` points into this string, so both tests on it have to come before this line.
    SysFreeString(location);
    if (shown) {
        KillTimer(handle_, kBrowserCheckTimer);
        return;
    }
    // Starting from 0, the first seven looks return here and the eighth goes on to the text.
    if (++checks_ < kBrowserChecks && !errorPage) {
        return;
    }
    KillTimer(handle_, kBrowserCheckTimer);
    // Closed before the text is shown, because the host window covers the whole client area where
    // Layout puts the text.
    CloseBrowser();
    ShowText(L"This system cannot show the help page here; its text follows.",
             WithCrLf(Widen(HtmlToText(AsUtf8(page_)))), true);
    // The keys went to the control just closed: the text takes them, so
    // that the page scrolls with them at once.
    if (GetActiveWindow() == handle_) {
        SetFocus(text_);
    }
}

// Copes with a half-finished start and with repeated calls, as each pointer is tested and then
// cleared. The interface is released before its host window is destroyed, which takes the control
// down with it.
void THTMLForm::CloseBrowser() {
    if (browser_) {
        browser_->Stop();
        browser_->Release();
        browser_ = nullptr;
    }
    if (browserHost_) {
        DestroyWindow(browserHost_);
        browserHost_ = nullptr;
    }
}

void THTMLForm::ShowText(const std::wstring& notice, const std::wstring& text, bool offerBrowser) {
    if (!handle_) {
        return;
    }
    const HINSTANCE instance = TApplication::Instance().Handle();
    // The controls are made on the first call, without a size, and used again by later ones;
    // Layout gives them their places. notice_ and text_ are made together, so testing one stands
    // for both.
    if (!notice_) {
        notice_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0,
                                  0, 0, 0, handle_, nullptr, instance, nullptr);
        text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                    ES_READONLY | ES_AUTOVSCROLL,
                                0, 0, 0, 0, handle_, nullptr, instance, nullptr);
        for (HWND child : {notice_, text_}) {
            SendMessageW(child, WM_SETFONT, WPARAM(font_), FALSE);
        }
    }
    if (offerBrowser && !openButton_) {
        // For a child window the menu argument carries its id, by which Message recognises the
        // click.
        openButton_ =
            CreateWindowExW(0, L"BUTTON", L"Open in web browser",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, handle_,
                            reinterpret_cast<HMENU>(kOpenButton), instance, nullptr);
        SendMessageW(openButton_, WM_SETFONT, WPARAM(font_), FALSE);
    }
    SetWindowTextW(notice_, notice.c_str());
    // Zero stands for the largest limit the control allows, not for no text at all.
    SendMessageW(text_, EM_LIMITTEXT, 0, 0);
    SetWindowTextW(text_, text.c_str());
    Layout();
}

void THTMLForm::Layout() {
    RECT client{};
    GetClientRect(handle_, &client);
    if (browserHost_) {
        MoveWindow(browserHost_, 0, 0, client.right, client.bottom, TRUE);
    }
    // WM_SIZE can come before there is any text to place, and the browser needs no more than the
    // lines above.
    if (!notice_) {
        return;
    }
    // At 96 DPI, with a client area of 600 by 400 and the button present, the button starts at 600
    // - 8 - 140 = 452. The notice is 600 - 24 - 140 = 436 wide and ends at 444, one margin before
    // it. The text starts at 2 * 8 + 26 = 42 and is 400 - 42 - 8 = 350 high. In a very small
    // window these sizes would turn negative and are held at 0.
    const UINT dpi = DpiOfWindow(handle_);
    const int margin = MulDiv(8, int(dpi), 96);
    const int bar = MulDiv(26, int(dpi), 96);
    const int buttonWidth = openButton_ ? MulDiv(140, int(dpi), 96) : 0;
    MoveWindow(notice_, margin, margin + MulDiv(5, int(dpi), 96),
               std::max(0, int(client.right) - 3 * margin - buttonWidth), bar, TRUE);
    if (openButton_) {
        MoveWindow(openButton_, client.right - margin - buttonWidth, margin, buttonWidth, bar,
                   TRUE);
    }
    const int top = 2 * margin + bar;
    MoveWindow(text_, margin, top, std::max(0, int(client.right) - 2 * margin),
               std::max(0, int(client.bottom) - top - margin), TRUE);
}

void THTMLForm::ShowModal() {
    TApplication& app = TApplication::Instance();
    if (!handle_) {
        return;
    }
    ended_ = false;
    {
        // Ends with the block, before the window is hidden, so that the owner can be activated
        // when this window goes. The window is only hidden and lives until the destructor, so it
        // can be shown again.
        TOwnerDisabled disabled(owner_);
        ShowWindow(handle_, SW_SHOW);
        // The keys to what shows the page.
        SetFocus(text_ ? text_ : browserHost_ ? browserHost_ : handle_);
        app.RunModal(*this, ended_);
    }
    ShowWindow(handle_, SW_HIDE);
}

bool THTMLForm::PreTranslate(MSG& msg) {
    // Without a browser, keys take the usual way to the focused control.
    if (!browser_ || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) {
        return false;
    }
    // The browser's own keys (scrolling, Tab between links).
    IOleInPlaceActiveObject* active = nullptr;
    if (FAILED(browser_->QueryInterface(IID_IOleInPlaceActiveObject,
                                        reinterpret_cast<void**>(&active))) ||
        !active) {
        return false;
    }
    // S_FALSE, the answer for a key the browser does not use, is a success code too, so only S_OK
    // may count as taken.
    const bool taken = active->TranslateAccelerator(&msg) == S_OK;
    active->Release();
    return taken;
}

LRESULT CALLBACK THTMLForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Known from the first message on, before CreateWindowExW returns.
        static_cast<THTMLForm*>(create->lpCreateParams)->handle_ = window;
    }
    auto* self = reinterpret_cast<THTMLForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, arrive while no object is
    // attached.
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The last message a window gets, also when Windows destroys it along with its owner. With
    // handle_ cleared, the methods that test it do nothing and the destructor leaves the window
    // alone.
    if (message == WM_NCDESTROY) {
        self->handle_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return Guarded([&] { return self->Message(message, wParam, lParam); });
}

LRESULT THTMLForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_TIMER:
        if (wParam == kBrowserCheckTimer) {
            CheckBrowser();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == kOpenButton) {
            // The file itself, to the program that opens web pages.
            ShellExecuteW(handle_, L"open", path_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Not passed on, because DefWindowProcW would destroy the window while ShowModal is still
        // using it.
        EndModal(IDCANCEL);
        return 0;
    case WM_ACTIVATE:
        TApplication::Instance().WindowActivated(LOWORD(wParam) != WA_INACTIVE);
        break;
    case WM_ENTERIDLE:
        // Sent by a message box or menu that runs its own loop over this window and has an empty
        // queue; the application's idle work goes on from here meanwhile.
        TApplication::Instance().Idle();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}
