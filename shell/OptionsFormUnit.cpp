#include "OptionsFormUnit.h"

#include "BrixelTexts.h"
#include "FormLayout.h"
#include "UpDown.h"
#include "ui_OptionsForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>

#include <cstdint>
#include <functional>

namespace {

// Runs a handler as an event of its own, so that an error it raises meets
// TApplication::notify at once and reaches the default exception box. Thrown
// straight from a clicked() slot it would unwind through Qt's button and
// signal code, which is built without exception support and would be left
// half-way (a button that no longer repaints, guards never released).
class THandlerEvent : public QObject {
public:
    THandlerEvent(std::function<void()> handler, QObject* parent)
        : QObject(parent), handler_(std::move(handler)) {}

    void Run() {
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(this, &event);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        handler_();
        return true;
    }

private:
    std::function<void()> handler_;
};

} // namespace

TOptionsForm::TOptionsForm(TSettingsStore& settings, QWidget* owner)
    : TMainFormCentredDialog(owner), ui_(std::make_unique<Ui::OptionsForm>()), model_(settings) {
    ui_->setupUi(this);
    BeginLevelLabel = ui_->BeginLevelLabel;
    LinesLabel = ui_->LinesLabel;
    BeginLevelStaticText = ui_->BeginLevelStaticText;
    BeginLevelUpDown = ui_->BeginLevelUpDown;
    LenesStaticText = ui_->LenesStaticText;
    LinesUpDown = ui_->LinesUpDown;
    OKBitBtn = ui_->OKBitBtn;
    CancelBitBtn = ui_->CancelBitBtn;

    setWindowTitle(QString::fromUtf8(BrixelText::OptionsCaption));
    BeginLevelLabel->setText(QString::fromUtf8(BrixelText::BeginLevelLabel));
    LinesLabel->setText(QString::fromUtf8(BrixelText::LinesLabel));
    OKBitBtn->setText(QString::fromUtf8(BrixelText::OK));
    CancelBitBtn->setText(QString::fromUtf8(BrixelText::Cancel));
    SetDialogBorder(this);
    BeginLevelUpDown->SetAssociate(BeginLevelStaticText);
    LinesUpDown->SetAssociate(LenesStaticText);
    for (const auto& [upDown, range] : {std::pair{BeginLevelUpDown, BrixelOptions::kBeginLevel},
                                        std::pair{LinesUpDown, BrixelOptions::kLinesPerLevel}}) {
        upDown->SetMin(range.Min);
        upDown->SetMax(range.Max);
    }
    OKBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CancelBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    FitFormToTexts(this);

    // The OK result is set before the handler runs, so the dialog closes even
    // when storing fails.
    auto* okHandler = new THandlerEvent([this] { OKBitBtnClick(); }, this);
    connect(OKBitBtn, &QPushButton::clicked, this, [this, okHandler] {
        accept();
        okHandler->Run();
    });
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

    BeginLevelUpDown->SetPosition(static_cast<std::int16_t>(model_.BeginLevel()));
    LinesUpDown->SetPosition(static_cast<std::int16_t>(model_.LinesPerLevel()));
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::OKBitBtnClick() {
    model_.SetBeginLevel(BeginLevelUpDown->Position());
    model_.SetLinesPerLevel(LinesUpDown->Position());
    model_.OK();
}
