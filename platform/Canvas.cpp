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
    if (width < 4 || width > 32) {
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
    imageRect_ = image_.isNull() ? TRect{} : Rect(0, 0, image_.width(), image_.height());
}

void TCanvas::Changed(const TRect&) {}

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

void TCanvas::LineTo(int x, int y) {
    const TPoint from = penPos_;
    penPos_ = Point(x, y);
    // Every line of the game is a row or a column, sixteen for each cell of
    // a falling figure, so those are written here directly: the pixels from
    // the start up to the end point, which is left out. In 64 bits, so that
    // no pair of end points overflows.
    long long left, top, right, bottom;
    if (from.y == y) {
        if (from.x == x) {
            return;
        }
        left = x < from.x ? x + 1LL : from.x;
        right = x < from.x ? from.x + 1LL : x;
        top = y;
        bottom = y + 1LL;
    } else if (from.x == x) {
        left = x;
        right = x + 1LL;
        top = y < from.y ? y + 1LL : from.y;
        bottom = y < from.y ? from.y + 1LL : y;
    } else {
        SlantedLine(from, x, y);
        return;
    }
    left = std::max(left, 0LL);
    top = std::max(top, 0LL);
    right = std::min(right, static_cast<long long>(imageRect_.Right));
    bottom = std::min(bottom, static_cast<long long>(imageRect_.Bottom));
    if (left >= right || top >= bottom) {
        return;
    }
    const TRect span = Rect(int(left), int(top), int(right), int(bottom));
    const QRgb value = ToQRgb(Pen.Color);
    QRgb* p = Row(span.Top) + span.Left;
    if (span.Bottom - span.Top == 1) {
        FillRow(p, span.Right - span.Left, value);
    } else {
        const qsizetype stride = stride_;
        for (QRgb* const end = p + (span.Bottom - span.Top) * stride; p != end; p += stride) {
            *p = value;
        }
    }
    Changed(span);
}

void TCanvas::SlantedLine(TPoint from, int x, int y) {
    if (!bits_) {
        return;
    }
    const long long x0 = from.x, y0 = from.y, x1 = x, y1 = y;
    const long long w = imageRect_.Right, h = imageRect_.Bottom;
    // The pixels the line may touch, its end point left out.
    const long long left = std::max(0LL, std::min(x0, x1 + (x1 < x0)));
    const long long right = std::min(w, std::max(x0 + 1, x1 + (x1 < x0)));
    const long long top = std::max(0LL, std::min(y0, y1 + (y1 < y0)));
    const long long bottom = std::min(h, std::max(y0 + 1, y1 + (y1 < y0)));
    if (left >= right || top >= bottom) {
        return;
    }
    const TRect span = Rect(int(left), int(top), int(right), int(bottom));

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
    if (!bits_) {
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
    if (!bits_ || !source.bits_) {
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

TColor TCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= imageRect_.Right || y >= imageRect_.Bottom) {
        return clBlack;
    }
    return FromQRgb(Row(y)[x]);
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;
