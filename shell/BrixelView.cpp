#include "BrixelView.h"

#include "ApplicationEvents.h"
#include "DisplayFlush.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWindow>

#include <cmath>
#include <cstring>

namespace {

// Posted once per batch of copies; its number is Qt's to hand out.
const QEvent::Type FlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

TBrixelView::TBrixelView(QWidget* parent) : QWidget(parent), canvas_(this) {
    setFocusPolicy(Qt::StrongFocus);
    // At the scale of the screen the window will open on, before the game
    // makes its frame at the same scale.
    canvas_.SetQuarters(QuartersFor(devicePixelRatioF()));
    // The surface covers the whole area: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBrixelView::SetClientSize(int width, int height) {
    canvas_.SetQuarters(QuartersFor(devicePixelRatioF()));
    canvas_.SetSize(width, height);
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
    SetRectEmpty(pending_);
    if (OnScaleChanged) {
        OnScaleChanged();
    }
}

void TBrixelView::DrawSurface(QPainter& painter) const {
    // Where Qt's scale is not a whole number of quarters, the picture is
    // drawn at the nearest one that is and evened out by smooth scaling,
    // rather than with some rows and columns doubled.
    if (devicePixelRatioF() != canvas_.Quarters() / double(kDesignQuarters)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(QPointF(0, 0), canvas_.Picture());
}

void TBrixelView::AddPending(const TRect& area) {
    if (answeringExpose_) {
        return;
    }
    if (IsRectEmpty(pending_)) {
        pending_ = area;
    } else {
        UnionRect(pending_, pending_, area);
    }
    // One posted event per batch: the copies that follow before the event
    // loop turns only widen the rectangle.
    if (!flushPosted_ && isVisible()) {
        flushPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(FlushEvent));
    }
}

void TBrixelView::Update() {
    FollowScale();
    if (IsRectEmpty(pending_)) {
        return;
    }
    const QRect area(pending_.Left, pending_.Top, pending_.Width(), pending_.Height());
    SetRectEmpty(pending_);
    // A window that is not on the screen gets all of its picture from the
    // paint handler when it is exposed again.
    QWindow* window = this->window()->windowHandle();
    QBackingStore* store = backingStore();
    if (!isVisible() || !window || !window->isExposed() || !store) {
        return;
    }
    // Straight into the window's backing store and out to the screen. A
    // repaint through the widget machinery (dirty regions, a paint event, a
    // painter) costs several times what a fall step's few changed pixels
    // do; the picture is the same, since the paint handler draws the same
    // surface.
    // The changed device pixels, in the window's own coordinates, taken
    // wide enough to cover every device pixel of them.
    const double scale = canvas_.Quarters() / double(kDesignQuarters);
    const QPoint offset = mapTo(this->window(), QPoint(0, 0));
    // Where the picture is smoothed to fit Qt's scale, a screen pixel takes
    // some of its neighbours' colour: two pixels more on each side.
    const int reach = devicePixelRatioF() != scale ? 2 : 0;
    const QRect covered =
        QRect(QPoint(int(std::floor(area.left() / scale)), int(std::floor(area.top() / scale))),
              QPoint(int(std::ceil((area.right() + 1) / scale)) - 1,
                     int(std::ceil((area.bottom() + 1) / scale)) - 1))
            .adjusted(-reach, -reach, reach, reach)
            .intersected(rect());
    const QRect target = covered.translated(offset);
    store->beginPaint(target);
    QPaintDevice* device = store->paintDevice();
    if (!CopyToImage(device, offset, area)) {
        QPainter painter(device);
        painter.setClipRect(target);
        painter.translate(offset);
        DrawSurface(painter);
    }
    store->endPaint();
    store->flush(target, window);
    FlushDisplay();
}

bool TBrixelView::CopyToImage(QPaintDevice* device, QPoint offset, const QRect& area) const {
    if (device->devType() != QInternal::Image) {
        return false;
    }
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    const bool sameLayout = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                            format == QImage::Format_ARGB32_Premultiplied;
    // Pixels for pixels only, as a painter would place them: the same scale,
    // and the view starting on a whole device pixel of the window.
    const double scale = image->devicePixelRatio();
    const double x = offset.x() * scale, y = offset.y() * scale;
    if (!sameLayout || scale != canvas_.Quarters() / double(kDesignQuarters) ||
        x != std::floor(x) || y != std::floor(y)) {
        return false;
    }
    const QPoint to = area.topLeft() + QPoint(int(x), int(y));
    if (!image->rect().contains(QRect(to, area.size()))) {
        return false;
    }
    const QImage& surface = canvas_.Image();
    const std::size_t bytes = std::size_t(area.width()) * sizeof(QRgb);
    for (int y = 0; y < area.height(); ++y) {
        // The surface is opaque, so its pixels are valid premultiplied ones.
        std::memcpy(image->scanLine(to.y() + y) + to.x() * sizeof(QRgb),
                    surface.constScanLine(area.y() + y) + area.x() * sizeof(QRgb), bytes);
    }
    return true;
}

bool TBrixelView::event(QEvent* event) {
    if (event->type() == FlushEvent) {
        flushPosted_ = false;
        Update();
        return true;
    }
    if (event->type() == ScaleChangeEvent) {
        FollowScale(); // the window moved to a screen of another scale
    }
    return QWidget::event(event);
}

void TBrixelView::paintEvent(QPaintEvent*) {
    // Only an expose by the system comes here: the game's own copies go to
    // the screen through Update. Qt clips the painter to the exposed part.
    const QScopedValueRollback guard(answeringExpose_, true);
    FollowScale();
    if (OnPaint) {
        OnPaint();
    }
    QPainter painter(this);
    DrawSurface(painter);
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
