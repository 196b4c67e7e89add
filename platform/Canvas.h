#pragma once

#include "Font.h"
#include "FontEngine.h"
#include "Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TBitmap;

enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
// The pen is always solid; the style is kept because the drawing code that
// follows the original framework sets it.
enum TPenStyle : std::uint8_t { psSolid };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid; // always one pixel wide
};

// The device pixels that a length of the design covers at a scale, rounded
// up: the size of a canvas's pixels, and of a window that shows them.
long long DeviceSize(int size, int quarters);

// Drawing on 32-bit pixels that the canvas owns. Coordinates are the
// design's pixels; the pixels are device pixels, Quarters() / 4 per design
// pixel. Each edge of a rectangle maps to device pixels on its own (rounded
// down), so neighbouring rectangles tile; a one-pixel line of the design is
// Quarters() / 4 device pixels wide everywhere, at the start of its pixel
// (a rectangle's right and bottom edges at the end of theirs, inside the
// rectangle); text is drawn by the installed font engine at the device size.
// Fills, outlines, lines and copies write pixels directly, without
// antialiasing, clipped to the pixels. Brush, Pen and Font keep their
// settings from one call to the next.
class TCanvas {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    TFont Font;

    // Newly sized or scaled pixels are all white.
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

    // Draws what follows at the design's point `at` as it would come out at
    // `model`, moved there whole by a number of device pixels. Each edge
    // maps to device pixels on its own, so a small picture (a cell's face)
    // can come out a device pixel larger or smaller, or with its lines
    // elsewhere within it, where it falls between device pixels; drawn
    // like a model on a grid whose pitch maps to whole device pixels, it is
    // the same device pixels wherever it lands. PlacePlainly goes back to
    // the plain mapping.
    void PlaceLike(TPoint at, TPoint model);
    void PlacePlainly();

    // The device pixel where the design's pixel (x, y) starts; clBlack
    // outside the pixels.
    TColor Pixel(int x, int y) const;
    // The device pixels, for showing the picture: rows top to bottom,
    // Stride() pixels apart, each 0xFFRRGGBB. They stay where they are until
    // the next SetSize or SetQuarters.
    const std::uint32_t* Bits() const { return bits_; }
    int DeviceWidth() const { return deviceRect_.Right; }
    int DeviceHeight() const { return deviceRect_.Bottom; }
    std::ptrdiff_t Stride() const { return stride_; }
    TRect DeviceRect() const { return deviceRect_; }

protected:
    // Told the part of the pixels, in device pixels, that a drawing call may
    // have changed. The window's canvas uses it to bring that part to the
    // screen.
    virtual void Changed(const TRect& area);
    // Where the pixels live: memory for width * height pixels, rows width
    // apart, kept until the next call or the canvas's end; nullptr (the
    // default, and for no pixels) for the canvas's own. A window's canvas
    // puts them where the window system can copy from them directly (on
    // Windows a DIB section), so showing them costs no second copy. Called
    // on every SetSize and SetQuarters; the canvas makes the pixels white.
    virtual std::uint32_t* ProvidePixels(int width, int height);

private:
    void MakePixels();
    std::uint32_t* Row(int y) const { return bits_ + y * stride_; }
    // Where the design's coordinate v falls in device pixels, rounded down.
    long long Device(long long v) const { return (v * quarters_) >> 2; }
    // The same for the drawing that follows, as placed.
    long long DeviceX(long long x) const { return Device(x + place_.designX) + place_.deviceX; }
    long long DeviceY(long long y) const { return Device(y + place_.designY) + place_.deviceY; }
    int LineWidth() const { return quarters_ >> 2; }
    // A rectangle of device pixels cut to the pixels; empty when outside.
    TRect Clipped(long long left, long long top, long long right, long long bottom) const;
    void Fill(const TRect& r, TColor color);     // r in device pixels, already clipped
    void SlantedLine(TPoint from, int x, int y); // neither a row nor a column

    std::vector<std::uint32_t> pixels_;
    // The pixels' first word: the fall step's many small fills and lines
    // start from it.
    std::uint32_t* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0; // in pixels
    TRect deviceRect_;          // the pixels themselves, for clipping
    int width_ = 0;             // in the design's pixels
    int height_ = 0;
    int quarters_ = kDesignQuarters;
    TPoint penPos_;
    struct Placement {
        long long designX = 0, designY = 0; // from where it is drawn to the model
        long long deviceX = 0, deviceY = 0; // from the model's device pixels to where it lands
    } place_;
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
