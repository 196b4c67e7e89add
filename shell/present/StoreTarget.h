#pragma once

#include <QPoint>
#include <QRect>

class QImage;
class QPainter;
class QRegion;
class QWidget;
class TCanvas;

// The view's pixels through Qt's backing store: written straight into the
// store's image where its pixels are the surface's (a repaint through the
// widget machinery, with dirty regions, a paint event and a painter, costs
// several times what a fall step's few changed pixels do), else painted.
class TStoreTarget {
public:
    explicit TStoreTarget(QWidget* view) : view_(view) {}

    // Writes `area` of the surface (device pixels) into the store, and
    // shows it on the window. False while the window has no store.
    bool Push(const TCanvas& surface, const QImage& image, const QRect& area);
    // Writes the whole surface into the store without showing it: for a
    // store that direct pushes left behind, before Qt shows it again.
    void Write(const TCanvas& surface, const QImage& image);

    // Paints the whole surface at the view's origin, at the view's scale;
    // where that scale is not a whole number of quarters the picture drawn
    // at the nearest one that is gets evened out by smooth scaling, rather
    // than with some rows and columns doubled.
    static void Paint(QPainter& painter, const TCanvas& surface, double devicePixelRatio);

private:
    // The part of the view that the surface's area covers, in the view's
    // logical pixels.
    QRect Covered(const TCanvas& surface, const QRect& area) const;
    // Writes area of the surface into the store's part `region`.
    void WriteArea(const TCanvas& surface, const QImage& image, const QRect& area,
                   const QRegion& region);

    QWidget* view_;
};
