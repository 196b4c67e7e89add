#pragma once

#include "Canvas.h"

#include <QEvent>
#include <QWidget>

class QPainter;

#include <functional>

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
// pending region; the window brings that region to the screen once the GUI
// thread is back in its event loop. So the fall steps of one hand-over share
// one flush, and the worker's hand-over never waits for the display server.
class TBrixelView : public QWidget {
    Q_OBJECT

public:
    explicit TBrixelView(QWidget* parent = nullptr);

    TCanvas& Canvas() { return canvas_; }
    void SetClientSize(int width, int height);
    // Brings the pending region to the screen now; for when the GUI thread
    // is about to block while the picture must be seen.
    void Update();

    // The window's paint handler: fills the surface for a system expose.
    std::function<void()> OnPaint;
    // Told when the surface was made anew at another scale, empty: its
    // owner paints the whole picture again.
    std::function<void()> OnScaleChanged;
    std::function<void(int virtualKey)> OnKeyDown;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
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
    // Makes the surface anew when the window's scale has changed.
    void FollowScale();
    // The whole surface at the widget's origin, at the widget's scale.
    void DrawSurface(QPainter& painter) const;
    // Copies area of the surface (device pixels) into a backing store's
    // image, the view being at offset in the window; false when the image is
    // not one it can copy pixels into as they are.
    bool CopyToImage(QPaintDevice* device, QPoint offset, const QRect& area) const;

    WindowCanvas canvas_;
    TRect pending_;            // device pixels drawn on the surface, not yet on the screen
    bool flushPosted_ = false; // a flush event is on its way
    // Set while the paint handler answers an expose: its copies are shown by
    // that paint, not flushed again.
    bool answeringExpose_ = false;
};
