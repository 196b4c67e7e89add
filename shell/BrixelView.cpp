#include "BrixelView.h"

#include "ApplicationEvents.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>
#endif

namespace {

// On Wayland requests leave only when the event loop turns; a picture shown
// right before a sleep on the GUI thread must be flushed by hand. Looked up
// at run time, so the program needs no Wayland library on X11.
void FlushDisplay() {
#ifdef Q_OS_LINUX
    using Flush = int (*)(void*);
    static const Flush flush = [] {
        return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
                   ? reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "wl_display_flush"))
                   : nullptr;
    }();
    if (!flush) {
        return;
    }
    static void* const display =
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display");
    if (display) {
        flush(display);
    }
#endif
}

// Posted once per batch of copies; its number is Qt's to hand out.
const QEvent::Type FlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

TBrixelView::TBrixelView(QWidget* parent) : QWidget(parent), canvas_(this) {
    setFocusPolicy(Qt::StrongFocus);
    // The surface covers the whole area: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBrixelView::SetClientSize(int width, int height) {
    canvas_.SetSize(width, height);
    setFixedSize(width, height);
}

void TBrixelView::AddPending(const TRect& area) {
    if (painting_ == Painting::Expose) {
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
    if (IsRectEmpty(pending_) || !isVisible()) {
        return;
    }
    ownArea_ = QRect(pending_.Left, pending_.Top, pending_.Width(), pending_.Height());
    SetRectEmpty(pending_);
    {
        const QScopedValueRollback guard(painting_, Painting::OwnCopies);
        repaint(ownArea_);
    }
    FlushDisplay();
}

bool TBrixelView::event(QEvent* event) {
    if (event->type() == FlushEvent) {
        flushPosted_ = false;
        Update();
        return true;
    }
    return QWidget::event(event);
}

void TBrixelView::paintEvent(QPaintEvent* event) {
    // Qt paints all that is dirty at once: an expose may ride along with the
    // game's own copies.
    const bool expose = painting_ == Painting::None ||
                        (painting_ == Painting::OwnCopies && !ownArea_.contains(event->rect()));
    if (expose && OnPaint) {
        const QScopedValueRollback guard(painting_, Painting::Expose);
        OnPaint();
    }
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r, canvas_.Image(), r);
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
