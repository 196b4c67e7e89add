#include "Presenter.h"

#include "Canvas.h"
#include "CanvasImage.h"
#include "RecycledEvent.h"
#include "WaylandFlush.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

// QT_LOGGING_RULES="brixel.present.debug=true" says which way each window's
// pixels take, and why.
Q_LOGGING_CATEGORY(lcPresent, "brixel.present", QtWarningMsg)

namespace {

// Posted once per batch of changes, on every fall step at the lower levels:
// from recycled memory. Its number is Qt's to hand out.
const QEvent::Type PushEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
class PushEvent : public TRecycledEvent<PushEvent> {
public:
    PushEvent() : TRecycledEvent(PushEventType) {}
};

} // namespace

TPresenter::TPresenter(QWidget* view, const TCanvas& surface)
    : QObject(view), view_(view), surface_(surface), store_(view),
      wayland_(QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    SetDirectTarget(MakeX11Target());
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Push(); });
}

TPresenter::~TPresenter() = default;

void TPresenter::SetDirectTarget(std::unique_ptr<TDirectTarget> direct) {
    direct_ = std::move(direct);
    if (direct_) {
        direct_->OnRefused = [this] { Refused(); };
    }
    ChooseWay();
}

const QImage& TPresenter::Image() {
    // Wrapped anew only when the surface was: a QImage over the pixels is
    // an allocation.
    if (imageBits_ != surface_.Bits() || image_.width() != surface_.DeviceWidth() ||
        image_.height() != surface_.DeviceHeight()) {
        image_ = CanvasImage(surface_);
        imageBits_ = surface_.Bits();
    }
    return image_;
}

void TPresenter::Changed(const TRect& area) {
    if (IsRectEmpty(pending_)) {
        pending_ = area;
    } else {
        UnionRect(pending_, pending_, area);
    }
    SchedulePush();
}

void TPresenter::SurfaceRemade() {
    SetRectEmpty(pending_);
    ChooseWay();
}

void TPresenter::SchedulePush() {
    // The changes that follow before the push only widen the rectangle.
    if (pushScheduled_ || !view_->isVisible()) {
        return;
    }
    pushScheduled_ = true;
    const auto wait = pacing_.WaitAt(Now());
    if (wait == TPresentPacing::Clock::duration::zero()) {
        // Once the event loop turns: all the fall steps of a hand-over, and
        // a key's move, in one push.
        PostPush();
        return;
    }
    auto due = std::chrono::ceil<std::chrono::milliseconds>(wait);
    if (wayland_ && window_) {
        // The compositor says by its frame callback when the next picture
        // can be shown; Qt's update request follows it. The timer is there
        // for a compositor that never calls back.
        updateRequested_ = true;
        window_->requestUpdate();
        due += std::chrono::ceil<std::chrono::milliseconds>(pacing_.Interval());
    }
    timer_.start(due);
}

void TPresenter::PostPush() {
    if (!pushPosted_) {
        pushPosted_ = true;
        QCoreApplication::postEvent(this, new PushEvent);
    }
}

void TPresenter::FlushNow() {
    Push();
    FlushWaylandRequests();
}

void TPresenter::Push() {
    pushScheduled_ = false;
    timer_.stop();
    if (FollowScale) {
        FollowScale();
    }
    if (IsRectEmpty(pending_)) {
        return;
    }
    // A window that is not exposed keeps what is pending: the compositor
    // may hold its frame callbacks back for a moment, and Qt then counts the
    // window unexposed and drops what it is given. Its expose pushes it.
    QWindow* window = view_->window()->windowHandle();
    if (!view_->isVisible() || !window || !window->isExposed() || !view_->backingStore()) {
        return;
    }
    const QRect area(pending_.Left, pending_.Top, pending_.Width(), pending_.Height());
    SetRectEmpty(pending_);
    if (goesDirect_ && direct_->Put(Image(), area, area.topLeft() + directAt_)) {
        storeBehind_ = true;
    } else {
        // Qt's push may show pixels that the direct way took for shown.
        if (direct_) {
            direct_->StoreShown();
        }
        store_.Push(surface_, Image(), area);
    }
    pacing_.Pushed(Now());
    ++pushes_;
}

void TPresenter::ChooseWay() {
    QWindow* window = view_->window()->windowHandle();
    const double scale = surface_.Quarters() / double(kDesignQuarters);
    const QPoint offset = view_->mapTo(view_->window(), QPoint(0, 0));
    const double x = offset.x() * scale, y = offset.y() * scale;
    const char* whyNot = nullptr;
    if (!direct_) {
        whyNot = "no way past Qt on this window system";
    } else if (!window || !window->handle()) {
        whyNot = "no window yet";
    } else if (view_->internalWinId() != 0) {
        // It would cover what is put on the top-level window beneath it.
        whyNot = "the view has a native window of its own";
    } else if (view_->devicePixelRatioF() != scale) {
        whyNot = "Qt's scale is not a whole number of quarters";
    } else if (x != std::floor(x) || y != std::floor(y)) {
        whyNot = "the view does not start on a whole device pixel";
    } else if (!direct_->Attach(window)) {
        whyNot = direct_->WhyNot();
    }
    const QPoint at{int(x), int(y)};
    if (!whyNot && at != directAt_) {
        // What the window holds no longer lies where it was put.
        direct_->StoreShown();
    }
    directAt_ = at;
    goesDirect_ = !whyNot;
    if (window && window->handle()) {
        const QString said =
            QStringLiteral("window 0x%1 at scale %2: %3")
                .arg(window->winId(), 0, 16)
                .arg(view_->devicePixelRatioF())
                .arg(whyNot ? QStringLiteral("pixels go through Qt (%1)").arg(QLatin1String(whyNot))
                            : QStringLiteral("pixels go straight to it"));
        if (said != said_) {
            said_ = said;
            qCDebug(lcPresent).noquote() << said;
        }
    }
}

void TPresenter::StoreShown() {
    if (direct_) {
        direct_->StoreShown();
    }
    if (storeBehind_) {
        storeBehind_ = false;
        store_.Write(surface_, Image());
    }
}

void TPresenter::Refused() {
    // The pixels of the refused request never arrived, and the way past Qt
    // is closed for this window: the whole picture goes through Qt, into a
    // store brought up to date.
    ChooseWay();
    storeBehind_ = false;
    pending_ = surface_.DeviceRect();
    pushScheduled_ = false;
    timer_.stop();
    PostPush();
}

void TPresenter::ViewShown() {
    WatchWindow();
    ChooseWay();
    // What was drawn while hidden goes out now that the window shows.
    if (!IsRectEmpty(pending_)) {
        SchedulePush();
    }
}

void TPresenter::ViewMoved() {
    ChooseWay();
    // Qt may move what its backing store holds of the view without a paint;
    // a paint from the surface puts the picture as it is now in its place.
    if (direct_ && storeBehind_) {
        direct_->StoreShown();
        view_->update();
    }
}

void TPresenter::ViewPainted() {
    if (direct_) {
        direct_->StoreShown();
    }
}

void TPresenter::WatchWindow() {
    QWindow* window = view_->window()->windowHandle();
    if (!window || window == window_) {
        return;
    }
    if (window_) {
        window_->removeEventFilter(this);
        window_->disconnect(this);
    }
    window_ = window;
    window->installEventFilter(this);
    connect(window, &QWindow::screenChanged, this, [this] {
        FollowRefreshRate();
        ChooseWay();
    });
    FollowRefreshRate();
}

void TPresenter::FollowRefreshRate() {
    QScreen* screen = window_ ? window_->screen() : nullptr;
    if (screen != screen_) {
        if (screen_) {
            screen_->disconnect(this);
        }
        screen_ = screen;
        if (screen) {
            // A screen's mode may change while the window stays on it.
            connect(screen, &QScreen::refreshRateChanged, this, [this] { FollowRefreshRate(); });
        }
    }
    if (screen) {
        pacing_.SetInterval(TPresentPacing::IntervalFor(screen->refreshRate()));
    }
}

bool TPresenter::event(QEvent* event) {
    if (event->type() == PushEventType) {
        pushPosted_ = false;
        Push();
        return true;
    }
    return QObject::event(event);
}

bool TPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::UpdateRequest:
        if (updateRequested_) {
            // Ours alone: Qt's widget window would repaint the whole window
            // for it.
            updateRequested_ = false;
            Push();
            return true;
        }
        break;
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceCreated) {
            ChooseWay(); // a native window made anew: another visual, perhaps
        }
        break;
    case QEvent::Paint:
        // A window system may also ask for a repaint of a window that stays
        // exposed; Qt answers it from the backing store as well.
        if (view_->isVisible()) {
            StoreShown();
        }
        break;
    case QEvent::Expose:
        if (window_->isExposed() && view_->isVisible()) {
            // Qt answers the expose from its backing store, without a paint
            // event: it must hold the picture as it is now.
            StoreShown();
            // Once Qt has brought back what its store holds, the whole
            // picture as it is now: what changed while the window was not
            // exposed never reached that store, and a compositor that held
            // its frame callbacks back may have missed the damage of what
            // did.
            Changed(surface_.DeviceRect());
            pushScheduled_ = false;
            timer_.stop();
            PostPush();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
