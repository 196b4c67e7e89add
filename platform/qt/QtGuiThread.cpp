#include "QtGuiThread.h"

#include "RecycledEvent.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <mutex>

namespace {

class HandOverEvent : public TRecycledEvent<HandOverEvent> {
public:
    HandOverEvent(std::shared_ptr<TThreadHandle> handle, std::uint64_t call)
        : TRecycledEvent(TQtGuiThread::EventType()), handle_(std::move(handle)), call_(call) {}
    void Run() const { TGuiThread::Run(*handle_, call_); }

private:
    std::shared_ptr<TThreadHandle> handle_;
    std::uint64_t call_;
};

// Takes the hand-overs in the application's thread. One for the program's
// life: hand-overs may still be on their way when a thread object is gone.
class HandOverReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == TQtGuiThread::EventType()) {
            static_cast<HandOverEvent*>(event)->Run();
            return true;
        }
        return QObject::event(event);
    }
};

QObject* Receiver(QCoreApplication* app) {
    static std::mutex mutex;
    static HandOverReceiver* receiver = nullptr;
    std::lock_guard lock(mutex);
    if (!receiver) {
        // Made by whichever thread hands over first, and given to the
        // application's thread at once, which is the thread that runs them.
        receiver = new HandOverReceiver;
        receiver->moveToThread(app->thread());
    }
    return receiver;
}

} // namespace

QEvent::Type TQtGuiThread::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TQtGuiThread::IsCurrent() const {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool TQtGuiThread::Post(std::shared_ptr<TThreadHandle> handle, std::uint64_t call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return false;
    }
    QCoreApplication::postEvent(Receiver(app), new HandOverEvent(std::move(handle), call));
    return true;
}
