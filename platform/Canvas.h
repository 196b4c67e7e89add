#pragma once

#include "Types.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

class QFont;
class TBitmap;

enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
// The game's pen is always solid; the style is kept because its painting
// sets it, as the code it follows does.
enum TPenStyle : std::uint8_t { psSolid };

// Bold is the one style the game uses.
enum TFontStyle : std::uint8_t { fsBold = 1 };
using TFontStyles = std::uint8_t; // a set of TFontStyle bits

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid; // always one pixel wide
};

struct TFont {
    std::string Name = "Arial";
    int Size = 8; // points at 96 dpi
    TFontStyles Style = 0;
    TColor Color = clBlack;
};

// The scale of a canvas is kept in quarters: device pixels per four of the
// design's. Whole quarters map the design's 16-pixel cell pitch to whole
// device pixels, so every cell comes out the same. 4 is the design's own size.
constexpr int kDesignQuarters = 4;
constexpr int kMaxQuarters = 32;
// The quarters for a device pixel ratio: the nearest quarter, at least 1x and
// at most 8x; a ratio that is not a number or not positive counts as 1x.
int QuartersFor(double devicePixelRatio);

// Drawing on a 32-bit image that the canvas owns. Coordinates are the
// design's pixels; the image holds device pixels, Quarters() / 4 per design
// pixel. Each edge of a rectangle maps to device pixels on its own (rounded
// down), so neighbouring rectangles tile; a one-pixel line of the design is
// Quarters() / 4 device pixels wide everywhere, at the start of its pixel
// (a rectangle's right and bottom edges at the end of theirs, inside the
// rectangle); text is drawn by the font engine at the device size. Fills,
// outlines, lines and copies write pixels directly, without antialiasing,
// clipped to the image; only text goes through QPainter. Brush, Pen and Font
// keep their settings from one call to the next.
class TCanvas {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    TFont Font;

    // A newly sized or scaled image is all white.
    void SetSize(int width, int height);
    void SetQuarters(int quarters); // kept within 1x to 8x
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Quarters() const { return quarters_; }

    void FillRect(const TRect& r);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void MoveTo(int x, int y) { penPos_ = Point(x, y); }
    void LineTo(int x, int y); // the end point itself is not drawn
    TPoint PenPos() const { return penPos_; }

    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const; // the font's line height, whatever the text

    void Draw(int x, int y, const TBitmap& bitmap);
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

    // The device pixel where the design's pixel (x, y) starts; clBlack
    // outside the image.
    TColor Pixel(int x, int y) const;
    // The device pixels, for showing the picture. A copy of it shares them
    // and sees what the canvas draws next: take QImage::copy() to keep a
    // picture.
    const QImage& Image() const { return image_; }
    // The same pixels as an image that knows its scale, for a painter that
    // draws in the design's coordinates. It shares the pixels: use it before
    // the next SetSize or SetQuarters.
    QImage Picture() const;

protected:
    // Told the part of the image, in device pixels, that a drawing call may
    // have changed. The window's canvas uses it to bring that part to the
    // screen.
    virtual void Changed(const TRect& area);

private:
    void MakeImage();
    const TRect& ImageRect() const { return imageRect_; }
    QRgb* Row(int y) const { return bits_ + y * stride_; }
    // Where the design's coordinate v falls in device pixels, rounded down.
    long long Device(long long v) const { return (v * quarters_) >> 2; }
    int LineWidth() const { return quarters_ >> 2; }
    // A rectangle of device pixels cut to the image; empty when outside.
    TRect Clipped(long long left, long long top, long long right, long long bottom) const;
    void Fill(const TRect& r, TColor color);     // r in device pixels, already clipped
    void SlantedLine(TPoint from, int x, int y); // neither a row nor a column
    // The font at the design's size, for measuring, and at the device's, for
    // drawing; the same font at 1x. Built on first use after Font changed,
    // measuring included, hence the mutable caches below.
    const QFont& CurrentFont() const;
    const QFont& DeviceFont() const;

    QImage image_;
    // The pixels, taken once when the image is made: QImage::bits() checks
    // for sharing on every call, which the fall step's many small fills and
    // lines would pay again and again. Nothing of ours detaches image_
    // afterwards (text goes through an image over these same pixels), so
    // they stay image_'s.
    QRgb* bits_ = nullptr;
    qsizetype stride_ = 0; // in pixels
    TRect imageRect_;      // the image's own pixels, for clipping
    int width_ = 0;        // in the design's pixels
    int height_ = 0;
    int quarters_ = kDesignQuarters;
    TPoint penPos_;
    mutable std::unique_ptr<QFont> font_; // built from Font when it changes
    mutable TFont fontBuiltFrom_;
    mutable std::unique_ptr<QFont> deviceFont_; // built from font_ at quarters_
    mutable int deviceFontQuarters_ = 0;
};

// A bitmap with its own canvas. Newly sized, it is all white.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return canvas_.Width(); }
    int Height() const { return canvas_.Height(); }
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    void SetSize(int width, int height) { canvas_.SetSize(width, height); }
    void SetQuarters(int quarters) { canvas_.SetQuarters(quarters); }

    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }

private:
    TCanvas canvas_;
};
