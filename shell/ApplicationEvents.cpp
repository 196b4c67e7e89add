/*
 * Listens to Qt for the whole application and passes what it hears to the control: activation,
 * focus window changes, Alt keys and the moments before the event loop goes to sleep. Signals are
 * forwarded directly, whereas Alt keys come through an event filter on the application object,
 * where the control's answer decides whether the event goes on. The delayed focus check is a
 * single-shot timer that looks at the focus window when it fires.
 */
#include "ApplicationEvents.h"

#include "BrixelControl.h"
#include "BrixelTexts.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

TApplicationEvents::TApplicationEvents(BrixelControl& control, QObject* parent)
    : QObject(parent), control_(control), focusCheck_(new QTimer(this)) {
    qApp->installEventFilter(this);
    // The signal below reports only changes, so the control is told the present state first.
    control_.ApplicationStateChanged(QGuiApplication::applicationState() == Qt::ApplicationActive);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                control_.ApplicationStateChanged(state == Qt::ApplicationActive);
            });
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* window) { control_.FocusWindowChanged(window != nullptr); });
    focusCheck_->setSingleShot(true);
    focusCheck_->setInterval(kFocusCheckDelay);
    connect(focusCheck_, &QTimer::timeout, this,
            [this] { control_.FocusChecked(QGuiApplication::focusWindow() != nullptr); });
    // Emitted on every pass of the event loop, nested ones included; the
    // handler must stay cheap and must not post anything.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { control_.ApplicationEventsIdle(); });
}

TApplicationEvents::~TApplicationEvents() {
    // qApp is null once the application object has gone.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

void TApplicationEvents::CheckFocusSoon() {
    // Starting a timer that is already running restarts it, so several requests in quick
    // succession end in one check, a full delay after the last.
    focusCheck_->start();
}

void TApplicationEvents::SetFocusCheckDelay(int milliseconds) {
    focusCheck_->setInterval(milliseconds);
}

bool TApplicationEvents::FocusCheckPending() const {
    return focusCheck_->isActive();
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
    // Qt's menu bar arms its Alt navigation on the shortcut override, before
    // the key press; the control decides about the press and the release.
    if (type == QEvent::ShortcutOverride) {
        return true;
    }
    TMessage message{type == QEvent::KeyPress ? wm::SysKeyDown : wm::SysKeyUp, vk::Menu};
    bool handled = false;
    control_.ApplicationEventsMessage(message, handled);
    // True stops the event here, before its receiver sees it; false lets it go on as usual.
    return handled;
}
