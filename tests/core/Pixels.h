#pragma once

#include "Canvas.h"
#include "Types.h"

#include <doctest/doctest.h>

#include <cstdio>
#include <string>

// Small readers for pixel tests: a failure says which pixel went wrong.
inline std::string ColorText(TColor c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", unsigned(c));
    return text;
}

// Empty when every pixel of r has colour c; else the first that does not.
inline std::string RectMismatch(const TCanvas& canvas, const TRect& r, TColor c) {
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            if (canvas.Pixel(x, y) != c) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       ColorText(canvas.Pixel(x, y)) + ", expected " + ColorText(c);
            }
        }
    }
    return {};
}

// A failed comparison of rectangles shows them.
namespace doctest {
template <> struct StringMaker<TRect> {
    static String convert(const TRect& r) {
        std::string text = std::to_string(r.Left);
        for (int v : {r.Top, r.Right, r.Bottom}) {
            text += ", " + std::to_string(v);
        }
        return ("Rect(" + text + ")").c_str();
    }
};
} // namespace doctest

#define CHECK_RECT(canvas, rect, color) CHECK(RectMismatch((canvas), (rect), (color)) == "")
#define CHECK_PIXEL(canvas, x, y, color)                                                           \
    CHECK(ColorText((canvas).Pixel((x), (y))) == ColorText(color))

// The device pixel at (x, y) as a colour.
inline TColor DevicePixel(const TCanvas& canvas, int x, int y) {
    const std::uint32_t p = canvas.Bits()[y * canvas.Stride() + x];
    return RGB(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF));
}

inline bool SameImage(const TCanvas& a, const TCanvas& b, const TRect& r) {
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}
