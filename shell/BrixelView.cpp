#include "BrixelView.h"

#include "CanvasImage.h"
#include "DisplayFlush.h"
#include "QtKeys.h"
#include "RecycledEvent.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstring>

namespace {

// Posted once per batch of copies; its number is Qt's to hand out. Posted
// on every fall step at the lower levels, so from recycled memory.
const QEvent::Type FlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
class PushEvent : public TRecycledEvent<PushEvent> {
public:
    PushEvent() : TRecycledEvent(FlushEvent) {}
};

} // namespace

TBrixelView::TBrixelView(QWidget* parent)
    : QWidget(parent), canvas_(this),
      wayland_(QGuiApplication::platformName().startsWith(QLatin1String("wayland"))),
      direct_(MakeX11Present()) {
    setFocusPolicy(Qt::StrongFocus);
    // At the scale of the screen the window will open on, before the game
    // makes its frame at the same scale.
    canvas_.SetQuarters(QuartersFor(devicePixelRatioF()));
    // The surface covers the whole area: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    pushTimer_.setSingleShot(true);
    pushTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pushTimer_, &QTimer::timeout, this, [this] { PushPending(); });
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
        OnScaleChanged(quarters);
    }
}

void TBrixelView::DrawSurface(QPainter& painter) const {
    // Where Qt's scale is not a whole number of quarters, the picture is
    // drawn at the nearest one that is and evened out by smooth scaling,
    // rather than with some rows and columns doubled.
    if (devicePixelRatioF() != canvas_.Quarters() / double(kDesignQuarters)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(QPointF(0, 0), CanvasPicture(canvas_));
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
    SchedulePush();
}

void TBrixelView::SchedulePush() {
    // The copies that follow before the push only widen the rectangle.
    if (pushScheduled_ || !isVisible()) {
        return;
    }
    pushScheduled_ = true;
    const auto wait = pacing_.WaitAt(Now());
    if (wait == TPresentPacing::Clock::duration::zero()) {
        // Once the event loop turns: all the fall steps of a hand-over, and
        // a key's move, in one push.
        if (!flushPosted_) {
            flushPosted_ = true;
            QCoreApplication::postEvent(this, new PushEvent);
        }
        return;
    }
    auto due = std::chrono::ceil<std::chrono::milliseconds>(wait);
    if (wayland_ && watched_) {
        // The compositor says by its frame callback when the next picture
        // can be shown; Qt's update request follows it. The timer is there
        // for a compositor that never calls back.
        updateRequested_ = true;
        watched_->requestUpdate();
        due += std::chrono::ceil<std::chrono::milliseconds>(pacing_.Interval());
    }
    pushTimer_.start(due);
}

void TBrixelView::FlushPendingNow() {
    PushPending();
    FlushDisplay();
}

void TBrixelView::PushPending() {
    pushScheduled_ = false;
    pushTimer_.stop();
    FollowScale();
    if (IsRectEmpty(pending_)) {
        return;
    }
    // A window that is not exposed keeps what is pending: the compositor
    // may hold its frame callbacks back for a moment, and Qt then counts the
    // window unexposed and drops what it is given. Its expose pushes it.
    QWindow* window = this->window()->windowHandle();
    QBackingStore* store = backingStore();
    if (!isVisible() || !window || !window->isExposed() || !store) {
        return;
    }
    const QRect area(pending_.Left, pending_.Top, pending_.Width(), pending_.Height());
    SetRectEmpty(pending_);
    const QPoint offset = mapTo(this->window(), QPoint(0, 0));
    if (PushDirect(window, offset, area)) {
        pacing_.Pushed(Now());
        ++pushes_;
        return;
    }
    if (direct_) {
        direct_->Forget(); // Qt's push below may show what the direct way took for shown
    }
    // Straight into the window's backing store and out to the screen. A
    // repaint through the widget machinery (dirty regions, a paint event, a
    // painter) costs several times what a fall step's few changed pixels
    // do; the picture is the same, since the paint handler draws the same
    // surface.
    // The changed device pixels, in the window's own coordinates, taken
    // wide enough to cover every device pixel of them.
    const double scale = canvas_.Quarters() / double(kDesignQuarters);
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
    // One region for both calls: each conversion from a rectangle is an
    // allocation, on the path of every push.
    const QRegion region(target);
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    if (!CopyToImage(device, offset, area)) {
        QPainter painter(device);
        painter.setClipRect(target);
        painter.translate(offset);
        DrawSurface(painter);
    }
    store->endPaint();
    store->flush(region, window);
    pacing_.Pushed(Now());
    ++pushes_;
}

bool TBrixelView::PushDirect(QWindow* window, QPoint offset, const QRect& area) {
    const double scale = canvas_.Quarters() / double(kDesignQuarters);
    const double x = offset.x() * scale, y = offset.y() * scale;
    // A view with a native window of its own (QT_USE_NATIVE_WINDOWS) would
    // cover what is put on the top-level window beneath it.
    if (!direct_ || internalWinId() != 0 || devicePixelRatioF() != scale || x != std::floor(x) ||
        y != std::floor(y) || !direct_->Attach(window)) {
        return false;
    }
    const QPoint at{int(x), int(y)};
    if (at != directOffset_) {
        // What the window holds no longer lies where it was put.
        direct_->Forget();
        directOffset_ = at;
    }
    if (!direct_->Put(CanvasImage(canvas_), area, area.topLeft() + at)) {
        return false;
    }
    storeBehind_ = true;
    return true;
}

void TBrixelView::RefreshStore() {
    // What Qt then shows replaces what was put straight on the window.
    if (direct_) {
        direct_->Forget();
    }
    QBackingStore* store = backingStore();
    if (!storeBehind_ || !store || store->size().isEmpty()) {
        return; // nothing behind, or Qt paints the whole window anyway
    }
    storeBehind_ = false;
    const QPoint offset = mapTo(this->window(), QPoint(0, 0));
    const QRect target(offset, size());
    const QRegion region(target);
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    if (!CopyToImage(device, offset, QRect(0, 0, canvas_.DeviceWidth(), canvas_.DeviceHeight()))) {
        QPainter painter(device);
        painter.setClipRect(target);
        painter.translate(offset);
        DrawSurface(painter);
    }
    store->endPaint();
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
    const QImage surface = CanvasImage(canvas_);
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
        PushPending();
        return true;
    }
    if (event->type() == ScaleChangeEvent) {
        FollowScale(); // the window moved to a screen of another scale
    }
    return QWidget::event(event);
}

void TBrixelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    WatchWindow();
    // What was drawn while hidden goes out now that the window shows.
    if (!IsRectEmpty(pending_)) {
        SchedulePush();
    }
}

void TBrixelView::WatchWindow() {
    QWindow* window = this->window()->windowHandle();
    if (!window || window == watched_) {
        return;
    }
    if (watched_) {
        watched_->removeEventFilter(this);
        watched_->disconnect(this);
    }
    watched_ = window;
    window->installEventFilter(this);
    connect(window, &QWindow::screenChanged, this, &TBrixelView::FollowRefreshRate);
    FollowRefreshRate();
}

void TBrixelView::FollowRefreshRate() {
    if (const QScreen* screen = watched_ ? watched_->screen() : nullptr) {
        pacing_.SetInterval(TPresentPacing::IntervalFor(screen->refreshRate()));
    }
}

bool TBrixelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_) {
        if (event->type() == QEvent::UpdateRequest && updateRequested_) {
            // Ours alone: Qt's widget window would repaint the whole window
            // for it.
            updateRequested_ = false;
            PushPending();
            return true;
        }
        if (event->type() == QEvent::Paint && isVisible()) {
            // A window system may also ask for a repaint of a window that
            // stays exposed; Qt answers it from the backing store as well.
            RefreshStore();
        }
        if (event->type() == QEvent::Expose && watched_->isExposed() && isVisible()) {
            // Qt answers the expose from its backing store, without a paint
            // event: it must hold the picture as it is now.
            RefreshStore();
            // Once Qt has brought back what its backing store holds, the
            // whole picture as it is now: what changed while the window was
            // not exposed never reached that store, and a compositor that
            // held its frame callbacks back may have missed the damage of
            // what did.
            AddPending(Rect(0, 0, canvas_.DeviceWidth(), canvas_.DeviceHeight()));
            pushScheduled_ = false;
            pushTimer_.stop();
            if (!flushPosted_) {
                flushPosted_ = true;
                QCoreApplication::postEvent(this, new PushEvent);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TBrixelView::paintEvent(QPaintEvent*) {
    // Only an expose by the system (or a move of the view) comes here: the
    // game's own copies go to the screen through PushPending. Qt clips the
    // painter to the exposed part.
    const QScopedValueRollback guard(answeringExpose_, true);
    if (direct_) {
        direct_->Forget(); // what this paint shows replaces what was put directly
    }
    FollowScale();
    if (OnPaint) {
        OnPaint();
    }
    QPainter painter(this);
    DrawSurface(painter);
}

void TBrixelView::moveEvent(QMoveEvent* event) {
    // Qt may move what its backing store holds of the view without a paint;
    // a paint from the surface puts the picture as it is now in its place.
    if (direct_ && storeBehind_) {
        direct_->Forget();
        update();
    }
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
