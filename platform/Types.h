#pragma once

#include <algorithm>
#include <cstdint>

// Colours are 0x00BBGGRR: blue in the high byte, red in the low byte.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clWebPapayaWhip = 0xD5EFFF;
constexpr TColor clWebTomato = 0x4763FF;
constexpr TColor clWebDodgerBlue = 0xFF901E;
constexpr TColor clWebDarkOrange = 0x008CFF;
constexpr TColor clWebGold = 0x00D7FF;
constexpr TColor clWebMediumTurquoise = 0xCCD148;
constexpr TColor clWebLimeGreen = 0x32CD32;

constexpr int GetRValue(TColor c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(TColor c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(TColor c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(int x, int y) {
    return {x, y};
}
constexpr TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
constexpr TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

constexpr bool IsRectEmpty(const TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}
constexpr void SetRectEmpty(TRect& r) {
    r = TRect{};
}

// R1 is taken as it is, even when empty: only an empty R2 is skipped. Returns
// whether the result is non-empty.
constexpr bool UnionRect(TRect& out, const TRect& r1, const TRect& r2) {
    TRect result = r1;
    if (!IsRectEmpty(r2)) {
        result.Left = std::min(r1.Left, r2.Left);
        result.Top = std::min(r1.Top, r2.Top);
        result.Right = std::max(r1.Right, r2.Right);
        result.Bottom = std::max(r1.Bottom, r2.Bottom);
    }
    if (IsRectEmpty(result)) {
        SetRectEmpty(result);
    }
    out = result;
    return !IsRectEmpty(out);
}

// Overlap of two rectangles; empty (0, 0, 0, 0) when they do not meet.
constexpr TRect IntersectRect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (IsRectEmpty(r)) {
        SetRectEmpty(r);
    }
    return r;
}
