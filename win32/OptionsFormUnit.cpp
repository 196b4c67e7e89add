#include "OptionsFormUnit.h"

#include "BrixelTexts.h"
#include "ResourceIds.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

namespace {

struct Spinner {
    int upDown;
    int buddy;
    BrixelOptions::Range range;
};
constexpr Spinner kBeginLevel{IDC_BEGINLEVELUPDOWN, IDC_BEGINLEVELSTATICTEXT,
                              BrixelOptions::kBeginLevel};
constexpr Spinner kLines{IDC_LINESUPDOWN, IDC_LENESSTATICTEXT, BrixelOptions::kLinesPerLevel};

} // namespace

TOptionsForm::TOptionsForm(TSettingsStore& settings) : TDialogForm(IDD_OPTIONS), model_(settings) {}

void TOptionsForm::InitDialog() {
    SetWindowTextW(Handle(), Widen(BrixelText::OptionsCaption).c_str());
    SetDlgItemTextW(Handle(), IDC_BEGINLEVELLABEL, Widen(BrixelText::BeginLevelLabel).c_str());
    SetDlgItemTextW(Handle(), IDC_LINESLABEL, Widen(BrixelText::LinesLabel).c_str());
    SetDlgItemTextW(Handle(), IDOK, Widen(BrixelText::OK).c_str());
    SetDlgItemTextW(Handle(), IDCANCEL, Widen(BrixelText::Cancel).c_str());
    const int positions[] = {model_.BeginLevel(), model_.LinesPerLevel()};
    int i = 0;
    for (const Spinner& spinner : {kBeginLevel, kLines}) {
        HWND upDown = Item(spinner.upDown);
        SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Item(spinner.buddy)), 0);
        SendMessageW(upDown, UDM_SETRANGE32, WPARAM(spinner.range.Min), LPARAM(spinner.range.Max));
        const int position = positions[i++];
        SendMessageW(upDown, UDM_SETPOS32, 0, LPARAM(position));
        // The buddy shows the number whether or not the control wrote it.
        SetDlgItemInt(Handle(), spinner.buddy, UINT(position), FALSE);
    }
}

int TOptionsForm::BeginLevel() const {
    return int(SendMessageW(Item(kBeginLevel.upDown), UDM_GETPOS32, 0, 0));
}

int TOptionsForm::LinesPerLevel() const {
    return int(SendMessageW(Item(kLines.upDown), UDM_GETPOS32, 0, 0));
}

bool TOptionsForm::PreTranslate(MSG& msg) {
    // An up-down control steps itself only through its buddy's keys, and a
    // static buddy never has the focus; the dialog manager would take the
    // arrows for moving between controls.
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_UP && msg.wParam != VK_DOWN)) {
        return false;
    }
    for (const Spinner& spinner : {kBeginLevel, kLines}) {
        HWND upDown = Item(spinner.upDown);
        if (msg.hwnd != upDown) {
            continue;
        }
        const int position = int(SendMessageW(upDown, UDM_GETPOS32, 0, 0));
        const int stepped =
            BrixelOptions::Nearest(position + (msg.wParam == VK_UP ? 1 : -1), spinner.range);
        SendMessageW(upDown, UDM_SETPOS32, 0, LPARAM(stepped));
        SetDlgItemInt(Handle(), spinner.buddy, UINT(stepped), FALSE);
        return true;
    }
    return false;
}

void TOptionsForm::Command(int id, int notification, HWND control) {
    if (id == IDOK) {
        // The result first: the dialog closes even when storing fails, and
        // the error then shows in the exception box.
        EndModal(IDOK);
        OKBitBtnClick();
        return;
    }
    TDialogForm::Command(id, notification, control);
}

void TOptionsForm::OKBitBtnClick() {
    model_.SetBeginLevel(BeginLevel());
    model_.SetLinesPerLevel(LinesPerLevel());
    model_.OK();
}
