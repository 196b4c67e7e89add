#include "MenuBarKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// Fusion, Qt's style where the desktop names none, highlights a menu bar item
// only while its menu is open, so a bar selected from the keyboard would look
// unchanged. This draws the item that has the keyboard as the open one is.
class TMenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem selected(*item);
            selected.state |= State_Sunken;
            QProxyStyle::drawControl(element, &selected, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

TMenuBarKeys::TMenuBarKeys(QMenuBar* bar, QWidget* focusHome)
    : QObject(bar), bar_(bar), focusHome_(focusHome) {
    // Over the application's own style, so the bar looks as before.
    if (QStyle* base = QStyleFactory::create(bar_->style()->name())) {
        auto* style = new TMenuBarStyle(base);
        style->setParent(bar_);
        bar_->setStyle(style);
    }
    // F10 must be seen wherever the window's keyboard focus is, the bar
    // included.
    qApp->installEventFilter(this);
    for (QAction* action : bar_->actions()) {
        if (QMenu* menu = action->menu()) {
            // Queued: Qt hands the keyboard to the bar after the menu has gone.
            connect(menu, &QMenu::aboutToHide, this, &TMenuBarKeys::MenuClosed,
                    Qt::QueuedConnection);
        }
    }
}

TMenuBarKeys::~TMenuBarKeys() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

void TMenuBarKeys::SelectMenuBar() {
    if (!bar_->isVisible() || bar_->actions().isEmpty()) {
        return;
    }
    // Qt's menu bar has a keyboard mode of its own, reached through Alt
    // alone, which is the game's drop key and never reaches the bar. The bar
    // is shown an Alt press and release here directly, past the application's
    // filters: it arms on the press's shortcut override and toggles its
    // keyboard mode on the release. Qt 6.4 arms on an override without
    // modifiers; one with the Alt modifier is tried as well, for Qt versions
    // that want it.
    const bool selected = bar_->hasFocus();
    QWidget* window = bar_->window();
    QObject* filter = bar_; // QMenuBar's override is reached through QObject's
    for (Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::AltModifier}) {
        QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, modifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        filter->eventFilter(window, &press);
        filter->eventFilter(window, &release);
        if (bar_->hasFocus() != selected) {
            selectedWithF10_ = !selected;
            return;
        }
    }
    // A style without that keyboard mode: open the first menu instead, which
    // the keyboard can use as well.
    if (!selected && !bar_->hasFocus()) {
        bar_->setActiveAction(bar_->actions().first());
    }
}

bool TMenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    // The bar leaves its keyboard mode whenever it loses the focus, except
    // to a menu of its own that opens.
    if (watched == bar_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        selectedWithF10_ = false;
    }
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool onBarsWindow =
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == bar_->window();
    if (key->key() != Qt::Key_F10 || !onBarsWindow ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return QObject::eventFilter(watched, event);
    }
    SelectMenuBar();
    return true;
}

void TMenuBarKeys::MenuClosed() {
    // Moving from one menu to the next closes one and opens the other. A
    // dialog opened from a menu has the keys while it shows.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        return;
    }
    // Esc in a menu of a bar that F10 selected steps back to the bar, with
    // the menu's title highlighted, as on the original platform.
    if (selectedWithF10_ && bar_->hasFocus()) {
        return;
    }
    // Everything else gives the keys back to the window's own widget. Qt
    // leaves the bar holding the keyboard when Esc closes a menu; and in a
    // window that Qt does not count as active (a bare X server, where keys
    // reach the window under the pointer), choosing an item leaves the bar
    // as the widget that gets the window's keys. The bar leaves its keyboard
    // mode when it loses the focus.
    if (bar_->window()->focusWidget() != focusHome_) {
        focusHome_->setFocus(Qt::OtherFocusReason);
    }
}
