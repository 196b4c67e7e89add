#pragma once

#include "VirtualKeys.h"

#include <QObject>

#include <functional>

// A key message as the game's handlers see it.
struct TMessage {
    unsigned int Msg = 0;
    int WParam = 0; // the virtual-key code for key messages
};

// The application-wide hook: activation of the whole application, each key
// message before any window sees it (dialogs and the menu bar included),
// and each time the event queue runs empty.
class TApplicationEvents : public QObject {
    Q_OBJECT

public:
    explicit TApplicationEvents(QObject* parent = nullptr);
    ~TApplicationEvents() override;

    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    std::function<void()> OnIdle;
    std::function<void(TMessage&, bool& handled)> OnMessage;

    // Called with the application's new activation, as the platform reports it.
    void ApplicationStateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool active_;
};
