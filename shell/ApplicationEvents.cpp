#include "ApplicationEvents.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>

namespace {

// Qt's keys for the codes the game reads; nothing else is translated.
constexpr struct {
    int qtKey;
    int virtualKey;
} kGameKeys[] = {
    {Qt::Key_Alt, vk::Menu},  {Qt::Key_Escape, vk::Escape}, {Qt::Key_Space, vk::Space},
    {Qt::Key_Left, vk::Left}, {Qt::Key_Up, vk::Up},         {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
};

} // namespace

int VirtualKeyFromQt(int qtKey) {
    for (const auto& key : kGameKeys) {
        if (key.qtKey == qtKey) {
            return key.virtualKey;
        }
    }
    return 0;
}

TApplicationEvents::TApplicationEvents(QObject* parent)
    : QObject(parent), active_(QGuiApplication::applicationState() == Qt::ApplicationActive) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &TApplicationEvents::ApplicationStateChanged);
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
    const bool active = state == Qt::ApplicationActive;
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
