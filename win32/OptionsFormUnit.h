#pragma once

#include "BrixelOptions.h"
#include "DialogForm.h"

// The Options dialog: the level a new game starts at and the removed rows per
// level step, read from the settings when it opens and stored on OK, as the
// Options model rules. It keeps nothing beyond its controls. Created anew
// for each showing.
class TOptionsForm final : public TDialogForm {
public:
    explicit TOptionsForm(TSettingsStore& settings);

    // Stores both shown values, changed or not; OK has already set the
    // dialog's result when this runs. A registry error propagates.
    void OKBitBtnClick();

    int BeginLevel() const;
    int LinesPerLevel() const;

    // Up and Down step the spinner that has the focus.
    bool PreTranslate(MSG& msg) override;

protected:
    void InitDialog() override;
    void Command(int id, int notification, HWND control) override;

private:
    BrixelOptions model_;
};
