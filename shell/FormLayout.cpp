#include "FormLayout.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// childrenRect() counts only children already shown; a form is fitted
// before it is shown, so every child that was not hidden on purpose counts.
QRect ChildrenBounds(const QWidget* form) {
    QRect bounds;
    for (const QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool hiddenOnPurpose =
            child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
        if (!child->isWindow() && !hiddenOnPurpose) {
            bounds |= child->geometry();
        }
    }
    return bounds;
}

QWidget* MainForm() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<QMainWindow*>(window) && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

QFont FormFont(const QStringList& families, int pixelSize) {
    QFont font;
    font.setFamilies(families + QStringList{QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixelSize);
    return font;
}

void FitFormToTexts(QWidget* form) {
    const QSize design = form->size();
    const QRect before = ChildrenBounds(form);
    const int rightMargin = design.width() - before.x() - before.width();
    const int bottomMargin = design.height() - before.y() - before.height();
    for (QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->resize(label->size().expandedTo(label->sizeHint()));
    }
    const QRect after = ChildrenBounds(form);
    form->setFixedSize(design.expandedTo(
        QSize(after.x() + after.width() + rightMargin, after.y() + after.height() + bottomMargin)));
}

void CentreOnMainForm(QWidget* form) {
    const QWidget* main = MainForm();
    if (!main || form->parentWidget()) {
        return;
    }
    const QRect over = main->frameGeometry();
    QPoint topLeft = over.center() - QPoint(form->width() / 2, form->height() / 2);
    if (const QScreen* screen = main->screen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() - form->width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() - form->height())));
    }
    form->move(topLeft);
}

void SetDialogBorder(QWidget* form) {
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form->setFont(FormFont());
}

void TMainFormCentredDialog::setVisible(bool visible) {
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved)) {
        CentreOnMainForm(this);
    }
    QDialog::setVisible(visible);
}
