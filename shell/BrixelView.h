#pragma once

#include "Canvas.h"
#include "Presenter.h"

#include <QWidget>

#include <functional>

// The main window's client area: a canvas whose pixels are the window's
// surface, kept at the window's scale, and the keys that reach it as virtual
// keys. When and how the surface reaches the screen is the presenter's.
class TBrixelView : public QWidget {
    Q_OBJECT

public:
    explicit TBrixelView(QWidget* parent = nullptr);

    TCanvas& Canvas() { return canvas_; }
    void SetClientSize(int width, int height);
    // Pushes what is pending to the display server now, whatever the
    // pacing; for when the GUI thread is about to block while the picture
    // must be seen.
    void FlushPendingNow() { presenter_->FlushNow(); }
    TPresenter& Presenter() { return *presenter_; }

    // The window's paint handler: fills the surface for a system expose.
    std::function<void()> OnPaint;
    // Told when the surface was made anew at another scale (in quarters of
    // the design's pixel), empty: its owner paints the whole picture again.
    std::function<void(int quarters)> OnScaleChanged;
    std::function<void(int virtualKey)> OnKeyDown;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class WindowCanvas : public TCanvas {
    public:
        explicit WindowCanvas(TBrixelView* view) : view_(view) {}

    protected:
        void Changed(const TRect& area) override;

    private:
        TBrixelView* view_;
    };

    // Makes the surface anew when the window's scale has changed.
    void FollowScale();

    WindowCanvas canvas_;
    TPresenter* presenter_;
    // Set while the paint handler answers an expose: its copies are shown by
    // that paint, not pushed again.
    bool painting_ = false;
};
