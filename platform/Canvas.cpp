#include "Canvas.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

std::uint32_t ToPixel(TColor c) {
    return 0xFF000000u | std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 |
           std::uint32_t(GetBValue(c));
}

TColor FromPixel(std::uint32_t p) {
    return RGB(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF));
}

// Writes four pixels at once.
inline void PutQuad(std::uint32_t* p, const std::uint32_t (&quad)[4]) {
    std::memcpy(p, quad, sizeof quad);
}

// One row of pixels. A fall step's rows are short (a face's is 15 pixels):
// four pixels a move, the moves overlapping where the width is not a
// multiple of four, costs less than a general fill finding its way.
inline void FillRow(std::uint32_t* row, int width, std::uint32_t value) {
    if (width < 4) {
        std::fill_n(row, width, value);
        return;
    }
    const std::uint32_t quad[4] = {value, value, value, value};
    for (int x = 0; x < width - 4; x += 4) {
        PutQuad(row + x, quad);
    }
    PutQuad(row + width - 4, quad);
}

// Rows from one image to another. A fall step copies a few dozen short rows,
// for which memcpy's dispatch costs more than the pixels: rows of up to 32
// pixels move four pixels at a time, the moves overlapping where the width is
// not a multiple of four; wider rows, as in a whole-frame copy, go to memcpy.
void CopyRows(std::uint32_t* to, std::ptrdiff_t toStride, const std::uint32_t* from,
              std::ptrdiff_t fromStride, int width, int rows) {
    const auto move = [](std::uint32_t* t, const std::uint32_t* f) {
        std::memcpy(t, f, 4 * sizeof(std::uint32_t));
    };
    if (width < 8 || width > 32) {
        for (int i = 0; i < rows; ++i, to += toStride, from += fromStride) {
            std::memcpy(to, from, std::size_t(width) * sizeof(std::uint32_t));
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

int FontPixelSize(int points, int quarters) {
    const long long design =
        std::max(1LL, (std::abs(static_cast<long long>(points)) * 96 + 36) / 72);
    return int(std::clamp<long long>((design * quarters + 2) / 4, 1, 1 << 20));
}

long long DeviceSize(int size, int quarters) {
    return (static_cast<long long>(size) * quarters + 3) >> 2;
}

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() = default;

void TCanvas::SetSize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    MakePixels();
}

void TCanvas::SetQuarters(int quarters) {
    quarters_ = std::clamp(quarters, kDesignQuarters, kMaxQuarters);
    MakePixels();
}

void TCanvas::MakePixels() {
    // Rounded up, so that the pixels cover every device pixel of a window of
    // the design's size at this scale; the last part-pixel stays white.
    long long width = DeviceSize(width_, quarters_), height = DeviceSize(height_, quarters_);
    // Beyond 2 GiB there are no pixels, and drawing does nothing, as an
    // image of the original framework that cannot be made.
    constexpr long long kMaxBytes = 0x7FFFFFFF;
    if (width == 0 || height == 0 || width * height > kMaxBytes / 4) {
        width = height = 0;
    }
    std::uint32_t* provided = ProvidePixels(int(width), int(height));
    if (provided) {
        pixels_.clear();
        pixels_.shrink_to_fit();
        std::fill_n(provided, std::size_t(width * height), ToPixel(clWhite));
        bits_ = provided;
    } else {
        pixels_.assign(std::size_t(width * height), ToPixel(clWhite));
        pixels_.shrink_to_fit();
        bits_ = pixels_.empty() ? nullptr : pixels_.data();
    }
    stride_ = std::ptrdiff_t(width);
    deviceRect_ = Rect(0, 0, int(width), int(height));
}

void TCanvas::Changed(const TRect&) {}

void TCanvas::PlaceLike(TPoint at, TPoint model) {
    place_ = Placement{};
    place_.designX = static_cast<long long>(model.x) - at.x;
    place_.designY = static_cast<long long>(model.y) - at.y;
    place_.deviceX = Device(at.x) - Device(model.x);
    place_.deviceY = Device(at.y) - Device(model.y);
}

void TCanvas::PlacePlainly() {
    place_ = Placement{};
}

std::uint32_t* TCanvas::ProvidePixels(int, int) {
    return nullptr;
}

TRect TCanvas::Clipped(long long left, long long top, long long right, long long bottom) const {
    left = std::max(left, 0LL);
    top = std::max(top, 0LL);
    right = std::min(right, static_cast<long long>(deviceRect_.Right));
    bottom = std::min(bottom, static_cast<long long>(deviceRect_.Bottom));
    if (left >= right || top >= bottom) {
        return {};
    }
    return Rect(int(left), int(top), int(right), int(bottom));
}

void TCanvas::Fill(const TRect& r, TColor color) {
    const std::uint32_t value = ToPixel(color);
    const int width = r.Right - r.Left;
    const std::ptrdiff_t stride = stride_;
    std::uint32_t* row = Row(r.Top) + r.Left;
    std::uint32_t* const end = Row(r.Bottom) + r.Left;
    // As in FillRow, but with the moves for the width chosen once per call
    // rather than found again on every row.
    const std::uint32_t quad[4] = {value, value, value, value};
    const auto put = [&quad](std::uint32_t* p) { PutQuad(p, quad); };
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
    const TRect clipped =
        Clipped(DeviceX(r.Left), DeviceY(r.Top), DeviceX(r.Right), DeviceY(r.Bottom));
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
    const long long left = DeviceX(x1), top = DeviceY(y1), right = DeviceX(x2),
                    bottom = DeviceY(y2), w = LineWidth();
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
        const long long top = DeviceY(y);
        span = Clipped(DeviceX(x < from.x ? x + 1LL : from.x), top,
                       DeviceX(x < from.x ? from.x + 1LL : x), top + LineWidth());
    } else if (from.x == x) {
        const long long left = DeviceX(x);
        span = Clipped(left, DeviceY(y < from.y ? y + 1LL : from.y), left + LineWidth(),
                       DeviceY(y < from.y ? from.y + 1LL : y));
    } else {
        SlantedLine(from, x, y);
        return;
    }
    if (IsRectEmpty(span)) {
        return;
    }
    const std::uint32_t value = ToPixel(Pen.Color);
    std::uint32_t* p = Row(span.Top) + span.Left;
    if (span.Bottom - span.Top == 1) {
        FillRow(p, span.Right - span.Left, value);
    } else if (span.Right - span.Left == 1) {
        const std::ptrdiff_t stride = stride_;
        for (std::uint32_t* const end = p + (span.Bottom - span.Top) * stride; p != end;
             p += stride) {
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
    const TRect span = Clipped(DeviceX(left), DeviceY(top), DeviceX(right - 1) + lineWidth,
                               DeviceY(bottom - 1) + lineWidth);

    long long px = x0, py = y0;
    const long long dx = std::llabs(x1 - x0);
    const long long dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    while (px != x1 || py != y1) {
        if (px >= 0 && px < w && py >= 0 && py < h) {
            const TRect dot =
                Clipped(DeviceX(px), DeviceY(py), DeviceX(px) + lineWidth, DeviceY(py) + lineWidth);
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

int TCanvas::TextWidth(const std::string& text) const {
    TFontEngine* engine = TFontEngine::Installed();
    return engine ? engine->TextWidth(Font, text) : 0;
}

int TCanvas::TextHeight(const std::string&) const {
    TFontEngine* engine = TFontEngine::Installed();
    return engine ? engine->LineHeight(Font) : 0;
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!bits_) {
        return;
    }
    // The text cell is measured at the design's size, so that the layout
    // built on it is the same at every scale; the letters are drawn by the
    // font engine at the device's size, not enlarged from the design's.
    TFontEngine* engine = TFontEngine::Installed();
    const long long left = DeviceX(x), top = DeviceY(y);
    const TRect cell = Clipped(left, top, DeviceX(x + static_cast<long long>(TextWidth(text))),
                               DeviceY(y + static_cast<long long>(TextHeight(text))));
    if (Brush.Style == bsSolid && !IsRectEmpty(cell)) {
        Fill(cell, Brush.Color);
    }
    if (engine) {
        const auto toInt = [](long long v) {
            return int(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
        };
        engine->DrawText(TPixelView{bits_, deviceRect_.Right, deviceRect_.Bottom, stride_},
                         toInt(left), toInt(top), quarters_, Font, text);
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
    const long long sourceLeft = source.DeviceX(sourceRect.Left);
    const long long sourceTop = source.DeviceY(sourceRect.Top);
    const long long destLeft = DeviceX(dest.Left);
    const long long destTop = DeviceY(dest.Top);
    const long long deviceWidth = std::min(source.DeviceX(sourceRect.Left + width) - sourceLeft,
                                           DeviceX(dest.Left + width) - destLeft);
    const long long deviceHeight = std::min(source.DeviceY(sourceRect.Top + height) - sourceTop,
                                            DeviceY(dest.Top + height) - destTop);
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
                         std::size_t(columns) * sizeof(std::uint32_t));
        }
    } else {
        CopyRows(Row(dst.Top) + dst.Left, stride_, source.Row(src.Top) + src.Left, source.stride_,
                 columns, dst.Height());
    }
    Changed(dst);
}

TColor TCanvas::Pixel(int x, int y) const {
    const long long dx = DeviceX(x), dy = DeviceY(y);
    if (dx < 0 || dy < 0 || dx >= deviceRect_.Right || dy >= deviceRect_.Bottom) {
        return clBlack;
    }
    return FromPixel(Row(int(dy))[dx]);
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

namespace {
// Installed once by the toolkit's half of our platform layer.
std::atomic<TFontEngine*> installedFontEngine{nullptr};
} // namespace

TFontEngine* TFontEngine::Installed() {
    return installedFontEngine.load(std::memory_order_acquire);
}

void TFontEngine::Install(TFontEngine* engine) {
    installedFontEngine.store(engine, std::memory_order_release);
}
