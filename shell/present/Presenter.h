#pragma once

#include "DirectTarget.h"
#include "PresentPacing.h"
#include "StoreTarget.h"
#include "Types.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QScreen;
class QWidget;
class QWindow;
class TCanvas;

// When a view's pixels go to the display server, and which way. What the
// game draws lands in the view's surface at once and widens the pending
// region; the presenter pushes that region once the GUI thread is back in its
// event loop, and no more often than the screen refreshes, so the fall steps
// between two pushes share one and the worker's hand-over never waits for
// the display server. Nothing pending is dropped: a window that cannot show
// it now (not exposed) gets it when it is exposed again, and an expose shows
// the whole picture as it is.
//
// The way is chosen when it can change (the window shown, made anew, moved
// to another screen or scale, the view moved in it), not per push: straight
// to the window where a direct target takes the pixels as they are (X11),
// else through Qt's backing store. A store that direct pushes left behind
// is brought up to date before Qt shows it again.
class TPresenter : public QObject {
    Q_OBJECT

public:
    TPresenter(QWidget* view, const TCanvas& surface);
    ~TPresenter() override;

    // Device pixels of the surface that changed.
    void Changed(const TRect& area);
    // Pushes what is pending now, whatever the pacing, and sends it on its
    // way: for when the GUI thread is about to block while the picture must
    // be seen.
    void FlushNow();
    // The surface was made anew at another scale: nothing pending of the
    // old one counts.
    void SurfaceRemade();
    // What the view tells of itself.
    void ViewShown();
    void ViewMoved();
    void ViewPainted(); // Qt painted the view from its surface

    // Asked before each push: the view makes its surface anew if its
    // window's scale changed meanwhile.
    std::function<void()> FollowScale;

    // The pacing of pushes, and the clock it reads; tests set both.
    TPresentPacing& Pacing() { return pacing_; }
    std::function<TPresentPacing::Clock::time_point()> Now = TPresentPacing::Clock::now;
    // Pushes made so far, for tests and the bench.
    long Pushes() const { return pushes_; }
    // Whether what is pending waits for the screen's next refresh.
    bool PushWaitsForTheScreen() const { return timer_.isActive(); }
    // The direct way, if any; tests put in their own.
    void SetDirectTarget(std::unique_ptr<TDirectTarget> direct);
    TDirectTarget* DirectTarget() const { return direct_.get(); }
    // Whether pushes go straight to the window now.
    bool GoesDirect() const { return goesDirect_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Arranges the push of what is pending: at once when nothing went out
    // for a whole refresh interval, else when the interval is over (on
    // Wayland, at the compositor's next frame callback).
    void SchedulePush();
    void PostPush();
    // Pushes what is pending if the window is exposed; otherwise keeps it
    // for the next expose.
    void Push();
    void ChooseWay();
    // Qt shows its backing store on the window now, or is about to: it must
    // hold the picture as it is, and the direct target forgets what it put.
    void StoreShown();
    void Refused();
    void WatchWindow();
    void FollowRefreshRate();
    const QImage& Image();

    QWidget* view_;
    const TCanvas& surface_;
    QImage image_; // the surface's pixels, shared
    const void* imageBits_ = nullptr;
    TStoreTarget store_;
    std::unique_ptr<TDirectTarget> direct_;
    bool goesDirect_ = false;
    QPoint directAt_;              // the view's place in the window, device pixels
    bool storeBehind_ = false;     // direct pushes went past the backing store
    QString said_;                 // what the log said last of the way
    TRect pending_;                // device pixels drawn on the surface, not yet pushed
    bool pushPosted_ = false;      // a push event is on its way
    bool pushScheduled_ = false;   // a push event, the timer or an update request will push
    bool updateRequested_ = false; // the window's next update request is ours
    TPresentPacing pacing_;
    QTimer timer_;
    QPointer<QWindow> window_;
    QPointer<QScreen> screen_; // the window's, whose refresh rate paces the pushes
    const bool wayland_;
    long pushes_ = 0;
};
