#include "ApplicationEvents.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

int VirtualKeyFromQt(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return qtKey; // the same ASCII codes
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return 112 + (qtKey - Qt::Key_F1);
    }
    return 0;
}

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
        if (!QGuiApplication::focusWindow()) {
            SetActive(false);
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
    // toggles it on the release; the game's Alt is the drop key, so all three
    // stop here when the press was handled.
    if (type == QEvent::KeyPress) {
        TMessage message{WM_SYSKEYDOWN, VK_MENU};
        bool handled = false;
        if (OnMessage)
            OnMessage(message, handled);
        altHandled_ = handled;
        return handled;
    }
    return altHandled_ || type == QEvent::ShortcutOverride;
}
