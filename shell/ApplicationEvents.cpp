#include "ApplicationEvents.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace {

// Long enough for the window manager to hand the focus on after a window
// closed (Qt's own X11 focus-out check waits 400 ms), short enough that a game
// left running unwatched stops at once to the eye.
constexpr int kFocusCheckDelay = 500;

} // namespace

TApplicationEvents::TApplicationEvents(QObject* parent)
    : QObject(parent), active_(QGuiApplication::applicationState() == Qt::ApplicationActive),
      focusCheck_(new QTimer(this)) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &TApplicationEvents::ApplicationStateChanged);
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            &TApplicationEvents::FocusWindowChanged);
    focusCheck_->setSingleShot(true);
    focusCheck_->setInterval(kFocusCheckDelay);
    connect(focusCheck_, &QTimer::timeout, this, [this] {
        if (QGuiApplication::focusWindow()) {
            return;
        }
        // Told even when the application counted as inactive already: a
        // game that went on meanwhile (a dialog closed while another
        // program had the focus) must stop all the same.
        active_ = false;
        if (OnDeactivate) {
            OnDeactivate();
        }
    });
    // Emitted on every pass of the event loop, nested ones included; the
    // handler must stay cheap and must not post anything.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                if (OnIdle)
                    OnIdle();
            });
}

TApplicationEvents::~TApplicationEvents() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

void TApplicationEvents::ApplicationStateChanged(Qt::ApplicationState state) {
    SetActive(state == Qt::ApplicationActive);
}

void TApplicationEvents::CheckFocusSoon() {
    focusCheck_->start();
}

void TApplicationEvents::SetFocusCheckDelay(int milliseconds) {
    focusCheck_->setInterval(milliseconds);
}

bool TApplicationEvents::FocusCheckPending() const {
    return focusCheck_->isActive();
}

void TApplicationEvents::FocusWindowChanged(QWindow* window) {
    // The way back after CheckFocusSoon found no focused window: Qt still
    // reports the application active, so no activation would come.
    if (window && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        SetActive(true);
    }
}

void TApplicationEvents::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active && OnActivate) {
        OnActivate();
    } else if (!active && OnDeactivate) {
        OnDeactivate();
    }
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Alt) {
        return QObject::eventFilter(watched, event);
    }
    // The menu bar arms its Alt navigation on the shortcut override and
    // toggles it on the release; the game's Alt is the drop key in every
    // state, so the override and the release never get through.
    if (type == QEvent::KeyPress) {
        TMessage message{wm::SysKeyDown, vk::Menu};
        bool handled = false;
        if (OnMessage)
            OnMessage(message, handled);
        return handled;
    }
    return true;
}
