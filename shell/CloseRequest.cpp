#include "CloseRequest.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface_p.h>

namespace {

// Sees every event of Qt's window system before Qt does; all but the blocked
// close go on as usual.
class TCloseRequestHandler : public QWindowSystemEventHandler {
public:
    explicit TCloseRequestHandler(QWidget* window) : window_(window) {}

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override {
        if (event->type == QWindowSystemInterfacePrivate::Close && !closing_ && window_ &&
            BlockedCloseOfWindow(*static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(event))) {
            // QWidget::close() comes back here through QWindow::close(); that
            // request is Qt's own and passes as usual.
            closing_ = true;
            event->eventAccepted = window_->close();
            closing_ = false;
            return true;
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
    bool closing_ = false;
};

// Installs the handler for the life of its parent window.
class TCloseRequestGuard : public QObject {
public:
    explicit TCloseRequestGuard(QWidget* window) : QObject(window), handler_(window) {
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler_);
    }
    ~TCloseRequestGuard() override {
        QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&handler_);
    }

private:
    TCloseRequestHandler handler_;
};

} // namespace

void PassCloseRequestsWhileBlocked(QWidget* window) {
    new TCloseRequestGuard(window);
}
