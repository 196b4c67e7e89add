#pragma once

#include "VirtualKeys.h"

#include <QObject>

#include <functional>

class QTimer;
class QWindow;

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

    // Called with the application's new activation, as Qt's window system
    // reports it.
    void ApplicationStateChanged(Qt::ApplicationState state);
    // Whether the application counts as active: OnActivate comes when this
    // turns true, OnDeactivate when it turns false.
    bool Active() const { return active_; }

    // To be called where a window of ours that had the focus went away, such
    // as a closed dialog. Under some window managers the focus then passes to
    // another program while Qt still reports the application active, with no
    // focused window of ours and no deactivation to come. If no window of
    // ours has the focus a moment later, the application counts as inactive
    // until one of its windows gets the focus again.
    void CheckFocusSoon();
    // Tests shorten the check's delay, and wait for a check to have run.
    void SetFocusCheckDelay(int milliseconds);
    bool FocusCheckPending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetActive(bool active);
    void FocusWindowChanged(QWindow* window);

    bool active_;
    QTimer* focusCheck_;
};
