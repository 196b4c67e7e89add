#include "BrixelView.h"

#include "ApplicationEvents.h"
#include "DisplayFlush.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

TBrixelView::TBrixelView(QWidget* parent)
    : QWidget(parent), surface_(MakeCanvasImage(0, 0)), canvas_(this, &surface_) {
    setFocusPolicy(Qt::StrongFocus);
    // The surface covers the whole area: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBrixelView::SetClientSize(int width, int height) {
    surface_ = MakeCanvasImage(width, height);
    setFixedSize(width, height);
}

void TBrixelView::ShowNow(const TRect& area) {
    // A copy made while answering a system expose is shown by that paint.
    if (inPaintEvent_ || !isVisible()) {
        return;
    }
    ownRepaint_ = true;
    repaint(QRect(area.Left, area.Top, area.Width(), area.Height()));
    ownRepaint_ = false;
    FlushDisplay();
}

void TBrixelView::paintEvent(QPaintEvent* event) {
    // The game's own copies are already on the surface; only an expose by
    // the system asks the game to redraw from its frame.
    if (!ownRepaint_ && OnPaint) {
        inPaintEvent_ = true;
        OnPaint();
        inPaintEvent_ = false;
    }
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r, surface_, r);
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
