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

// Drawing on a 32-bit image that the canvas owns. Fills, outlines, lines and
// copies write pixels directly, without antialiasing, clipped to the image;
// only text goes through QPainter. Brush, Pen and Font keep their settings
// from one call to the next.
class TCanvas {
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    TFont Font;

    // A newly sized image is all white.
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    void FillRect(const TRect& r);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void MoveTo(int x, int y) { penPos_ = Point(x, y); }
    void LineTo(int x, int y); // the end point itself is not drawn
    TPoint PenPos() const { return penPos_; }

    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text); // the font's line height, whatever the text

    void Draw(int x, int y, const TBitmap& bitmap);
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

    TColor Pixel(int x, int y) const; // clBlack outside the image
    // For showing the picture; a copy of it shares the pixels, so take one
    // with QImage::copy() if it must outlive the next drawing.
    const QImage& Image() const { return image_; }

protected:
    // Told the part of the image that a drawing call may have changed. The
    // window's canvas uses it to bring that part to the screen.
    virtual void Changed(const TRect& area);

private:
    const TRect& ImageRect() const { return imageRect_; }
    QRgb* Row(int y) const { return bits_ + y * stride_; }
    void Fill(const TRect& r, TColor color);     // r already clipped
    void SlantedLine(TPoint from, int x, int y); // neither a row nor a column
    const QFont& CurrentFont();

    QImage image_;
    // The pixels, taken once when the image is made: QImage::bits() checks
    // for sharing on every call, which the fall step's many small fills and
    // lines would pay again and again. The image is never shared while the
    // canvas draws on it.
    QRgb* bits_ = nullptr;
    qsizetype stride_ = 0; // in pixels
    TRect imageRect_;      // the image's own pixels, for clipping
    int width_ = 0;
    int height_ = 0;
    TPoint penPos_;
    std::unique_ptr<QFont> font_; // built from Font when it changes
    TFont fontBuiltFrom_;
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

    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }

private:
    TCanvas canvas_;
};
