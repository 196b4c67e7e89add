#include "Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace {

QRgb ToQRgb(TColor c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQRgb(QRgb p) {
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

bool SameFont(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Size == b.Size && a.Style == b.Style;
}

// Points to pixels at 96 dpi, rounded to the nearest pixel.
int PointsToPixels(int points) {
    return std::max(1, (std::abs(points) * 96 + 36) / 72);
}

constexpr int kDotsPerMeter96Dpi = 3780;

} // namespace

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() = default;

void TCanvas::SetSize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    image_ = QImage(width_, height_, QImage::Format_RGB32);
    // 96 dpi, so that text painted on it has the same size whether or not a
    // GUI application exists.
    image_.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image_.setDotsPerMeterY(kDotsPerMeter96Dpi);
    image_.fill(Qt::white);
    bits_ = image_.isNull() ? nullptr : reinterpret_cast<QRgb*>(image_.bits());
    stride_ = image_.isNull() ? 0 : image_.bytesPerLine() / qsizetype(sizeof(QRgb));
}

void TCanvas::Changed(const TRect&) {}

void TCanvas::Fill(const TRect& r, TColor color) {
    const QRgb value = ToQRgb(color);
    const int width = r.Right - r.Left;
    QRgb* row = Row(r.Top) + r.Left;
    for (int y = r.Top; y < r.Bottom; ++y, row += stride_) {
        std::fill_n(row, width, value);
    }
}

void TCanvas::FillRect(const TRect& r) {
    if (Brush.Style == bsClear) {
        return;
    }
    const TRect clipped = IntersectRect(r, ImageRect());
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
    const TRect whole = Rect(x1, y1, x2, y2);
    const TRect bounds = ImageRect();
    if (IsRectEmpty(IntersectRect(whole, bounds))) {
        return;
    }
    if (Brush.Style == bsSolid) {
        const TRect inner = IntersectRect(Rect(x1 + 1, y1 + 1, x2 - 1, y2 - 1), bounds);
        if (!IsRectEmpty(inner)) {
            Fill(inner, Brush.Color);
        }
    }
    const TRect edges[] = {Rect(x1, y1, x2, y1 + 1), Rect(x1, y2 - 1, x2, y2),
                           Rect(x1, y1, x1 + 1, y2), Rect(x2 - 1, y1, x2, y2)};
    for (const TRect& edge : edges) {
        const TRect clipped = IntersectRect(edge, bounds);
        if (!IsRectEmpty(clipped)) {
            Fill(clipped, Pen.Color);
        }
    }
    Changed(IntersectRect(whole, bounds));
}

void TCanvas::MoveTo(int x, int y) {
    penPos_ = Point(x, y);
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = penPos_;
    penPos_ = Point(x, y);
    if (image_.isNull() || (from.x == x && from.y == y)) {
        return;
    }
    // In 64 bits throughout, so that no pair of end points can overflow.
    const long long x0 = from.x, y0 = from.y, x1 = x, y1 = y;
    const long long w = image_.width(), h = image_.height();
    // The pixels the line may touch, its end point left out.
    const long long left = std::max(0LL, std::min(x0, x1 + (x1 < x0)));
    const long long right = std::min(w, std::max(x0 + 1, x1 + (x1 < x0)));
    const long long top = std::max(0LL, std::min(y0, y1 + (y1 < y0)));
    const long long bottom = std::min(h, std::max(y0 + 1, y1 + (y1 < y0)));
    if (left >= right || top >= bottom) {
        return;
    }
    const TRect span = Rect(int(left), int(top), int(right), int(bottom));
    // Every bevel of a face is a straight line: draw those as fills.
    if (y0 == y1 || x0 == x1) {
        Fill(span, Pen.Color);
        Changed(span);
        return;
    }

    const QRgb value = ToQRgb(Pen.Color);
    long long px = x0, py = y0;
    const long long dx = std::llabs(x1 - x0);
    const long long dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    while (px != x1 || py != y1) {
        if (px >= 0 && px < w && py >= 0 && py < h) {
            Row(int(py))[px] = value;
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

const QFont& TCanvas::CurrentFont() {
    if (!font_ || !SameFont(Font, fontBuiltFrom_)) {
        auto font = std::make_unique<QFont>(QString::fromStdString(Font.Name));
        font->setPixelSize(PointsToPixels(Font.Size));
        font->setBold(Font.Style & fsBold);
        font_ = std::move(font);
        fontBuiltFrom_ = Font;
    }
    return *font_;
}

int TCanvas::TextWidth(const std::string& text) {
    return QFontMetrics(CurrentFont()).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string&) {
    return QFontMetrics(CurrentFont()).height();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (image_.isNull()) {
        return;
    }
    const QFont& font = CurrentFont();
    const QFontMetrics metrics(font);
    const QString s = QString::fromStdString(text);
    const TRect cell = Bounds(x, y, metrics.horizontalAdvance(s), metrics.height());
    if (Brush.Style == bsSolid) {
        const TRect clipped = IntersectRect(cell, ImageRect());
        if (!IsRectEmpty(clipped)) {
            Fill(clipped, Brush.Color);
        }
    }
    {
        QPainter painter(&image_);
        painter.setFont(font);
        painter.setPen(QColor(ToQRgb(Font.Color)));
        painter.drawText(x, y + metrics.ascent(), s);
    }
    const TRect changed = IntersectRect(cell, ImageRect());
    if (!IsRectEmpty(changed)) {
        Changed(changed);
    }
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    CopyRect(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap.Canvas(),
             Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    if (image_.isNull() || source.image_.isNull()) {
        return;
    }
    // Sizes are meant to be equal; a larger side is cut to the smaller one.
    const int width = std::min(dest.Width(), sourceRect.Width());
    const int height = std::min(dest.Height(), sourceRect.Height());
    if (width <= 0 || height <= 0) {
        return;
    }
    const int dx = dest.Left - sourceRect.Left;
    const int dy = dest.Top - sourceRect.Top;
    TRect src =
        IntersectRect(Bounds(sourceRect.Left, sourceRect.Top, width, height), source.ImageRect());
    TRect dst = IntersectRect(Rect(src.Left + dx, src.Top + dy, src.Right + dx, src.Bottom + dy),
                              ImageRect());
    if (IsRectEmpty(src) || IsRectEmpty(dst)) {
        return;
    }
    src = Rect(dst.Left - dx, dst.Top - dy, dst.Right - dx, dst.Bottom - dy);

    const std::size_t rowBytes = std::size_t(dst.Width()) * sizeof(QRgb);
    // Within one image, a copy downwards goes bottom-up so that it reads each
    // row before overwriting it.
    const bool upwards = this == &source && dst.Top > src.Top;
    for (int i = 0; i < dst.Height(); ++i) {
        const int row = upwards ? dst.Height() - 1 - i : i;
        std::memmove(Row(dst.Top + row) + dst.Left, source.Row(src.Top + row) + src.Left, rowBytes);
    }
    Changed(dst);
}

TColor TCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) {
        return clBlack;
    }
    return FromQRgb(Row(y)[x]);
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;
