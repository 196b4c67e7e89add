#pragma once

#include "Canvas.h"
#include "Types.h"

#include <QString>
#include <QtTest>

// Small readers for pixel tests: they report the first pixel that differs so
// that a failure says where the picture went wrong.
inline QString ColorText(TColor c) {
    return QStringLiteral("0x%1").arg(c, 6, 16, QChar('0'));
}

// Empty string when every pixel of r has colour c; else where it does not.
inline QString RectMismatch(const TCanvas& canvas, const TRect& r, TColor c) {
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            if (canvas.Pixel(x, y) != c) {
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(ColorText(canvas.Pixel(x, y)), ColorText(c));
            }
        }
    }
    return {};
}

#define QVERIFY_RECT(canvas, rect, color)                                                          \
    do {                                                                                           \
        const QString mismatch_ = RectMismatch((canvas), (rect), (color));                         \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                      \
    } while (false)

#define QCOMPARE_PIXEL(canvas, x, y, color)                                                        \
    QCOMPARE(ColorText((canvas).Pixel((x), (y))), ColorText(color))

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
