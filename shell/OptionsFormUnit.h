#pragma once

#include "BrixelOptions.h"
#include "FormLayout.h"

#include <memory>

class QLabel;
class QPushButton;
class TUpDown;

namespace Ui {
class OptionsForm;
}

// The Options dialog: the level a new game starts at and the removed rows per
// level step, read from the settings when it opens and stored on OK, as the
// Options model rules. It keeps nothing beyond its controls. Created anew for
// each showing, without owner.
class TOptionsForm : public TMainFormCentredDialog {
    Q_OBJECT

public:
    explicit TOptionsForm(TSettingsStore& settings, QWidget* owner = nullptr);
    ~TOptionsForm() override;

    // Stores both shown values, changed or not; the OK button has already
    // set the dialog's result when this runs. A registry error propagates.
    void OKBitBtnClick();

    QLabel* BeginLevelLabel;
    QLabel* LinesLabel;
    QLabel* BeginLevelStaticText;
    TUpDown* BeginLevelUpDown;
    QLabel* LenesStaticText;
    TUpDown* LinesUpDown;
    QPushButton* OKBitBtn;
    QPushButton* CancelBitBtn;

private:
    std::unique_ptr<Ui::OptionsForm> ui_;
    BrixelOptions model_;
};
