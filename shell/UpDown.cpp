#include "UpDown.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // Held down, an arrow keeps stepping, as the platform's control does.
    button->setAutoRepeat(true);
    // The spinner as a whole takes the focus, so that Up and Down reach it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), up_(MakeArrow(this, Qt::UpArrow)), down_(MakeArrow(this, Qt::DownArrow)) {
    setFocusPolicy(Qt::StrongFocus);
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetMin(int min) {
    min_ = min;
    max_ = std::max(max_, min_);
    SetPosition(static_cast<std::int16_t>(position_));
}

void TUpDown::SetMax(int max) {
    max_ = max;
    min_ = std::min(min_, max_);
    SetPosition(static_cast<std::int16_t>(position_));
}

void TUpDown::SetPosition(std::int16_t position) {
    position_ = std::clamp<int>(position, min_, max_);
    ShowPosition();
}

void TUpDown::SetAssociate(QLabel* associate) {
    associate_ = associate;
    ShowPosition();
}

void TUpDown::Step(int delta) {
    // No wrap: at a bound the position stays.
    SetPosition(static_cast<std::int16_t>(std::clamp(position_ + delta, min_, max_)));
}

void TUpDown::ShowPosition() {
    if (associate_) {
        associate_->setText(QString::number(position_));
    }
}

void TUpDown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        Step(1);
        break;
    case Qt::Key_Down:
        Step(-1);
        break;
    default:
        // Enter and Esc go on to the dialog's buttons.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The arrows cannot show the focus; the static text does, by looking
// selected, so that a keyboard user sees which number Up and Down change.
void TUpDown::focusInEvent(QFocusEvent* event) {
    if (associate_) {
        associate_->setBackgroundRole(QPalette::Highlight);
        associate_->setForegroundRole(QPalette::HighlightedText);
        associate_->setAutoFillBackground(true);
    }
    QWidget::focusInEvent(event);
}

void TUpDown::focusOutEvent(QFocusEvent* event) {
    if (associate_) {
        associate_->setAutoFillBackground(false);
        associate_->setBackgroundRole(QPalette::Window);
        associate_->setForegroundRole(QPalette::WindowText);
    }
    QWidget::focusOutEvent(event);
}

void TUpDown::resizeEvent(QResizeEvent* event) {
    // The upper arrow takes the odd pixel, as in the platform's control.
    const int upHeight = (height() + 1) / 2;
    up_->setGeometry(0, 0, width(), upHeight);
    down_->setGeometry(0, upHeight, width(), height() - upHeight);
    QWidget::resizeEvent(event);
}
