#pragma once

#include <QObject>

class BrixelControl;
class QTimer;
class QWindow;

// The application-wide hook over Qt: the application's activation and the
// focus window as Qt's window system reports them, every key event of Alt
// before any widget sees it (dialogs and the menu bar included), and each
// time the event queue runs empty, all handed to the control, which decides.
class TApplicationEvents : public QObject {
    Q_OBJECT

public:
    TApplicationEvents(BrixelControl& control, QObject* parent = nullptr);
    ~TApplicationEvents() override;

    // The control's focus check: in a moment, whether a window of ours has
    // the focus. Under some window managers the focus passes to another
    // program when a window of ours closes while Qt still reports the
    // application active, with no deactivation to come.
    void CheckFocusSoon();
    // Tests shorten the check's delay, and wait for a check to have run.
    void SetFocusCheckDelay(int milliseconds);
    bool FocusCheckPending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BrixelControl& control_;
    QTimer* focusCheck_;
};
