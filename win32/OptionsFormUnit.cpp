#include "OptionsFormUnit.h"

#include "RegInfo.h"
#include "ResourceIds.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

namespace {

struct Spinner {
    int upDown;
    int buddy;
    int min;
    int max;
};
constexpr Spinner kBeginLevel{IDC_BEGINLEVELUPDOWN, IDC_BEGINLEVELSTATICTEXT, 0, 19};
constexpr Spinner kLines{IDC_LINESUPDOWN, IDC_LENESSTATICTEXT, 1, 100};

} // namespace

TOptionsForm::TOptionsForm() : TDialogForm(IDD_OPTIONS) {}

void TOptionsForm::InitDialog() {
    RegInfo settings;
    const int stored[] = {settings.ReadBeginLevel(), settings.ReadLinesPerLevel()};
    int i = 0;
    for (const Spinner& spinner : {kBeginLevel, kLines}) {
        HWND upDown = Item(spinner.upDown);
        SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Item(spinner.buddy)), 0);
        SendMessageW(upDown, UDM_SETRANGE32, WPARAM(spinner.min), LPARAM(spinner.max));
        // The original spinner's position is 16 bits: the stored value is
        // narrowed first (65541 shows as 5, not as the upper bound), then
        // kept within the range.
        const int position =
            std::clamp<int>(static_cast<std::int16_t>(stored[i++]), spinner.min, spinner.max);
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
            std::clamp(position + (msg.wParam == VK_UP ? 1 : -1), spinner.min, spinner.max);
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
    RegInfo settings;
    settings.WriteBeginLevel(BeginLevel());
    settings.WriteLinesPerLevel(LinesPerLevel());
}
