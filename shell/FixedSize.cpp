#include "FixedSize.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowStates kLarge = Qt::WindowMaximized | Qt::WindowFullScreen;

class TFixedSize : public QObject {
public:
    TFixedSize(QWidget* window, bool minimisable)
        : QObject(window), window_(window), minimisable_(minimisable) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) {
            return false;
        }
        if (event->type() == QEvent::Show && !watching_ && window_->windowHandle()) {
            // Told of a state the moment it is asked for, before the
            // window system answers: in time to let a maximised size in.
            watching_ = true;
            connect(window_->windowHandle(), &QWindow::windowStateChanged, this,
                    [this](Qt::WindowState state) { StateAskedFor(state); });
        } else if (event->type() == QEvent::WindowStateChange) {
            StateChanged();
        } else if (event->type() == QEvent::Resize && awaitingNormalSize_ &&
                   !(window_->windowState() & kLarge)) {
            // The window system has taken the window out of its maximised
            // state: only now may the window have its own size again, or
            // on Wayland it breaks the state still in force.
            awaitingNormalSize_ = false;
            Fix();
        }
        return false;
    }

private:
    void StateAskedFor(Qt::WindowState state) {
        if (state & kLarge) {
            Release();
        } else if ((state & Qt::WindowMinimized) && !minimisable_ && wayland_) {
            // A Wayland compositor never says that a window is minimised,
            // nor lets the program bring it back: a dialog that Qt's title
            // bar minimised would stay hidden with its owner blocked. It
            // closes, as its close box would close it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (auto* dialog = qobject_cast<QDialog*>(window_.data())) {
                        dialog->reject();
                    }
                },
                Qt::QueuedConnection);
        }
    }

    void StateChanged() {
        const Qt::WindowStates state = window_->windowState();
        Qt::WindowStates wanted = state & ~kLarge;
        if (!minimisable_ || OwnerOfOpenDialog()) {
            wanted &= ~Qt::WindowMinimized;
        }
        if (state & kLarge) {
            Release();
            awaitingNormalSize_ = true;
        }
        if (awaitingNormalSize_ && !(state & kLarge) && window_->size() == minimum_) {
            // Let go without ever being made larger.
            awaitingNormalSize_ = false;
            Fix();
        }
        if (wanted != state) {
            // After the window system's change has been taken in.
            QMetaObject::invokeMethod(
                this,
                [this, wanted] {
                    if (window_) {
                        window_->setWindowState(wanted);
                    }
                },
                Qt::QueuedConnection);
        }
    }

    // A window with an open modal dialog of its own goes and comes with it.
    bool OwnerOfOpenDialog() const {
        const QWindow* modal = QGuiApplication::modalWindow();
        return modal && modal->transientParent() == window_->windowHandle();
    }

    // Lets the window take any size while it is maximised.
    void Release() {
        if (released_) {
            return;
        }
        released_ = true;
        minimum_ = window_->minimumSize();
        maximum_ = window_->maximumSize();
        if (QLayout* layout = window_->layout()) {
            constraint_ = layout->sizeConstraint();
            layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        }
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    void Fix() {
        if (!released_) {
            return;
        }
        released_ = false;
        window_->setMinimumSize(minimum_);
        window_->setMaximumSize(maximum_);
        if (QLayout* layout = window_->layout()) {
            layout->setSizeConstraint(constraint_);
        }
        window_->resize(minimum_);
    }

    QPointer<QWidget> window_;
    const bool minimisable_;
    const bool wayland_ = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    bool watching_ = false;
    bool released_ = false;
    bool awaitingNormalSize_ = false;
    QSize minimum_, maximum_;
    QLayout::SizeConstraint constraint_ = QLayout::SetDefaultConstraint;
};

} // namespace

void KeepFixedSize(QWidget* window, bool minimisable) {
    new TFixedSize(window, minimisable);
}
