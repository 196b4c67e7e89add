#pragma once

#include "Canvas.h"

#include <QImage>

// The canvas's pixels as an image that shares them: no copy, valid until
// the canvas's next SetSize or SetQuarters; it reads what the canvas draws
// next. Take QImage::copy() to keep a picture.
inline QImage CanvasImage(const TCanvas& canvas) {
    if (!canvas.Bits()) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(canvas.Bits()), canvas.DeviceWidth(),
                  canvas.DeviceHeight(), qsizetype(canvas.Stride()) * 4, QImage::Format_RGB32);
}

// The same, knowing its scale, for a painter that draws in the design's
// coordinates.
inline QImage CanvasPicture(const TCanvas& canvas) {
    QImage picture = CanvasImage(canvas);
    picture.setDevicePixelRatio(canvas.Quarters() / double(kDesignQuarters));
    return picture;
}
