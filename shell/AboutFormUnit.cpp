#include "AboutFormUnit.h"

#include "BrixelTexts.h"
#include "FormLayout.h"
#include "ui_AboutForm.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>

namespace {

// The label's font style becomes exactly the one asked for: underlined or
// plain, never bold, italic or struck out.
void SetFontStyle(QLabel* label, bool underline) {
    QFont font = label->font();
    font.setUnderline(underline);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setStrikeOut(false);
    label->setFont(font);
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner)
    : TMainFormCentredDialog(owner), ui_(std::make_unique<Ui::AboutForm>()) {
    ui_->setupUi(this);
    Image1 = ui_->Image1;
    AboutLabel = ui_->AboutLabel;
    Bevel = ui_->Bevel;
    AuthorLabel = ui_->AuthorLabel;
    WebLabel = ui_->WebLabel;
    BitBtn1 = ui_->BitBtn1;

    setWindowTitle(QString::fromUtf8(BrixelText::AboutCaption));
    AboutLabel->setText(QString::fromUtf8(BrixelText::AboutTitle));
    AuthorLabel->setText(QString::fromUtf8(BrixelText::Author));
    WebLabel->setText(QString::fromUtf8(BrixelText::WebAddress));
    BitBtn1->setText(QString::fromUtf8(BrixelText::OK));
    SetDialogBorder(this);
    // Its own font; the layout file cannot give a height in pixels.
    AboutLabel->setFont(
        FormFont({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")}, 19));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    FitFormToTexts(this);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    WebLabel->installEventFilter(this);
}

TAboutForm::~TAboutForm() = default;

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == WebLabel) {
        switch (event->type()) {
        case QEvent::Enter:
            WebLabelMouseEnter(WebLabel);
            break;
        case QEvent::Leave:
            WebLabelMouseLeave(WebLabel);
            break;
        case QEvent::MouseButtonRelease: {
            // A click is a release over the label of a press that began on it;
            // the label gets the release only then.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                WebLabel->rect().contains(mouse->position().toPoint())) {
                WebLabelClick(WebLabel);
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::WebLabelClick(QLabel*) {
    // The fixed address the label shows, never text read back from it.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(BrixelText::WebLink)));
}

void TAboutForm::WebLabelMouseEnter(QLabel* label) {
    // The label has no cursor of its own, so the box's hand shows over it.
    setCursor(Qt::PointingHandCursor);
    SetFontStyle(label, true);
}

void TAboutForm::WebLabelMouseLeave(QLabel* label) {
    unsetCursor();
    SetFontStyle(label, false);
}
