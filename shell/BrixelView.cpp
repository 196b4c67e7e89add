#include "BrixelView.h"

#include "QtKeys.h"
#include "QtPrivate.h"
#include "StoreTarget.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>

void TBrixelView::WindowCanvas::Changed(const TRect& area) {
    if (!view_->painting_) {
        view_->presenter_->Changed(area);
    }
}

TBrixelView::TBrixelView(QWidget* parent)
    : QWidget(parent), canvas_(this), presenter_(new TPresenter(this, canvas_)) {
    setFocusPolicy(Qt::StrongFocus);
    // At the scale of the screen the window will open on, before the game
    // makes its frame at the same scale.
    canvas_.SetQuarters(QuartersFor(devicePixelRatioF()));
    // The surface covers the whole area: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    presenter_->FollowScale = [this] { FollowScale(); };
}

void TBrixelView::SetClientSize(int width, int height) {
    canvas_.SetQuarters(QuartersFor(devicePixelRatioF()));
    canvas_.SetSize(width, height);
    presenter_->SurfaceRemade();
    setFixedSize(width, height);
}

void TBrixelView::FollowScale() {
    const int quarters = QuartersFor(devicePixelRatioF());
    if (quarters == canvas_.Quarters()) {
        return;
    }
    // The old picture is of no use at the new scale: the owner paints it
    // anew, and the whole of it is then pending.
    canvas_.SetQuarters(quarters);
    presenter_->SurfaceRemade();
    if (OnScaleChanged) {
        OnScaleChanged(quarters);
    }
}

bool TBrixelView::event(QEvent* event) {
    if (event->type() == ScaleChangeEventType()) {
        FollowScale(); // the window moved to a screen of another scale
    }
    return QWidget::event(event);
}

void TBrixelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    presenter_->ViewShown();
}

void TBrixelView::paintEvent(QPaintEvent*) {
    // Only an expose by the system (or a move of the view) comes here: the
    // game's own copies go to the screen through the presenter. Qt clips
    // the painter to the exposed part.
    const QScopedValueRollback guard(painting_, true);
    presenter_->ViewPainted();
    FollowScale();
    if (OnPaint) {
        OnPaint();
    }
    QPainter painter(this);
    TStoreTarget::Paint(painter, canvas_, devicePixelRatioF());
}

void TBrixelView::moveEvent(QMoveEvent* event) {
    presenter_->ViewMoved();
    QWidget::moveEvent(event);
}

void TBrixelView::keyPressEvent(QKeyEvent* event) {
    const int key = VirtualKeyFromQt(event->key());
    if (key != 0 && OnKeyDown) {
        OnKeyDown(key);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
