#include "Canvas.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The family to ask Qt for. Where the Windows family is missing (Arial on a
// free desktop), its metric-compatible stand-in by name: Qt finds a missing
// family through fontconfig's sorted list of every fallback, which costs
// start-up about as much as drawing the whole first frame, and ends at the
// same stand-in.
QString FamilyFor(const std::string& name) {
    static const struct {
        const char* windows;
        const char* standIn;
    } standIns[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    const QString family = QString::fromStdString(name);
    for (const auto& pair : standIns) {
        if (family.compare(QLatin1String(pair.windows), Qt::CaseInsensitive) == 0) {
            const QStringList installed = QFontDatabase::families();
            const QString standIn = QLatin1String(pair.standIn);
            if (!installed.contains(family, Qt::CaseInsensitive) &&
                installed.contains(standIn, Qt::CaseInsensitive)) {
                return standIn;
            }
            break;
        }
    }
    return family;
}

QRgb ToQRgb(TColor c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQRgb(QRgb p) {
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

bool SameFont(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Size == b.Size && a.Style == b.Style;
}

// Points to pixels at 96 dpi, rounded to the nearest pixel (10 points are
// 13 pixels), then to the given scale: the design's size times the scale, so
// that text drawn at a scale fills the same part of the layout as at 1x (26
// pixels at 2x, not the 27 that 10 points would be).
int PointsToPixels(int points, int quarters) {
    const long long design =
        std::max(1LL, (std::abs(static_cast<long long>(points)) * 96 + 36) / 72);
    return int(std::clamp<long long>((design * quarters + 2) / 4, 1, 1 << 20));
}

constexpr int kDotsPerMeter96Dpi = 3780;

// Writes four pixels at once.
inline void PutQuad(QRgb* p, const QRgb (&quad)[4]) {
    std::memcpy(p, quad, sizeof quad);
}

// One row of pixels. A fall step's rows are short (a face's is 15 pixels):
// four pixels a move, the moves overlapping where the width is not a
// multiple of four, costs less than a general fill finding its way.
inline void FillRow(QRgb* row, int width, QRgb value) {
    if (width < 4) {
        std::fill_n(row, width, value);
        return;
    }
    const QRgb quad[4] = {value, value, value, value};
    for (int x = 0; x < width - 4; x += 4) {
        PutQuad(row + x, quad);
    }
    PutQuad(row + width - 4, quad);
}

// Rows from one image to another. A fall step copies a few dozen short rows,
// for which memcpy's dispatch costs more than the pixels: rows of up to 32
// pixels move four pixels at a time, the moves overlapping where the width is
// not a multiple of four; wider rows, as in a whole-frame copy, go to memcpy.
void CopyRows(QRgb* to, qsizetype toStride, const QRgb* from, qsizetype fromStride, int width,
              int rows) {
    const auto move = [](QRgb* t, const QRgb* f) { std::memcpy(t, f, 4 * sizeof(QRgb)); };
    if (width < 8 || width > 32) {
        for (int i = 0; i < rows; ++i, to += toStride, from += fromStride) {
            std::memcpy(to, from, std::size_t(width) * sizeof(QRgb));
        }
    } else if (width <= 16) {
        for (int i = 0; i < rows; ++i, to += toStride, from += fromStride) {
            move(to, from);
            move(to + 4, from + 4);
            move(to + width - 8, from + width - 8);
            move(to + width - 4, from + width - 4);
        }
    } else {
        for (int i = 0; i < rows; ++i, to += toStride, from += fromStride) {
            for (int x = 0; x < 16; x += 4) {
                move(to + x, from + x);
                move(to + width - 16 + x, from + width - 16 + x);
            }
        }
    }
}

} // namespace

int QuartersFor(double devicePixelRatio) {
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0) {
        return kDesignQuarters;
    }
    const double quarters = std::round(devicePixelRatio * 4);
    return int(std::clamp(quarters, double(kDesignQuarters), double(kMaxQuarters)));
}

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() = default;

void TCanvas::SetSize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    MakeImage();
}

void TCanvas::SetQuarters(int quarters) {
    quarters_ = std::clamp(quarters, kDesignQuarters, kMaxQuarters);
    MakeImage();
}

void TCanvas::MakeImage() {
    // Rounded up, so that the image covers every device pixel of a window of
    // the design's size at this scale; the last part-pixel stays white.
    const auto deviceSize = [this](int size) {
        return int((static_cast<long long>(size) * quarters_ + 3) >> 2);
    };
    image_ = QImage(deviceSize(width_), deviceSize(height_), QImage::Format_RGB32);
    // 96 dpi, so that text painted on it has the same size whether or not a
    // GUI application exists.
    image_.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image_.setDotsPerMeterY(kDotsPerMeter96Dpi);
    image_.fill(Qt::white);
    bits_ = image_.isNull() ? nullptr : reinterpret_cast<QRgb*>(image_.bits());
    stride_ = image_.isNull() ? 0 : image_.bytesPerLine() / qsizetype(sizeof(QRgb));
    imageRect_ = image_.isNull() ? TRect{} : Rect(0, 0, image_.width(), image_.height());
}

void TCanvas::Changed(const TRect&) {}

TRect TCanvas::Clipped(long long left, long long top, long long right, long long bottom) const {
    left = std::max(left, 0LL);
    top = std::max(top, 0LL);
    right = std::min(right, static_cast<long long>(imageRect_.Right));
    bottom = std::min(bottom, static_cast<long long>(imageRect_.Bottom));
    if (left >= right || top >= bottom) {
        return {};
    }
    return Rect(int(left), int(top), int(right), int(bottom));
}

void TCanvas::Fill(const TRect& r, TColor color) {
    const QRgb value = ToQRgb(color);
    const int width = r.Right - r.Left;
    const qsizetype stride = stride_;
    QRgb* row = Row(r.Top) + r.Left;
    QRgb* const end = Row(r.Bottom) + r.Left;
    // As in FillRow, but with the moves for the width chosen once per call
    // rather than found again on every row.
    const QRgb quad[4] = {value, value, value, value};
    const auto put = [&quad](QRgb* p) { PutQuad(p, quad); };
    if (width == 1) {
        for (; row != end; row += stride) {
            *row = value;
        }
    } else if (width < 4) {
        for (; row != end; row += stride) {
            std::fill_n(row, width, value);
        }
    } else if (width <= 8) {
        for (; row != end; row += stride) {
            put(row);
            put(row + width - 4);
        }
    } else if (width <= 16) {
        for (; row != end; row += stride) {
            put(row);
            put(row + 4);
            put(row + width - 8);
            put(row + width - 4);
        }
    } else {
        for (; row != end; row += stride) {
            FillRow(row, width, value);
        }
    }
}

void TCanvas::FillRect(const TRect& r) {
    if (Brush.Style == bsClear) {
        return;
    }
    const TRect clipped = Clipped(Device(r.Left), Device(r.Top), Device(r.Right), Device(r.Bottom));
    if (IsRectEmpty(clipped)) {
        return;
    }
    Fill(clipped, Brush.Color);
    Changed(clipped);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 < x1) {
        std::swap(x1, x2);
    }
    if (y2 < y1) {
        std::swap(y1, y2);
    }
    // The outline lies inside the rectangle, its right and bottom edges at
    // the end of their pixels, so that it never reaches past the rectangle.
    const long long left = Device(x1), top = Device(y1), right = Device(x2), bottom = Device(y2),
                    w = LineWidth();
    const TRect whole = Clipped(left, top, right, bottom);
    if (IsRectEmpty(whole)) {
        return;
    }
    if (Brush.Style == bsSolid) {
        const TRect inner = Clipped(left + w, top + w, right - w, bottom - w);
        if (!IsRectEmpty(inner)) {
            Fill(inner, Brush.Color);
        }
    }
    const TRect edges[] = {
        Clipped(left, top, right, top + w), Clipped(left, bottom - w, right, bottom),
        Clipped(left, top, left + w, bottom), Clipped(right - w, top, right, bottom)};
    for (const TRect& edge : edges) {
        if (!IsRectEmpty(edge)) {
            Fill(edge, Pen.Color);
        }
    }
    Changed(whole);
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = penPos_;
    penPos_ = Point(x, y);
    // Every line of the game is a row or a column, sixteen for each cell of
    // a falling figure, so those are written here directly: the pixels from
    // the start up to the end point, which is left out, one line width
    // across. In 64 bits, so that no pair of end points overflows.
    TRect span;
    if (from.y == y) {
        if (from.x == x) {
            return;
        }
        const long long top = Device(y);
        span = Clipped(Device(x < from.x ? x + 1LL : from.x), top,
                       Device(x < from.x ? from.x + 1LL : x), top + LineWidth());
    } else if (from.x == x) {
        const long long left = Device(x);
        span = Clipped(left, Device(y < from.y ? y + 1LL : from.y), left + LineWidth(),
                       Device(y < from.y ? from.y + 1LL : y));
    } else {
        SlantedLine(from, x, y);
        return;
    }
    if (IsRectEmpty(span)) {
        return;
    }
    const QRgb value = ToQRgb(Pen.Color);
    QRgb* p = Row(span.Top) + span.Left;
    if (span.Bottom - span.Top == 1) {
        FillRow(p, span.Right - span.Left, value);
    } else if (span.Right - span.Left == 1) {
        const qsizetype stride = stride_;
        for (QRgb* const end = p + (span.Bottom - span.Top) * stride; p != end; p += stride) {
            *p = value;
        }
    } else {
        Fill(span, Pen.Color);
    }
    Changed(span);
}

void TCanvas::SlantedLine(TPoint from, int x, int y) {
    if (!bits_) {
        return;
    }
    // Worked out in the design's pixels; each becomes a square of the line
    // width in device pixels.
    const long long x0 = from.x, y0 = from.y, x1 = x, y1 = y;
    const long long w = width_, h = height_;
    // The pixels the line may touch, its end point left out.
    const long long left = std::max(0LL, std::min(x0, x1 + (x1 < x0)));
    const long long right = std::min(w, std::max(x0 + 1, x1 + (x1 < x0)));
    const long long top = std::max(0LL, std::min(y0, y1 + (y1 < y0)));
    const long long bottom = std::min(h, std::max(y0 + 1, y1 + (y1 < y0)));
    if (left >= right || top >= bottom) {
        return;
    }
    const int lineWidth = LineWidth();
    const TRect span = Clipped(Device(left), Device(top), Device(right - 1) + lineWidth,
                               Device(bottom - 1) + lineWidth);

    long long px = x0, py = y0;
    const long long dx = std::llabs(x1 - x0);
    const long long dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    while (px != x1 || py != y1) {
        if (px >= 0 && px < w && py >= 0 && py < h) {
            const TRect dot =
                Clipped(Device(px), Device(py), Device(px) + lineWidth, Device(py) + lineWidth);
            if (!IsRectEmpty(dot)) {
                Fill(dot, Pen.Color);
            }
        } else if ((sx > 0 ? px >= w : px < 0) || (sy > 0 ? py >= h : py < 0)) {
            break; // past the image, moving away from it
        }
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
    Changed(span);
}

const QFont& TCanvas::CurrentFont() const {
    if (!font_ || !SameFont(Font, fontBuiltFrom_)) {
        auto font = std::make_unique<QFont>(FamilyFor(Font.Name));
        font->setPixelSize(PointsToPixels(Font.Size, kDesignQuarters));
        font->setBold(Font.Style & fsBold);
        font_ = std::move(font);
        fontBuiltFrom_ = Font;
        deviceFont_.reset();
    }
    return *font_;
}

const QFont& TCanvas::DeviceFont() const {
    const QFont& font = CurrentFont();
    if (quarters_ == kDesignQuarters) {
        return font;
    }
    if (!deviceFont_ || deviceFontQuarters_ != quarters_) {
        deviceFont_ = std::make_unique<QFont>(font);
        deviceFont_->setPixelSize(PointsToPixels(Font.Size, quarters_));
        deviceFontQuarters_ = quarters_;
    }
    return *deviceFont_;
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(CurrentFont()).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string&) const {
    return QFontMetrics(CurrentFont()).height();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!bits_) {
        return;
    }
    // The text cell is measured at the design's size, so that the layout
    // built on it is the same at every scale; the letters are drawn by the
    // font engine at the device's size, not enlarged from the design's.
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(CurrentFont());
    const long long left = Device(x), top = Device(y);
    const TRect cell =
        Clipped(left, top, Device(x + static_cast<long long>(metrics.horizontalAdvance(s))),
                Device(y + static_cast<long long>(metrics.height())));
    if (Brush.Style == bsSolid && !IsRectEmpty(cell)) {
        Fill(cell, Brush.Color);
    }
    {
        // The painter works on the canvas's pixels through an image that does
        // not own them: on image_ itself it would copy them away from bits_
        // if anyone held a copy of Image().
        QImage pixels(reinterpret_cast<uchar*>(bits_), image_.width(), image_.height(),
                      image_.bytesPerLine(), image_.format());
        pixels.setDotsPerMeterX(kDotsPerMeter96Dpi);
        pixels.setDotsPerMeterY(kDotsPerMeter96Dpi);
        const QFont& font = DeviceFont();
        QPainter painter(&pixels);
        painter.setFont(font);
        painter.setPen(QColor(ToQRgb(Font.Color)));
        const auto toInt = [](long long v) {
            return int(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
        };
        painter.drawText(toInt(left), toInt(top + QFontMetrics(font).ascent()), s);
    }
    if (!IsRectEmpty(cell)) {
        Changed(cell);
    }
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    CopyRect(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap.Canvas(),
             Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    if (!bits_ || !source.bits_) {
        return;
    }
    // Sizes are meant to be equal; a larger side is cut to the smaller one.
    const long long width = std::min(static_cast<long long>(dest.Right) - dest.Left,
                                     static_cast<long long>(sourceRect.Right) - sourceRect.Left);
    const long long height = std::min(static_cast<long long>(dest.Bottom) - dest.Top,
                                      static_cast<long long>(sourceRect.Bottom) - sourceRect.Top);
    if (width <= 0 || height <= 0) {
        return;
    }
    // In device pixels, each side at its own canvas's scale; the game's
    // copies are between canvases of one scale.
    const long long sourceLeft = source.Device(sourceRect.Left);
    const long long sourceTop = source.Device(sourceRect.Top);
    const long long destLeft = Device(dest.Left);
    const long long destTop = Device(dest.Top);
    const long long deviceWidth = std::min(source.Device(sourceRect.Left + width) - sourceLeft,
                                           Device(dest.Left + width) - destLeft);
    const long long deviceHeight = std::min(source.Device(sourceRect.Top + height) - sourceTop,
                                            Device(dest.Top + height) - destTop);
    TRect src =
        source.Clipped(sourceLeft, sourceTop, sourceLeft + deviceWidth, sourceTop + deviceHeight);
    if (IsRectEmpty(src)) {
        return;
    }
    const long long dx = destLeft - sourceLeft;
    const long long dy = destTop - sourceTop;
    const TRect dst = Clipped(src.Left + dx, src.Top + dy, src.Right + dx, src.Bottom + dy);
    if (IsRectEmpty(dst)) {
        return;
    }
    src = Rect(int(dst.Left - dx), int(dst.Top - dy), int(dst.Right - dx), int(dst.Bottom - dy));

    const int columns = dst.Width();
    if (this == &source) {
        // Within one image, a copy downwards goes bottom-up so that it reads
        // each row before overwriting it.
        const bool upwards = dst.Top > src.Top;
        for (int i = 0; i < dst.Height(); ++i) {
            const int row = upwards ? dst.Height() - 1 - i : i;
            std::memmove(Row(dst.Top + row) + dst.Left, source.Row(src.Top + row) + src.Left,
                         std::size_t(columns) * sizeof(QRgb));
        }
    } else {
        CopyRows(Row(dst.Top) + dst.Left, stride_, source.Row(src.Top) + src.Left, source.stride_,
                 columns, dst.Height());
    }
    Changed(dst);
}

QImage TCanvas::Picture() const {
    if (!bits_) {
        return {};
    }
    // Made over the pixels, not copied from image_: giving a shared copy its
    // own scale would copy every pixel.
    QImage picture(reinterpret_cast<uchar*>(bits_), image_.width(), image_.height(),
                   image_.bytesPerLine(), image_.format());
    picture.setDevicePixelRatio(quarters_ / double(kDesignQuarters));
    return picture;
}

TColor TCanvas::Pixel(int x, int y) const {
    const long long dx = Device(x), dy = Device(y);
    if (dx < 0 || dy < 0 || dx >= imageRect_.Right || dy >= imageRect_.Bottom) {
        return clBlack;
    }
    return FromQRgb(Row(int(dy))[dx]);
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;
