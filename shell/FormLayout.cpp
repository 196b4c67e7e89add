#include "FormLayout.h"

#include "FixedSize.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

} // namespace

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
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

void SetTransientOwner(QWidget* form, QWidget* owner) {
    if (!form || !owner || form == owner || form->parentWidget()) {
        return;
    }
    // The transient parent belongs to the native window, which Qt otherwise
    // makes only when the form is shown.
    form->winId();
    owner->winId();
    if (QWindow* window = form->windowHandle()) {
        window->setTransientParent(owner->windowHandle());
    }
}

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
    // A form not shown yet has no frame of its own; the window manager gives
    // it the same kind as the main window's.
    const QMargins frame = form->isVisible() ? FrameMargins(form) : FrameMargins(main);
    const QSize framed = form->size().grownBy(frame);
    QPoint topLeft = over.center() - QPoint(framed.width() / 2, framed.height() / 2);
    if (const QScreen* screen = main->screen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - framed.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - framed.height())));
    }
    // Qt places a top-level window by its frame, except one whose native
    // window exists already (SetTransientOwner makes it): that one is placed
    // by its client area as long as its frame is unknown.
    if (form->testAttribute(Qt::WA_WState_Created)) {
        const QPoint knownFrameOffset = form->geometry().topLeft() - form->pos();
        topLeft += QPoint(frame.left(), frame.top()) - knownFrameOffset;
    }
    form->move(topLeft);
}

void SetDialogBorder(QWidget* form) {
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form->setFont(FormFont());
    KeepFixedSize(form, false);
}

void TMainFormCentredDialog::setVisible(bool visible) {
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved)) {
        CentreOnMainForm(this);
    }
    QDialog::setVisible(visible);
}
