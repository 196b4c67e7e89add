#include "BrixelFormUnit.h"

#include "AboutFormUnit.h"
#include "Application.h"
#include "DialogForm.h"
#include "Exceptions.h"
#include "HTMLUnit.h"
#include "OptionsFormUnit.h"
#include "Win32Platform.h"

#include <algorithm>

namespace {

constexpr wchar_t kClassName[] = L"TBrixelForm";
// Single border, system menu and minimise box: no maximise box, no sizing.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;

constexpr UINT_PTR kFocusCheckTimer = 1;

// The menu's items carry their command in their identifier, above the
// system's own and the dialogs' buttons (IDOK...).
constexpr UINT kMenuIdBase = 100;

UINT MenuId(BrixelCommand command) {
    return kMenuIdBase + command;
}

// The menu bar built from the core's description of it.
HMENU CreateMainMenu() {
    HMENU bar = CreateMenu();
    for (const BrixelMenu& menu : MainMenu()) {
        HMENU popup = CreatePopupMenu();
        for (const BrixelMenuItem& item : menu.Items) {
            if (item.Command == cmNone) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenuW(popup, MF_STRING, MenuId(item.Command), Widen(item.Caption).c_str());
            }
        }
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Widen(menu.Caption).c_str());
    }
    return bar;
}

BOOL AdjustForDpi(RECT& rect, UINT dpi) {
    using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = reinterpret_cast<AdjustFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    return adjust ? adjust(&rect, kStyle, TRUE, kExStyle, dpi)
                  : AdjustWindowRectEx(&rect, kStyle, TRUE, kExStyle);
}

bool ForegroundIsOurs() {
    HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    return foreground && GetWindowThreadProcessId(foreground, &process) &&
           process == GetCurrentProcessId();
}

void RegisterFormClass(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // A DC of its own: every fall step copies to the window outside WM_PAINT,
    // and fetching a DC from the system's cache for each copy is work on the
    // window's thread while the worker waits for its tick. Under Wine, where
    // each fetch and release asks its server, this halved the tick's time.
    // Nothing selects anything into this DC, so no state carries over.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    // No icon of its own: the application's.
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

} // namespace

std::wstring HelpFilePath() {
    const std::wstring page = Widen(BrixelText::HelpPage);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            return page;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash);
    return path + L"\\" + page;
}

TBrixelForm::TBrixelForm(TSettingsStore& settings) : settings_(settings) {
    TApplication& app = TApplication::Instance();
    RegisterFormClass(app.Handle(), WindowProc);
    menu_ = CreateMainMenu();
    std::fill(std::begin(itemEnabled_), std::end(itemEnabled_), true);
    handle_ = CreateWindowExW(kExStyle, kClassName, Widen(BrixelText::MainCaption).c_str(), kStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                              menu_, app.Handle(), this);
    if (!handle_) {
        DestroyMenu(menu_);
        throw Exception("The main window cannot be created");
    }
    canvas_.Attach(handle_);
    // At the scale of the monitor the window opens on, before the game makes
    // its frame at the same scale.
    dpi_ = DpiOfWindow(handle_);
    canvas_.SetQuarters(QuartersFor(dpi_ / 96.0));
    CheckStyle(stEmpty);
    // Makes the game, which sizes this window, and starts the worker.
    control_ = std::make_unique<BrixelControl>(static_cast<BrixelFrontEnd&>(*this));
    worker_ = std::make_unique<BrixelWorker>(*control_);
    app.SetMainForm(handle_, control_.get());
    control_->ApplicationStateChanged(ForegroundIsOurs());
    CentreOnScreen();
}

TBrixelForm::~TBrixelForm() {
    TApplication::Instance().SetMainForm(nullptr, nullptr);
    // The worker is stopped and seen to end before the game goes.
    worker_.reset();
    control_.reset();
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void TBrixelForm::Show(int showCommand) {
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
}

void TBrixelForm::SetClientWidth(int width) {
    clientWidth_ = width;
    canvas_.SetSize(clientWidth_, clientHeight_);
    FitToClient();
}

void TBrixelForm::SetClientHeight(int height) {
    clientHeight_ = height;
    canvas_.SetSize(clientWidth_, clientHeight_);
    FitToClient();
}

void TBrixelForm::FitToClient() {
    const int quarters = canvas_.Quarters();
    const int width = int(DeviceSize(clientWidth_, quarters));
    const int height = int(DeviceSize(clientHeight_, quarters));
    RECT outer{0, 0, width, height};
    AdjustForDpi(outer, dpi_);
    SetWindowPos(handle_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The menu bar's height is the system's to say (it wraps when narrow):
    // what the client came out as is measured and the rest made up.
    RECT client{};
    GetClientRect(handle_, &client);
    const int moreWidth = width - (client.right - client.left);
    const int moreHeight = height - (client.bottom - client.top);
    if (moreWidth != 0 || moreHeight != 0) {
        SetWindowPos(handle_, nullptr, 0, 0, outer.right - outer.left + moreWidth,
                     outer.bottom - outer.top + moreHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TBrixelForm::CentreOnScreen() {
    RECT window{};
    GetWindowRect(handle_, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return;
    }
    const RECT& work = monitor.rcWork;
    const int width = window.right - window.left, height = window.bottom - window.top;
    SetWindowPos(handle_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK TBrixelForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Known from the first message on, before CreateWindowExW returns.
        static_cast<TBrixelForm*>(create->lpCreateParams)->handle_ = window;
    }
    auto* self = reinterpret_cast<TBrixelForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_NCDESTROY) {
        self->canvas_.Attach(nullptr);
        self->handle_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self = nullptr;
    }
    if (!self || !self->control_) {
        if (message == WM_PAINT) {
            ValidateRect(window, nullptr);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return Guarded([&] { return self->Message(message, wParam, lParam); });
}

LRESULT TBrixelForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the canvas covers the whole client area
    case WM_KEYDOWN:
        control_->FormKeyDown(int(wParam));
        return 0;
    case WM_SYSKEYDOWN:
        // A key with Alt held (Alt alone never gets here): the key map does
        // not look at Alt, and Windows still gets it for Alt+F4, F10 and the
        // system menu.
        control_->FormKeyDown(int(wParam));
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0 && LOWORD(wParam) > kMenuIdBase &&
            LOWORD(wParam) <= MenuId(cmAboutBrixel)) {
            control_->MenuClick(static_cast<BrixelCommand>(LOWORD(wParam) - kMenuIdBase));
            return 0;
        }
        break;
    case WM_ACTIVATEAPP:
        control_->ApplicationStateChanged(wParam != FALSE);
        return 0;
    case WM_ACTIVATE:
        TApplication::Instance().WindowActivated(LOWORD(wParam) != WA_INACTIVE);
        break;
    case WM_TIMER:
        if (wParam == kFocusCheckTimer) {
            KillTimer(handle_, kFocusCheckTimer);
            control_->FocusChecked(ForegroundIsOurs());
            return 0;
        }
        break;
    case WM_ENTERIDLE:
        // An open menu or a message box has an empty queue.
        TApplication::Instance().Idle();
        return 0;
    case WM_DPICHANGED:
        DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        FormClose();
        return 0;
    case WM_ENDSESSION:
        // The session ends and the system ends the program once this returns,
        // a dialog open or not: the worker is stopped as on a close, and
        // nothing is stored that OK did not store.
        if (wParam) {
            control_->FormClose();
        }
        return 0;
    case WM_DESTROY:
        KillTimer(handle_, kFocusCheckTimer);
        PostQuitMessage(0);
        return 0;
    case TApplication::kShowExceptionMessage:
        TApplication::Instance().ShowPendingExceptions();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

void TBrixelForm::Paint() {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(handle_, &paint);
    struct EndPainting {
        HWND window;
        PAINTSTRUCT& paint;
        TWindowCanvas& canvas;
        ~EndPainting() {
            canvas.SetPainting(false);
            EndPaint(window, &paint);
        }
    } end{handle_, paint, canvas_};
    // The whole frame into the canvas, and only the part the system asks for
    // onto the window, once.
    canvas_.SetPainting(true);
    control_->FormPaint();
    canvas_.Paint(target, paint.rcPaint);
}

void TBrixelForm::Close() {
    // As the close box does.
    PostMessageW(handle_, WM_CLOSE, 0, 0);
}

void TBrixelForm::FormClose() {
    // Asks the worker to stop and ends the dialogs that are open, as Cancel.
    control_->FormClose();
    if (modalDepth_ > 0) {
        // The dialogs' loops return first; the window goes once they have.
        closePending_ = true;
        return;
    }
    DestroyWindow(handle_);
}

void TBrixelForm::ShowModalPaused(const std::function<void()>& showModal) {
    struct Depth {
        TBrixelForm* form;
        explicit Depth(TBrixelForm* f) : form(f) { ++form->modalDepth_; }
        ~Depth() {
            if (--form->modalDepth_ == 0 && form->closePending_) {
                form->closePending_ = false;
                PostMessageW(form->handle_, WM_CLOSE, 0, 0);
            }
        }
    } depth(this);
    control_->ShowModalPaused(showModal);
}

void TBrixelForm::MoreClick() {
    ShowModalPaused([this] {
        TOptionsForm options(settings_);
        options.ShowModal(handle_);
    });
}

void TBrixelForm::HelpClick() {
    ShowModalPaused([this] {
        THTMLForm help(handle_);
        // Navigation starts before the window shows, so the page loads
        // meanwhile.
        help.OpenPage(HelpFilePath());
        help.SetCaption(Widen(BrixelText::HelpCaption));
        help.ShowModal();
    });
}

void TBrixelForm::AboutBrixelClick() {
    ShowModalPaused([this] {
        TAboutForm about;
        about.ShowModal(handle_);
    });
}

TFontEngine& TBrixelForm::Text() {
    return GdiFontEngine();
}

void TBrixelForm::EnableItem(BrixelCommand item, bool enabled) {
    if (enabled == itemEnabled_[item]) {
        return;
    }
    itemEnabled_[item] = enabled;
    EnableMenuItem(menu_, MenuId(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void TBrixelForm::CheckStyle(BrixelPoolStyle style) {
    // The looks' items follow each other, as their commands do.
    CheckMenuRadioItem(menu_, MenuId(cmEmpty), MenuId(cmPool), MenuId(LookCommand(style)),
                       MF_BYCOMMAND);
}

void TBrixelForm::FocusMainWindow() {
    if (IsWindowVisible(handle_)) {
        SetForegroundWindow(handle_);
        SetFocus(handle_);
    }
}

void TBrixelForm::StartFocusCheck() {
    // A timer of the same number replaces one still pending.
    SetTimer(handle_, kFocusCheckTimer, UINT(kFocusCheckDelay), nullptr);
}

void TBrixelForm::EndModalDialogs() {
    TApplication::Instance().EndModalWindows();
}

void TBrixelForm::DpiChanged(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    const int quarters = QuartersFor(dpi / 96.0);
    // Placed where the system suggests, sized for the client at the new
    // scale.
    SetWindowPos(handle_, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (quarters != canvas_.Quarters()) {
        // The old picture is of no use at the new scale: the game paints it
        // anew from its state.
        canvas_.SetQuarters(quarters);
        FitToClient();
        control_->Game().Rescale(quarters);
    } else {
        FitToClient();
    }
}
