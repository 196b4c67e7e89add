/*
 * Fills a dialog with the texts of BrixelText and makes its web address label behave like a link.
 * InitDialog sets the texts, creates two fonts that the form owns until its destructor, and
 * subclasses the label with the form's own pointer as data. From then on the label's mouse
 * messages pass WebLabelProc, which changes font and cursor and keeps hover_, while a click
 * arrives as a command and opens the address through the shell.
 */
#include "AboutFormUnit.h"

#include "BrixelTexts.h"
#include "ResourceIds.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

// The title's face, or where it is missing (a free system) its look-alike.
std::wstring TitleFace(HWND window) {
    HDC dc = GetDC(window);
    bool found = false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcscpy(wanted.lfFaceName, L"Comic Sans MS");
    // The callback runs only for a font that matches the wanted face, and its 0 ends the
    // enumeration at the first one; with no match, found stays false.
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(window, dc);
    return found ? L"Comic Sans MS" : L"Comic Neue";
}

} // namespace

TAboutForm::TAboutForm() : TDialogForm(IDD_ABOUT) {}

TAboutForm::~TAboutForm() {
    if (Handle()) {
        // The subclass carries a pointer to this form, so it comes off first: a later message to
        // the label would reach a form that is gone.
        RemoveWindowSubclass(Item(IDC_WEBLABEL), WebLabelProc, 0);
    }
    if (titleFont_) {
        DeleteObject(titleFont_);
    }
    if (underlined_) {
        DeleteObject(underlined_);
    }
}

void TAboutForm::InitDialog() {
    SetWindowTextW(Handle(), Widen(BrixelText::AboutCaption).c_str());
    SetDlgItemTextW(Handle(), IDC_ABOUTLABEL, Widen(BrixelText::AboutTitle).c_str());
    SetDlgItemTextW(Handle(), IDC_AUTHORLABEL, Widen(BrixelText::Author).c_str());
    SetDlgItemTextW(Handle(), IDC_WEBLABEL, Widen(BrixelText::WebAddress).c_str());
    SetDlgItemTextW(Handle(), IDOK, Widen(BrixelText::OK).c_str());
    // Its own font, 19 pixels high at 96 dpi, in the ANSI character set.
    LOGFONTW title{};
    // Negative asks for the height of the characters rather than of the cell. At 120 dpi MulDiv
    // gives 24, so lfHeight is -24.
    title.lfHeight = -MulDiv(19, int(Dpi()), 96);
    title.lfWeight = FW_NORMAL;
    title.lfCharSet = ANSI_CHARSET;
    title.lfQuality = CLEARTYPE_QUALITY;
    wcscpy(title.lfFaceName, TitleFace(Handle()).c_str());
    titleFont_ = CreateFontIndirectW(&title);
    SendDlgItemMessageW(Handle(), IDC_ABOUTLABEL, WM_SETFONT, WPARAM(titleFont_), FALSE);

    HWND web = Item(IDC_WEBLABEL);
    LOGFONTW plain{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(web, WM_GETFONT, 0, 0)), sizeof plain, &plain);
    plain.lfUnderline = TRUE;
    underlined_ = CreateFontIndirectW(&plain);
    SetWindowSubclass(web, WebLabelProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void TAboutForm::Command(int id, int notification, HWND control) {
    // A static control sends STN_CLICKED only with the SS_NOTIFY style, which the label needs in
    // the dialog resource.
    if (id == IDC_WEBLABEL && notification == STN_CLICKED) {
        WebLabelClick(control);
        return;
    }
    TDialogForm::Command(id, notification, control);
}

void TAboutForm::WebLabelClick(HWND) {
    // The address the label shows, and not read back from the label: any
    // program on the desktop may set a window's text.
    ShellExecuteA(Handle(), "open", BrixelText::WebLink, "", "", SW_SHOW);
}

void TAboutForm::WebLabelMouseEnter(HWND label) {
    hover_ = true;
    SendMessageW(label, WM_SETFONT, WPARAM(underlined_), TRUE);
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

void TAboutForm::WebLabelMouseLeave(HWND label) {
    hover_ = false;
    SendMessageW(label, WM_SETFONT, SendMessageW(Handle(), WM_GETFONT, 0, 0), TRUE);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

LRESULT CALLBACK TAboutForm::WebLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TAboutForm*>(data);
    switch (message) {
    case WM_MOUSEMOVE:
        // A TME_LEAVE request is used up by one WM_MOUSELEAVE, so each entry asks again; hover_
        // keeps the moves in between from repeating it.
        if (!self->hover_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, label, 0};
            TrackMouseEvent(&track);
            self->WebLabelMouseEnter(label);
        }
        break;
    case WM_MOUSELEAVE:
        self->WebLabelMouseLeave(label);
        break;
    case WM_SETCURSOR:
        if (self->hover_) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            // TRUE ends the handling here; passed on, the message would let the default cursor
            // replace the hand.
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefSubclassProc(label, message, wParam, lParam);
}
