#pragma once

#include "Canvas.h"
#include "DirectPresent.h"
#include "PresentPacing.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QPainter;
class QWindow;

#include <functional>
#include <memory>

// What a widget receives when its window's scale changes (moved to another
// screen, or the screen's own scale changed). Public from Qt 6.6; before it,
// only Qt's internal screen-change event says so (checked against Qt 6.4).
// test_scale's scaleChangeRedrawsFromState fails if either stops arriving.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
inline constexpr QEvent::Type ScaleChangeEvent = QEvent::DevicePixelRatioChange;
#else
inline constexpr QEvent::Type ScaleChangeEvent = QEvent::ScreenChangeInternal;
#endif

// The main window's client area: a canvas whose image is the window's
// surface. A copy from the game lands in the surface at once and widens the
// pending region; the window pushes that region to the display server once
// the GUI thread is back in its event loop, and no more often than the
// screen refreshes: the fall steps between two pushes share one. The
// worker's hand-over never waits for the display server, and nothing
// pending is dropped: a window that cannot show it now (not exposed) pushes
// it when it is exposed again. Where it can (X11), a push goes straight to
// the window rather than through Qt's backing store, which is then brought
// up to date before Qt shows any of it again (an expose).
class TBrixelView : public QWidget {
    Q_OBJECT

public:
    explicit TBrixelView(QWidget* parent = nullptr);

    TCanvas& Canvas() { return canvas_; }
    void SetClientSize(int width, int height);
    // Pushes the pending region to the display server now, whatever the
    // pacing; for when the GUI thread is about to block while the picture
    // must be seen.
    void FlushPendingNow();

    // The window's paint handler: fills the surface for a system expose.
    std::function<void()> OnPaint;
    // Told when the surface was made anew at another scale (in quarters of
    // the design's pixel), empty: its owner paints the whole picture again.
    std::function<void(int quarters)> OnScaleChanged;
    std::function<void(int virtualKey)> OnKeyDown;

    // The pacing of pushes, and the clock it reads; tests set both.
    TPresentPacing& Pacing() { return pacing_; }
    std::function<TPresentPacing::Clock::time_point()> Now = TPresentPacing::Clock::now;
    // Pushes made so far, for tests and the bench.
    long Pushes() const { return pushes_; }
    // The direct way to the window, if any; tests put in their own.
    void SetDirectPresent(std::unique_ptr<TDirectPresent> direct) { direct_ = std::move(direct); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class WindowCanvas : public TCanvas {
    public:
        explicit WindowCanvas(TBrixelView* view) : view_(view) {}

    protected:
        void Changed(const TRect& area) override { view_->AddPending(area); }

    private:
        TBrixelView* view_;
    };

    void AddPending(const TRect& area);
    // Arranges the push of what is pending: at once when nothing went out
    // for a whole refresh interval, else when the interval is over (on
    // Wayland, at the compositor's next frame callback).
    void SchedulePush();
    // Pushes what is pending if the window is exposed; otherwise keeps it
    // for the next expose.
    void PushPending();
    // Follows the window that shows this view: its exposes, its update
    // requests and its screen's refresh rate.
    void WatchWindow();
    void FollowRefreshRate();
    // Makes the surface anew when the window's scale has changed.
    void FollowScale();
    // The whole surface at the widget's origin, at the widget's scale.
    void DrawSurface(QPainter& painter) const;
    // Copies area of the surface (device pixels) into a backing store's
    // image, the view being at offset in the window; false when the image is
    // not one it can copy pixels into as they are.
    bool CopyToImage(QPaintDevice* device, QPoint offset, const QRect& area) const;
    // Puts area straight on the window when the direct way takes it as it
    // is: at the window's scale, the view on a whole device pixel.
    bool PushDirect(QWindow* window, QPoint offset, const QRect& area);
    // Copies the whole surface into the backing store, after direct pushes
    // left it behind, so that what Qt shows from it is the picture now; the
    // direct way forgets what it put.
    void RefreshStore();

    WindowCanvas canvas_;
    TRect pending_;                // device pixels drawn on the surface, not yet on the screen
    bool flushPosted_ = false;     // a flush event is on its way
    bool pushScheduled_ = false;   // a flush event, the timer or an update request will push
    bool updateRequested_ = false; // the window's next update request is ours
    TPresentPacing pacing_;
    QTimer pushTimer_;
    QPointer<QWindow> watched_;
    const bool wayland_;
    long pushes_ = 0;
    std::unique_ptr<TDirectPresent> direct_;
    bool storeBehind_ = false; // direct pushes went past the backing store
    QPoint directOffset_;      // the view's place in the window, device pixels, at the last push
    // Set while the paint handler answers an expose: its copies are shown by
    // that paint, not flushed again.
    bool answeringExpose_ = false;
};
