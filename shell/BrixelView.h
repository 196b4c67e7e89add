#pragma once

#include "Canvas.h"

#include <QImage>
#include <QWidget>

#include <functional>

// The main window's client area: a surface image with a canvas over it.
// Every drawing on that canvas is shown at once, so each copy from the game
// reaches the screen before its next step or sleep.
class TBrixelView : public QWidget {
    Q_OBJECT

public:
    explicit TBrixelView(QWidget* parent = nullptr);

    TCanvas& Canvas() { return canvas_; }
    void SetClientSize(int width, int height);

    // The window's paint handler: fills the surface for a system expose.
    std::function<void()> OnPaint;
    std::function<void(int virtualKey)> OnKeyDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class WindowCanvas : public TCanvas {
    public:
        WindowCanvas(TBrixelView* view, QImage* surface) : TCanvas(surface), view_(view) {}

    protected:
        void Changed(const TRect& area) override { view_->ShowNow(area); }

    private:
        TBrixelView* view_;
    };

    void ShowNow(const TRect& area);

    QImage surface_;
    WindowCanvas canvas_;
    bool inPaintEvent_ = false;
    bool ownRepaint_ = false;
};
