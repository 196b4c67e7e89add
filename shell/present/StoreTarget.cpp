#include "StoreTarget.h"

#include "CanvasImage.h"
#include "QtPrivate.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstring>

namespace {

// Copies area of the surface into the image of a backing store, the view
// being at offset (the window's logical pixels) in the window; false when
// the image is not one whose pixels can take the surface's as they are.
bool CopyToImage(QPaintDevice* device, const QImage& surface, double scale, QPoint offset,
                 const QRect& area) {
    if (!IsImageDevice(device)) {
        return false;
    }
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    const bool sameLayout = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                            format == QImage::Format_ARGB32_Premultiplied;
    // Pixels for pixels only, as a painter would place them: the same scale,
    // and the view starting on a whole device pixel of the window.
    const double x = offset.x() * scale, y = offset.y() * scale;
    if (!sameLayout || image->devicePixelRatio() != scale || x != std::floor(x) ||
        y != std::floor(y)) {
        return false;
    }
    const QPoint to = area.topLeft() + QPoint(int(x), int(y));
    if (!image->rect().contains(QRect(to, area.size()))) {
        return false;
    }
    const std::size_t bytes = std::size_t(area.width()) * sizeof(QRgb);
    for (int row = 0; row < area.height(); ++row) {
        // The surface is opaque, so its pixels are valid premultiplied ones.
        std::memcpy(image->scanLine(to.y() + row) + to.x() * sizeof(QRgb),
                    surface.constScanLine(area.y() + row) + area.x() * sizeof(QRgb), bytes);
    }
    return true;
}

} // namespace

void TStoreTarget::Paint(QPainter& painter, const TCanvas& surface, double devicePixelRatio) {
    if (devicePixelRatio != surface.Quarters() / double(kDesignQuarters)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(QPointF(0, 0), CanvasPicture(surface));
}

QRect TStoreTarget::Covered(const TCanvas& surface, const QRect& area) const {
    // The changed device pixels in the view's logical pixels, taken wide
    // enough to cover every device pixel of them.
    const double scale = surface.Quarters() / double(kDesignQuarters);
    // Where the picture is smoothed to fit Qt's scale, a screen pixel takes
    // some of its neighbours' colour: two pixels more on each side.
    const int reach = view_->devicePixelRatioF() != scale ? 2 : 0;
    return QRect(QPoint(int(std::floor(area.left() / scale)), int(std::floor(area.top() / scale))),
                 QPoint(int(std::ceil((area.right() + 1) / scale)) - 1,
                        int(std::ceil((area.bottom() + 1) / scale)) - 1))
        .adjusted(-reach, -reach, reach, reach)
        .intersected(view_->rect());
}

void TStoreTarget::WriteArea(const TCanvas& surface, const QImage& image, const QRect& area,
                             const QRegion& region) {
    QBackingStore* store = view_->backingStore();
    const QPoint offset = view_->mapTo(view_->window(), QPoint(0, 0));
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    const double scale = surface.Quarters() / double(kDesignQuarters);
    if (!CopyToImage(device, image, scale, offset, area)) {
        QPainter painter(device);
        painter.setClipRegion(region);
        painter.translate(offset);
        Paint(painter, surface, view_->devicePixelRatioF());
    }
    store->endPaint();
}

bool TStoreTarget::Push(const TCanvas& surface, const QImage& image, const QRect& area) {
    QBackingStore* store = view_->backingStore();
    QWindow* window = view_->window()->windowHandle();
    if (!store || !window) {
        return false;
    }
    // One region for the write and the flush: each conversion from a
    // rectangle is an allocation, on the path of every push.
    const QRegion region(
        Covered(surface, area).translated(view_->mapTo(view_->window(), QPoint(0, 0))));
    WriteArea(surface, image, area, region);
    store->flush(region, window);
    return true;
}

void TStoreTarget::Write(const TCanvas& surface, const QImage& image) {
    QBackingStore* store = view_->backingStore();
    if (!store || store->size().isEmpty()) {
        return; // Qt paints the whole window anyway
    }
    const QRegion region(QRect(view_->mapTo(view_->window(), QPoint(0, 0)), view_->size()));
    WriteArea(surface, image, image.rect(), region);
}
