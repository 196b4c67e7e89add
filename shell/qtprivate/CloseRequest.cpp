#include "CloseRequest.h"

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

// Qt's private window-system interface: the one route to a close request
// before Qt drops it for a blocked window. Checked against Qt 6.4, 6.8 and
// 6.11; test_form's "desktop's close request" rows fail if it changes.
#include <qpa/qwindowsysteminterface_p.h>

namespace {

// Sees every event of Qt's window system before Qt does; all go on as usual,
// a close of the blocked window after its dialogs are gone.
class TCloseRequestHandler : public QWindowSystemEventHandler {
public:
    explicit TCloseRequestHandler(QWidget* window) : window_(window) {}

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override {
        if (event->type == QWindowSystemInterfacePrivate::Close && window_ &&
            BlockedCloseOfWindow(*static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(event))) {
            // Hiding the dialogs unblocks the window at once, so Qt delivers
            // the close to it; this also holds for QWidget::close(), which
            // from Qt 6.5 on comes back here through QWindow::close().
            RejectModalDialogs();
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

private:
    bool BlockedCloseOfWindow(const QWindowSystemInterfacePrivate::CloseEvent& close) const {
        const QWindow* modal = QGuiApplication::modalWindow();
        return close.window && close.window == window_->windowHandle() && modal &&
               modal != close.window;
    }

    QPointer<QWidget> window_;
};

// Installs the handler for the life of its parent window.
class TCloseRequestGuard : public QObject {
public:
    explicit TCloseRequestGuard(QWidget* window) : QObject(window), handler_(window) {
        // Qt keeps the first handler installed and ignores the others.
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler_);
        installed_ = QWindowSystemInterfacePrivate::eventHandler == &handler_;
    }
    ~TCloseRequestGuard() override {
        if (installed_) {
            QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&handler_);
        }
    }
    bool Installed() const { return installed_; }

private:
    TCloseRequestHandler handler_;
    bool installed_ = false;
};

} // namespace

bool PassCloseRequestsWhileBlocked(QWidget* window) {
    const auto* guard = new TCloseRequestGuard(window);
    if (!guard->Installed()) {
        qWarning("Brixel: another window-system event handler is installed; the desktop's close "
                 "request will not reach the window while a dialog is open");
    }
    return guard->Installed();
}

void RejectModalDialogs() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog && dialog->isVisible() && dialog->isModal()) {
            dialog->reject();
        }
    }
}
